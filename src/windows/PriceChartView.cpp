#include "windows/PriceChartView.h"

#include <QBuffer>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "model/NumberFormat.h"

namespace pelmora {

namespace {
// A zoom animation redraws the whole series at every step. On the development machine a step
// of a 755 x 421 chart costs about 6 ms for 500 points, 10 ms for 2,000, 15 ms for 4,000, 20 ms
// for 8,000 and 40 ms for 16,000: up to about 4,000 points (sixteen years of daily prices) the
// steps keep pace with the screen; beyond that the animation would stutter and only delay the
// new view, so longer series jump to it.
constexpr int ZoomAnimationMilliseconds = 250;

// A drag shorter than this is a click, not a zoom gesture.
constexpr int DragThreshold = 3;

// The new range [first, last] of one axis zoomed by `factor` about the value at `fraction` of the
// current range [first, last], kept inside the whole range [fullFirst, fullLast].
void ZoomRange(double& first, double& last, double fraction, double factor, double fullFirst, double fullLast)
{
    const double anchor = first + fraction * (last - first);
    const double fullSpan = fullLast - fullFirst;
    // Not closer than a millionth of the whole range, where the axis labels stop telling values apart.
    const double span = std::max((last - first) / factor, fullSpan * 1e-6);
    if (!(span < fullSpan * (1.0 - 1e-9))) {  // out as far as the whole range, give or take rounding
        first = fullFirst;
        last = fullLast;
        return;
    }
    first = std::clamp(anchor - fraction * span, fullFirst, fullLast - span);
    last = first + span;
}
}  // namespace

TPriceChartView::TPriceChartView(QWidget* parent)
    : QChartView(parent), FSeries(new QLineSeries), FAxisX(new QDateTimeAxis), FAxisY(new QValueAxis)
{
    QChart* c = chart();
    c->setTheme(QChart::ChartThemeLight);
    c->setBackgroundBrush(Qt::white);
    c->setPlotAreaBackgroundBrush(Qt::white);
    c->setPlotAreaBackgroundVisible(true);
    c->setBackgroundRoundness(0);
    // White up to the view's frame: no grey band between the frame and the chart.
    c->layout()->setContentsMargins(0, 0, 0, 0);
    setBackgroundBrush(Qt::white);
    c->legend()->hide();
    c->setAnimationOptions(QChart::NoAnimation);
    c->setAnimationDuration(ZoomAnimationMilliseconds);
    // Axis numbers with the locale's decimal and thousands separators, as the grids show them,
    // and dates in its short form.
    c->setLocale(QLocale());
    c->setLocalizeNumbers(true);
    QFont titleFont = c->titleFont();
    titleFont.setBold(true);
    c->setTitleFont(titleFont);
    c->setTitleBrush(Qt::black);

    QPen pen(LineColor());
    pen.setWidth(1);
    FSeries->setPen(pen);
    FSeries->setPointsVisible(false);
    FSeries->setPointLabelsVisible(false);
    c->addSeries(FSeries);

    FAxisX->setFormat(QLocale().dateFormat(QLocale::ShortFormat));
    FAxisX->setTickCount(7);
    FAxisY->setLabelFormat(QStringLiteral("%.2f"));
    c->addAxis(FAxisX, Qt::AlignBottom);
    c->addAxis(FAxisY, Qt::AlignLeft);
    FSeries->attachAxis(FAxisX);
    FSeries->attachAxis(FAxisY);

    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::ClickFocus);  // Home and Escape after a zoom
    connect(FSeries, &QLineSeries::hovered, this,
            [this](const QPointF& point, bool state) { ShowPointHint(point, state); });
}

QString TPriceChartView::Title() const { return chart()->title(); }
void TPriceChartView::SetTitle(const QString& title) { chart()->setTitle(title); }

void TPriceChartView::SetPoints(const QList<QPointF>& points)
{
    // Another series takes the place of the old one at once; only zooming is animated.
    chart()->setAnimationOptions(QChart::NoAnimation);
    FSeries->replace(points);
    ResetZoom();
    if (points.size() <= AnimatedZoomPointLimit)
        chart()->setAnimationOptions(QChart::SeriesAnimations | QChart::GridAxisAnimations);
}

void TPriceChartView::ResetZoom()
{
    chart()->zoomReset();
    FitAxes();
}

bool TPriceChartView::IsZoomed() const
{
    return FAxisX->min().toMSecsSinceEpoch() != FFullFirst || FAxisX->max().toMSecsSinceEpoch() != FFullLast ||
           FAxisY->min() != FFullMinY || FAxisY->max() != FFullMaxY;
}

