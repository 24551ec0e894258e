/*
 * Draws the weights of the exact frontier as stacked bands across the std. dev. axis. SetFrontier
 * copies the frontier, names and parameters and computes FGeometry once; drawing, hit testing and
 * hovering all read that geometry. Draw paints into any painter and rectangle, so the same code
 * renders the widget, the clipboard image and the SVG. Moving the mouse updates a dashed hover
 * line and a tooltip of the weights, and a left click emits PortfolioClicked with the portfolio
 * under the pointer. The context menu copies or saves the chart, or saves the frontier.
 */
#include "optimization/exact/window/FrontierWeightsChart.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "model/NumberFormat.h"
#include "optimization/chart/draw/ChartSymbols.h"
#include "optimization/chart/draw/StackedAreas.h"
#include "optimization/exact/window/SaveFrontier.h"
#include "widgets/FileDialogs.h"
#include "widgets/SvgDrawing.h"
#include "windows/core/NiceScale.h"

namespace pelmora {

namespace {

const QColor Background(255, 255, 255);
const QColor AxisColor(120, 120, 120);
const QColor TextColor(40, 40, 40);
const QColor TurningPointColor(40, 40, 40, 110);
const QColor GridColor(255, 255, 255, 120);
const QColor SelectedColor(0, 0, 0);

constexpr int LegendWidth = 170;
const QString Title = QStringLiteral("Weights along the exact frontier");

}  // namespace

TFrontierWeightsChart::TFrontierWeightsChart(QWidget* parent) : QWidget(parent)
{
    // Draw always fills the whole area with Background first, so Qt does not need to clear the
    // widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers mouse moves with no button held, which the hover line and the tooltip
    // need.
    setMouseTracking(true);
    setMinimumSize(300, 200);
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("popupFrontierWeights"));
    QAction* copy = FMenu->addAction(QStringLiteral("&Copy chart to clipboard"));
    copy->setObjectName(QStringLiteral("CopyFrontierWeightsChart"));
    connect(copy, &QAction::triggered, this, &TFrontierWeightsChart::CopyChartToClipboard);
    FMenu->addSeparator();
    QAction* save = FMenu->addAction(QString::fromUtf8("Save chart &as\u2026"));
    save->setObjectName(QStringLiteral("SaveFrontierWeightsChart"));
    connect(save, &QAction::triggered, this, &TFrontierWeightsChart::SaveChartAs);
    FSaveFrontier = FMenu->addAction(QString::fromUtf8(SaveFrontierCommand));
    FSaveFrontier->setObjectName(QStringLiteral("SaveFrontierFromWeights"));
    connect(FSaveFrontier, &QAction::triggered, this, &TFrontierWeightsChart::SaveFrontierAs);
}

void TFrontierWeightsChart::SetFrontier(const TExactFrontier& frontier, const std::vector<std::string>& names,
                                        const TParameters& params)
{
    FFrontier = frontier;
    FNames = names;
    FParams = params;
    // The hover position is cleared, because the old x may lie outside the new frontier's range.
    FGeometry = FrontierWeightsGeometry(frontier, params);
    FHoverX.reset();
    update();
}

void TFrontierWeightsChart::SetSelected(const std::optional<TFrontierPortfolio>& selected)
{
    // The selection is not checked against the frontier here; Draw clamps its x to the plot.
    FSelected = selected;
    update();
}

QRectF TFrontierWeightsChart::PlotAreaIn(const QRect& area) const
{
    const QFontMetrics metrics(font());
    // Left room for the widest weight label, "100%", plus 14 pixels; top room for the title; right
    // room for the legend; bottom room for two text lines, the tick labels and the axis title.
    return QRectF(QPointF(area.left() + metrics.horizontalAdvance(QStringLiteral("100%")) + 14,
                          area.top() + metrics.height() + 26),
                  QPointF(area.right() - LegendWidth - 12, area.bottom() - 2 * metrics.height() - 12));
}

double TFrontierWeightsChart::PixelOfXIn(const QRectF& plot, double x) const
{
    const double span = FGeometry.MaxX - FGeometry.MinX;
    // `!(span > 0)` also catches a NaN or negative span. A single-portfolio frontier puts every x
    // at the centre.
    if (!(span > 0.0))
        return plot.center().x();
    // With MinX 10, MaxX 20, plot left 50 and width 400, x = 15 maps to 50 + 0.5 * 400 = 250.
    return plot.left() + (x - FGeometry.MinX) / span * plot.width();
}

double TFrontierWeightsChart::PixelOfX(double x) const { return PixelOfXIn(PlotArea(), x); }

double TFrontierWeightsChart::XOfPixel(const QRectF& plot, double pixel) const
{
    if (!(plot.width() > 0.0))
        return FGeometry.MinX;
    // Inverse of PixelOfXIn: in the same example, pixel 250 gives x = 15.
    return FGeometry.MinX + (pixel - plot.left()) / plot.width() * (FGeometry.MaxX - FGeometry.MinX);
}

