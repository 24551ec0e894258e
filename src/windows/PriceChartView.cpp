#include "windows/PriceChartView.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <utility>

#include "model/NumberFormat.h"
#include "widgets/SvgDrawing.h"
#include "windows/core/NiceScale.h"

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

// The most intervals between the value axis's ticks, and the most ticks of the date axis.
constexpr int ValueIntervals = 6;
constexpr int MostDateTicks = 7;

// The runs of points between missing prices (NaN), each in the order given.
QList<QList<QPointF>> RunsBetweenGaps(const QList<QPointF>& points)
{
    QList<QList<QPointF>> runs;
    QList<QPointF> run;
    for (const QPointF& p : points) {
        if (std::isnan(p.y())) {
            if (!run.isEmpty())
                runs.append(std::exchange(run, {}));
            continue;
        }
        run.append(p);
    }
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

// The labels of a date axis over [first, last] with `ticks` evenly spaced ticks, as the axis
// places them.
QStringList DateLabels(qint64 first, qint64 last, int ticks, const QString& format)
{
    QStringList labels;
    const double delta = double(last - first) / (ticks - 1);
    for (int i = 0; i < ticks; ++i)
        labels << QDateTime::fromMSecsSinceEpoch(qint64(std::llround(double(first) + i * delta))).toString(format);
    return labels;
}

bool AllDifferent(QStringList labels)
{
    labels.sort();
    return std::adjacent_find(labels.begin(), labels.end()) == labels.end();
}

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

    FAxisX->setFormat(QLocale().dateFormat(QLocale::ShortFormat));
    FAxisX->setTickCount(MostDateTicks);
    FAxisY->setLabelFormat(QStringLiteral("%.2f"));
    FAxisY->setTickType(QValueAxis::TicksDynamic);
    FAxisY->setTickAnchor(0.0);
    c->addAxis(FAxisX, Qt::AlignBottom);
    c->addAxis(FAxisY, Qt::AlignLeft);
    c->addSeries(FSeries);
    FSeries->attachAxis(FAxisX);
    FSeries->attachAxis(FAxisY);
    connect(FAxisY, &QValueAxis::rangeChanged, this, [this] { UpdateValueTicks(); });
    connect(FAxisX, &QDateTimeAxis::rangeChanged, this, [this] { UpdateDateTicks(); });

    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::ClickFocus);  // Home and Escape after a zoom
    StyleSegment(FSeries);
}

void TPriceChartView::StyleSegment(QLineSeries* segment)
{
    QPen pen(LineColor());
    pen.setWidth(1);
    segment->setPen(pen);
    segment->setColor(LineColor());
    segment->setPointsVisible(false);
    segment->setPointLabelsVisible(false);
    segment->setMarkerSize(3);
    connect(segment, &QLineSeries::hovered, this,
            [this](const QPointF& point, bool state) { ShowPointHint(point, state); });
}

QLineSeries* TPriceChartView::NewSegment()
{
    auto* segment = new QLineSeries;
    chart()->addSeries(segment);
    segment->attachAxis(FAxisX);
    segment->attachAxis(FAxisY);
    StyleSegment(segment);
    return segment;
}

QList<QLineSeries*> TPriceChartView::Segments() const { return QList<QLineSeries*>{FSeries} + FMoreSegments; }

QString TPriceChartView::Title() const { return chart()->title(); }
void TPriceChartView::SetTitle(const QString& title) { chart()->setTitle(title); }

void TPriceChartView::SetPoints(const QList<QPointF>& points)
{
    // Another series takes the place of the old one at once; only zooming is animated.
    chart()->setAnimationOptions(QChart::NoAnimation);
    for (QLineSeries* segment : std::exchange(FMoreSegments, {})) {
        chart()->removeSeries(segment);
        delete segment;
    }
    // One line series for each run of prices between gaps; a price alone between two gaps shows
    // as a dot.
    const QList<QList<QPointF>> runs = RunsBetweenGaps(points);
    for (qsizetype i = 0; i < std::max<qsizetype>(runs.size(), 1); ++i) {
        QLineSeries* segment = i == 0 ? FSeries : NewSegment();
        const QList<QPointF> run = runs.value(i);
        segment->replace(run);
        segment->setPointsVisible(run.size() == 1);
        if (i > 0)
            FMoreSegments.append(segment);
    }
    ResetZoom();
    if (points.size() <= AnimatedZoomPointLimit)
        // Only the line moves: the value axis places its ticks on round numbers itself, and the
        // charts library's axis animation does not follow a changing number of such ticks.
        chart()->setAnimationOptions(QChart::SeriesAnimations);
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
    QList<QPointF> points;
    for (const QLineSeries* segment : Segments())
        points += segment->points();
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
    // The same round range for the same series every time: at the first view and after any
    // zoom was undone.
    const TNiceScale scale = NiceScale(minY, maxY, ValueIntervals);
    const qint64 first = qint64(points.front().x());
    qint64 last = qint64(points.back().x());
    if (last <= first)
        last = first + 86400000;
    FAxisX->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    FAxisY->setRange(scale.Min, scale.Max);
    FFullFirst = FAxisX->min().toMSecsSinceEpoch();
    FFullLast = FAxisX->max().toMSecsSinceEpoch();
    FFullMinY = FAxisY->min();
    FFullMaxY = FAxisY->max();
}

void TPriceChartView::UpdateValueTicks()
{
    const double step = NiceStep(FAxisY->max() - FAxisY->min(), ValueIntervals);
    FAxisY->setTickInterval(step);
    // Two decimals as the prices grid shows them, more where the step needs them.
    FAxisY->setLabelFormat(QStringLiteral("%.%1f").arg(std::max(2, StepDecimals(step))));
}

void TPriceChartView::UpdateDateTicks()
{
    // As many ticks as there are dates to tell apart (a five-day series shows five dates, not
    // seven with repeats); a range within one day shows the time of day.
    const qint64 first = FAxisX->min().toMSecsSinceEpoch();
    const qint64 last = FAxisX->max().toMSecsSinceEpoch();
    for (const QString& format :
         {QLocale().dateFormat(QLocale::ShortFormat), QLocale().dateTimeFormat(QLocale::ShortFormat)}) {
        for (int ticks = MostDateTicks; ticks >= 2; --ticks) {
            if (AllDifferent(DateLabels(first, last, ticks, format))) {
                FAxisX->setFormat(format);
                FAxisX->setTickCount(ticks);
                return;
            }
        }
    }
    FAxisX->setFormat(QLocale().dateTimeFormat(QLocale::ShortFormat));
    FAxisX->setTickCount(2);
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
    return DrawingAsSvg(size(), Title(), [this](QPainter& painter) { render(&painter); });
}

}  // namespace pelmora