void TPriceChartView::ZoomAbout(QPointF position, double factor)
{
    const QRectF plot = chart()->plotArea();
    if (FSeries->count() == 0 || plot.isEmpty() || !(factor > 0.0))
        return;
    const QPointF p = chart()->mapFromScene(mapToScene(position.toPoint()));
    const double fx = std::clamp((p.x() - plot.left()) / plot.width(), 0.0, 1.0);
    const double fy = std::clamp((plot.bottom() - p.y()) / plot.height(), 0.0, 1.0);
    double first = double(FAxisX->min().toMSecsSinceEpoch()), last = double(FAxisX->max().toMSecsSinceEpoch());
    double minY = FAxisY->min(), maxY = FAxisY->max();
    ZoomRange(first, last, fx, factor, double(FFullFirst), double(FFullLast));
    ZoomRange(minY, maxY, fy, factor, FFullMinY, FFullMaxY);
    if (qint64(std::llround(first)) == FFullFirst && qint64(std::llround(last)) == FFullLast && minY == FFullMinY &&
        maxY == FFullMaxY) {
        ResetZoom();
        return;
    }
    FAxisX->setRange(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(first))),
                     QDateTime::fromMSecsSinceEpoch(qint64(std::llround(last))));
    FAxisY->setRange(minY, maxY);
}

void TPriceChartView::FitAxes()
{
    const QList<QPointF> points = FSeries->points();
    if (points.isEmpty()) {
        FAxisX->setRange(QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime());
        FAxisY->setRange(0, 1);
        FFullFirst = FAxisX->min().toMSecsSinceEpoch();
        FFullLast = FAxisX->max().toMSecsSinceEpoch();
        FFullMinY = FAxisY->min();
        FFullMaxY = FAxisY->max();
        return;
    }
    double minY = points.front().y(), maxY = minY;
    for (const QPointF& p : points) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    if (minY == maxY) {
        minY -= 1.0;
        maxY += 1.0;
    }
    const qint64 first = qint64(points.front().x());
    qint64 last = qint64(points.back().x());
    if (last <= first)
        last = first + 86400000;
    FAxisX->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    FAxisY->setRange(minY, maxY);
    FAxisY->applyNiceNumbers();
    FFullFirst = FAxisX->min().toMSecsSinceEpoch();
    FFullLast = FAxisX->max().toMSecsSinceEpoch();
    FFullMinY = FAxisY->min();
    FFullMaxY = FAxisY->max();
}

void TPriceChartView::ShowPointHint(const QPointF& point, bool state)
{
    if (!state) {
        QToolTip::hideText();
        return;
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(point.x()));
    const QString text = QLocale().toString(when.date(), QLocale::ShortFormat) + QStringLiteral(": ") +
                         QString::fromStdString(FormatN(point.y(), 2));
    QToolTip::showText(QCursor::pos(), text, this);
}

void TPriceChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();  // the context menu, not a zoom step
        return;
    }
    if (event->button() == Qt::LeftButton)
        FPressPosition = event->position().toPoint();
    QChartView::mousePressEvent(event);
}

void TPriceChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QRubberBand* band = findChild<QRubberBand*>();
    if (event->button() == Qt::LeftButton && band && band->isVisible()) {
        const int dx = event->position().toPoint().x() - FPressPosition.x();
        if (dx < -DragThreshold) {  // right to left: back to the whole series
            band->hide();
            ResetZoom();
            event->accept();
            return;
        }
        if (std::abs(dx) <= DragThreshold &&
            std::abs(event->position().toPoint().y() - FPressPosition.y()) <= DragThreshold) {
            band->hide();  // a click: no zoom into a sliver
            event->accept();
            return;
        }
    }
    QChartView::mouseReleaseEvent(event);
}

void TPriceChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (QRubberBand* band = findChild<QRubberBand*>())
            band->hide();
        ResetZoom();
        event->accept();
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

void TPriceChartView::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y();
    if (notches == 0) {
        QChartView::wheelEvent(event);
        return;
    }
    ZoomAbout(event->position(), std::pow(WheelZoomFactor, notches / 120.0));
    event->accept();
}

void TPriceChartView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_Escape) && IsZoomed()) {
        ResetZoom();
        event->accept();
        return;
    }
    QChartView::keyPressEvent(event);
}

QImage TPriceChartView::ChartImage() { return grab().toImage(); }

QByteArray TPriceChartView::ChartSvg()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size());
    svg.setViewBox(rect());
    svg.setTitle(Title());
    QPainter painter(&svg);
    render(&painter);
    painter.end();
    // The generator gives the size in millimetres at its resolution, which a viewer opens larger
    // than the chart is on the screen; the drawing takes the chart's size in pixels instead.
    const qsizetype rootEnd = bytes.indexOf('>', bytes.indexOf("<svg"));
    if (rootEnd > 0) {
        QString root = QString::fromUtf8(bytes.left(rootEnd));
        root.replace(QRegularExpression(QStringLiteral("(?<=\\s)width=\"[^\"]*\"")),
                     QStringLiteral("width=\"%1\"").arg(width()));
        root.replace(QRegularExpression(QStringLiteral("(?<=\\s)height=\"[^\"]*\"")),
                     QStringLiteral("height=\"%1\"").arg(height()));
        bytes = root.toUtf8() + bytes.mid(rootEnd);
    }
    return bytes;
}

}  // namespace pelmora