std::optional<TFrontierPortfolio> TFrontierWeightsChart::PortfolioAt(QPoint point) const
{
    const QRectF plot = PlotArea();
    // The plot is grown by one pixel on each side, so a point on the border still hits. The x
    // passed on can therefore lie slightly outside MinX to MaxX.
    if (FGeometry.Empty() || !plot.adjusted(-1, -1, 1, 1).contains(point))
        return std::nullopt;
    return FrontierWeightsPortfolioAt(FFrontier, FGeometry, XOfPixel(plot, point.x()), FParams.FDaysPerYear);
}

QString TFrontierWeightsChart::TooltipAt(QPoint point) const
{
    const std::optional<TFrontierPortfolio> portfolio = PortfolioAt(point);
    if (!portfolio)
        return {};
    return QString::fromStdString(FrontierWeightsTooltip(*portfolio, FNames, FParams));
}

QImage TFrontierWeightsChart::Picture(QSize size) const
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // A painter on a QImage starts with the default font, not the widget's, so the widget's font
    // is set before drawing.
    painter.setFont(font());
    Draw(painter, QRect(QPoint(0, 0), size));
    return image;
}

QByteArray TFrontierWeightsChart::Svg() const
{
    return DrawingAsSvg(size(), Title, [this](QPainter& painter) {
        painter.setFont(font());
        Draw(painter, rect());
    });
}

void TFrontierWeightsChart::CopyChartToClipboard() { QGuiApplication::clipboard()->setImage(Picture(size())); }

void TFrontierWeightsChart::SaveChartAs()
{
    // The image is rendered at once, and the SVG is produced through the lambda.
    pelmora::SaveChartAs(this, QStringLiteral("frontier-weights"), Picture(size()), [this] { return Svg(); });
}

void TFrontierWeightsChart::SaveFrontierAs() { pelmora::SaveFrontierAs(this, FFrontier, FNames, FParams.FDaysPerYear); }

void TFrontierWeightsChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter, rect());
}

void TFrontierWeightsChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QRectF plot = PlotArea();
    std::optional<double> hover;
    // The hover line is set only strictly inside the plot and is clamped to the range.
    if (!FGeometry.Empty() && plot.contains(at))
        hover = std::clamp(XOfPixel(plot, at.x()), FGeometry.MinX, FGeometry.MaxX);
    // The widget repaints only when the hover x actually changes.
    if (hover != FHoverX) {
        FHoverX = hover;
        update();
    }
    // The weights follow the pointer.
    const QString text = TooltipAt(at);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
    QWidget::mouseMoveEvent(event);
}

void TFrontierWeightsChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        if (const std::optional<TFrontierPortfolio> portfolio = PortfolioAt(event->position().toPoint())) {
            emit PortfolioClicked(*portfolio);
            event->accept();
            return;
        }
    QWidget::mousePressEvent(event);
}

void TFrontierWeightsChart::leaveEvent(QEvent* event)
{
    if (FHoverX) {
        FHoverX.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void TFrontierWeightsChart::contextMenuEvent(QContextMenuEvent* event) { FMenu->popup(event->globalPos()); }

bool TFrontierWeightsChart::event(QEvent* event)
{
    // Tooltip events use the same text as mouse moves. Returning true even when there is no text
    // keeps the event from reaching QWidget's own tooltip handling.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = TooltipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void TFrontierWeightsChart::Draw(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Background);
    const QFontMetrics metrics(painter.font());
    if (FGeometry.Empty()) {
        painter.setPen(AxisColor);
        // An empty geometry shows the frontier's Error when it has one; otherwise a hint of what
        // will appear.
        const QString why = QString::fromStdString(FFrontier.Error);
        painter.drawText(area.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                         why.isEmpty() ? QStringLiteral("The weights along the exact frontier show here.")
                                       : QStringLiteral("The exact frontier cannot be computed: ") + why);
        return;
    }
    const QRectF plot = PlotAreaIn(area);
    const auto xAt = [&](double x) { return PixelOfXIn(plot, x); };
    // Weight 0 is at the bottom and 1 at the top. On a plot from y 100 to 300, weight 0.25 lands
    // at 300 - 0.25 * 200 = 250.
    const auto yAt = [&](double w) { return plot.bottom() - w * plot.height(); };
    painter.setPen(TextColor);
    painter.drawText(QPointF(plot.left(), area.top() + metrics.ascent() + 4), Title);

    // The bands; a frontier of one portfolio fills the plot from edge to edge.
    const std::size_t samples = FGeometry.Samples.size();
    const bool single = samples == 1;
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t k = 0; k < FGeometry.Layers.size(); ++k) {
        const TFrontierWeightsLayer& layer = FGeometry.Layers[k];
        FillStackedBand(
            painter, single ? 2 : samples,
            [&](std::size_t j, bool top) {
                // A single sample is drawn as two points, at the left and right edges, both taken
                // from sample 0.
                const double x = single ? (j == 0 ? plot.left() : plot.right()) : xAt(FGeometry.X[j]);
                const std::size_t s = single ? 0 : j;
                return QPointF(x, yAt(top ? layer.Top[s] : layer.Bottom[s]));
            },
            StackedAreaColor(k, FGeometry.Layers.size()));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The weight axis: 0 to 100 % in quarters.
    for (int q = 0; q <= 4; ++q) {
        const double y = yAt(q / 4.0);
        // Semi-transparent white grid lines are drawn over the bands so they show on any band
        // colour.
        painter.setPen(GridColor);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QString text = QString::number(q * 25) + QStringLiteral("%");
        painter.setPen(TextColor);
        painter.drawText(QPointF(plot.left() - 6 - metrics.horizontalAdvance(text), y + metrics.ascent() / 2.0 - 1),
                         text);
    }
    // The std. dev. axis at round values.
    const double span = FGeometry.MaxX - FGeometry.MinX;
    if (span > 0.0) {
        // About one tick per 70 pixels, and at least 2: a 420-pixel plot asks for 6.
        const double step = NiceStep(span, std::max(2, int(plot.width() / 70)));
        const int decimals = StepDecimals(step);
        // Starts at the first multiple of step at or above MinX. The 1e-9 * step tolerance lets a
        // tick at MaxX survive rounding in the repeated additions. With MinX 10.3, MaxX 14.9 and
        // step 1, the ticks are 11 to 14.
        for (double v = std::ceil(FGeometry.MinX / step) * step; v <= FGeometry.MaxX + step * 1e-9; v += step) {
            const double x = xAt(v);
            painter.setPen(AxisColor);
            painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
            const QString text = QString::fromStdString(FormatN(v, decimals)) + QStringLiteral("%");
            painter.setPen(TextColor);
            painter.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2.0, plot.bottom() + 6 + metrics.ascent()),
                             text);
        }
    }
    const QString axisTitle =
        FParams.FAnnualizeReturnsAndSD ? QStringLiteral("Std. dev. (% a year)") : QStringLiteral("Std. dev. (% a day)");
    painter.drawText(QPointF(plot.center().x() - metrics.horizontalAdvance(axisTitle) / 2.0,
                             plot.bottom() + 8 + metrics.height() + metrics.ascent()),
                     axisTitle);

    // The turning points, thin; the hovered position dashed.
    painter.setPen(QPen(TurningPointColor, 1));
    for (const double x : FGeometry.TurningX)
        painter.drawLine(QPointF(xAt(x), plot.top()), QPointF(xAt(x), plot.bottom()));
    if (FHoverX) {
        painter.setPen(QPen(QColor(0, 0, 0, 160), 1, Qt::DashLine));
        painter.drawLine(QPointF(xAt(*FHoverX), plot.top()), QPointF(xAt(*FHoverX), plot.bottom()));
    }
    painter.setPen(AxisColor);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    // Above the plot: the diamond at the minimum-variance end, the star at the maximum-Sharpe
    // portfolio with its line, and a ring over the selected portfolio with its line.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The marks sit 10 pixels above the plot, in the margin PlotAreaIn keeps for the title.
    const double markY = plot.top() - 10;
    // The diamond is always at the left edge, the minimum-variance end.
    ExactMark(painter, MinimumVarianceDiamond(plot.left(), markY));
    if (FGeometry.MaxSharpeX) {
        const double x = xAt(*FGeometry.MaxSharpeX);
        painter.setPen(QPen(ExactMarkOutline, 1.2));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        ExactMark(painter, MaximumSharpeStar(x, markY));
    }
    // AxisScale turns the portfolio's StdDev into axis units, and the selection is skipped when
    // AxisScale is not positive. Each line and ring is drawn twice, wide white and then narrow
    // black, so it stands out on any band.
    if (FSelected && FGeometry.AxisScale > 0.0) {
        const double x = xAt(std::clamp(FSelected->StdDev * FGeometry.AxisScale, FGeometry.MinX, FGeometry.MaxX));
        painter.setPen(QPen(QColor(255, 255, 255, 220), 4));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(QPen(SelectedColor, 2));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 230), 4.5));
        painter.drawEllipse(QPointF(x, markY), 5.5, 5.5);
        painter.setPen(QPen(SelectedColor, 2));
        painter.drawEllipse(QPointF(x, markY), 5.5, 5.5);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The legend: the top band first, as the bands lie.
    std::vector<TSwatch> swatches;
    // Counts down from the last layer to 0 without unsigned wrap-around, listing the top band
    // first.
    for (std::size_t k = FGeometry.Layers.size(); k-- > 0;) {
        const std::size_t asset = FGeometry.Layers[k].Asset;
        swatches.push_back({StackedAreaColor(k, FGeometry.Layers.size()),
                            asset < FNames.size() ? QString::fromStdString(FNames[asset])
                                                  : QStringLiteral("Asset %1").arg(asset + 1)});
    }
    DrawSwatchLegend(painter, QPointF(plot.right() + 14, plot.top()), LegendWidth, plot.bottom(), swatches);
}

}  // namespace pelmora
