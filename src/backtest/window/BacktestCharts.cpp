/*
 * Draws backtest results with QPainter in two widgets. TBacktestValueChart keeps copies of the
 * dates and of the value series of the chosen portfolios. Its Draw paints the values in an upper
 * area, on a linear or logarithmic scale, and each line's fall from its running peak in a lower
 * area; both areas share one date axis. Draw serves both the screen and Picture's off-screen
 * image. TBacktestWeightsChart stacks per-date weight rows as bands, ordered by mean weight, with
 * a legend of the assets. Each setter stores its data and calls update(), so painting waits for
 * the next paint event.
 */
#include "backtest/window/BacktestCharts.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/CalendarDays.h"
#include "model/NumberFormat.h"
#include "optimization/chart/draw/StackedAreas.h"

namespace pelmora {

namespace {

const QColor Background(255, 255, 255);
const QColor GridColor(225, 228, 234);
const QColor AxisColor(120, 120, 120);
const QColor TextColor(40, 40, 40);

// About `count` round steps over [low, high]: 1, 2 or 5 times a power of ten.
double NiceStep(double low, double high, int count)
{
    // The raw step is the range split into `count` parts, where a count below 1 counts as 1. An
    // empty, reversed or non-finite range falls back to a step of 1.
    const double raw = (high - low) / std::max(count, 1);
    if (!(raw > 0.0) || !std::isfinite(raw))
        return 1.0;
    // Rounds up to 1, 2 or 5 times the power of ten at or below raw. For [0, 1.3] and a count of
    // 6, raw is about 0.217 and the power is 0.1, so 0.1 and 0.2 are too small and the step is
    // 0.5.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power)
            return m * power;
    return 10.0 * power;
}

// The x position of a date in the plot area.
struct TDateAxis {
    double First = 0.0;
    double Last = 1.0;
    QRectF Area;
    double X(double date) const
    {
        // A zero-length date range puts every date at the left edge instead of dividing by zero.
        return Area.left() + (Last > First ? (date - First) / (Last - First) : 0.0) * Area.width();
    }
};

// Grid lines and labels at the starts of years, or of quarters or months when the test is short.
void DrawDateGrid(QPainter& painter, const TDateAxis& axis, bool labels, double labelTop)
{
    const TCivilDate first = DateOfDayNumber(axis.First);
    const TCivilDate last = DateOfDayNumber(axis.Last);
    // This is the number of months the axis spans. The step is the first of 1, 3, 6, 12, 24, 60 or
    // 120 months that gives at most 8 lines, and 12 when none does. For 30 months, 30/1 and 30/3
    // exceed 8 but 30/6 is 5, so a line is drawn every half year.
    const int64_t months = (last.Year - first.Year) * 12 + (last.Month - first.Month);
    int64_t step = 12;
    for (const int64_t s : {1, 3, 6, 12, 24, 60, 120})
        if (months / s <= 8) {
            step = s;
            break;
        }
    painter.setPen(GridColor);
    const QFontMetrics metrics(painter.font());
    // The index counts months as Year*12 + Month - 1 and starts one month after the first date's
    // month, so every line marks a month's first day after the axis starts. Only multiples of the
    // step are drawn, which puts steps of 12 or more on January.
    for (int64_t index = first.Year * 12 + first.Month - 1 + 1; index <= last.Year * 12 + last.Month - 1; ++index) {
        if (index % step != 0)
            continue;
        const double date = DayNumberOfDate(index / 12, index % 12 + 1, 1);
        const double x = axis.X(date);
        painter.setPen(GridColor);
        painter.drawLine(QPointF(x, axis.Area.top()), QPointF(x, axis.Area.bottom()));
        if (labels) {
            // Steps of a year or more are labelled with the year alone; shorter steps use the
            // first seven characters of the ISO date.
            const QString text =
                step >= 12 ? QString::number(index / 12) : QString::fromStdString(IsoDateText(date).substr(0, 7));
            painter.setPen(TextColor);
            const int w = metrics.horizontalAdvance(text);
            // Each label is centred under its line, with its top at labelTop.
            painter.drawText(QPointF(x - w / 2.0, labelTop + metrics.ascent()), text);
        }
    }
}

// A value axis: grid lines and labels on the left; `label` turns a value into its text.
template <typename ToY, typename Label>
void DrawValueGrid(QPainter& painter, const QRectF& area, double low, double high, int count, ToY toY, Label label)
{
    const double step = NiceStep(low, high, count);
    const QFontMetrics metrics(painter.font());
    double lastLabelY = std::numeric_limits<double>::infinity();
    // Lines start at the first multiple of the step at or above `low` and run through `high`. A
    // tiny tolerance keeps the top line when repeated adding lands just above `high`.
    for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step) {
        const double y = toY(v);
        // Values the mapping cannot place, such as non-positive values on a log scale, get neither
        // a line nor a label.
        if (!std::isfinite(y))
            continue;
        painter.setPen(GridColor);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        // A label closer than one text height to the last drawn label is left out, but its grid
        // line is still drawn.
        if (std::fabs(lastLabelY - y) < metrics.height())
            continue;
        lastLabelY = y;
        // A sum that drifts to nearly zero is written as 0 rather than as a tiny signed number.
        const QString text = label(std::fabs(v) < step * 1e-9 ? 0.0 : v);
        painter.setPen(TextColor);
        painter.drawText(QPointF(area.left() - 6 - metrics.horizontalAdvance(text), y + metrics.ascent() / 2.0 - 1),
                         text);
    }
}

}  // namespace

QColor BacktestPortfolioColor(TBacktestPortfolioKind kind)
{
    // Each kind has a fixed colour, shared by the legend, the value lines and the drawdown lines.
    // Black appears only for a value outside the enumeration.
    switch (kind) {
    case TBacktestPortfolioKind::MaxSharpe:
        return {204, 37, 41};
    case TBacktestPortfolioKind::MinVariance:
        return {57, 106, 177};
    case TBacktestPortfolioKind::EqualWeight:
        return {62, 150, 81};
    case TBacktestPortfolioKind::Selected:
        return {218, 124, 48};
    }
    return Qt::black;
}

TBacktestValueChart::TBacktestValueChart(QWidget* parent) : QWidget(parent)
{
    // Declares that the widget paints every pixel itself. Draw keeps this true by filling its
    // whole area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(300, 200);
}

// Copies the dates and the value series of the shown portfolios in the given order and skips
// indices past the portfolio count. The chart therefore keeps its lines after the result changes.
void TBacktestValueChart::SetResult(const TBacktestResult& result, const std::vector<std::size_t>& shown)
{
    FDates = result.Dates;
    FLines.clear();
    for (const std::size_t k : shown)
        if (k < result.Portfolios.size())
            FLines.push_back({result.Portfolios[k].Kind, result.Portfolios[k].Values});
    update();
}

void TBacktestValueChart::Clear()
{
    FDates.clear();
    FLines.clear();
    update();
}

void TBacktestValueChart::SetLogScale(bool logScale)
{
    FLogScale = logScale;
    update();
}

QImage TBacktestValueChart::Picture(QSize size) const
{
    // Draw fills the whole image with the background first, which matters because a new QImage's
    // pixels start uninitialised. The widget's font is set so the text metrics match the screen.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font());
    Draw(painter, QRect(QPoint(0, 0), size));
    return image;
}

void TBacktestValueChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter, rect());
}

void TBacktestValueChart::Draw(QPainter& painter, QRect area) const
{
    painter.fillRect(area, Background);
    const QFontMetrics metrics(painter.font());
    // With fewer than two dates or no lines, only a hint is drawn, because the date axis needs two
    // distinct ends.
    if (FDates.size() < 2 || FLines.empty()) {
        painter.setPen(AxisColor);
        painter.drawText(
            area, Qt::AlignCenter,
            QStringLiteral("Choose the windows and press \"Run backtest\" to see how the portfolios fared."));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The left margin fits a label as wide as -100.00%, the top leaves room for the legend, and
    // the bottom leaves room for the date labels. The upper 68 % of the remaining height, less one
    // text line, holds the values, and the rest holds the drawdowns.
    const double left = area.left() + metrics.horizontalAdvance(QStringLiteral("-100.00%")) + 12;
    const double right = area.right() - 12;
    const double legendHeight = metrics.height() + 8;
    const double top = area.top() + legendHeight + 6;
    const double bottom = area.bottom() - metrics.height() - 8;
    const double split = top + (bottom - top) * 0.68;
    const QRectF valueArea(QPointF(left, top), QPointF(right, split - metrics.height()));
    const QRectF drawdownArea(QPointF(left, split + 4), QPointF(right, bottom));

    // Legend across the top.
    double x = left;
    for (const TLine& line : FLines) {
        const QString caption = QString::fromLatin1(BacktestPortfolioCaption(line.Kind));
        painter.setPen(QPen(BacktestPortfolioColor(line.Kind), 2.5));
        painter.drawLine(QPointF(x, area.top() + legendHeight / 2 + 2),
                         QPointF(x + 22, area.top() + legendHeight / 2 + 2));
        painter.setPen(TextColor);
        painter.drawText(QPointF(x + 28, area.top() + legendHeight / 2 + 2 + metrics.ascent() / 2.0 - 1), caption);
        // Each legend entry advances x by its line sample, its caption and a fixed gap.
        x += 28 + metrics.horizontalAdvance(caption) + 24;
    }

    // Value range over every line; the log scale needs positive values.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double deepest = 0.0;
    std::vector<std::vector<double>> drawdowns;
    for (const TLine& line : FLines) {
        std::vector<double> dd(line.Values.size(), 0.0);
        // The running peak starts at the first value and rises with each finite value. The
        // drawdown is v / peak - 1: it is 0 at a new peak and -0.25 after a fall from 1.2 to 0.9.
        // A non-finite value keeps a drawdown of 0.
        double peak = line.Values.empty() ? 0.0 : line.Values[0];
        for (std::size_t t = 0; t < line.Values.size(); ++t) {
            const double v = line.Values[t];
            if (!std::isfinite(v))
                continue;
            // On a log scale only positive values count toward the range, so that both ends can
            // take a logarithm.
            if (!FLogScale || v > 0.0) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
            peak = std::max(peak, v);
            dd[t] = peak > 0.0 ? v / peak - 1.0 : 0.0;
            deepest = std::min(deepest, dd[t]);
        }
        drawdowns.push_back(std::move(dd));
    }
    // With no usable value the range falls back to 0.5 to 2. A flat range is widened by 0.05 each
    // way so that the scale never divides by zero.
    if (!std::isfinite(low)) {
        low = 0.5;
        high = 2.0;
    }
    if (high - low < 1e-9) {
        low -= 0.05;
        high += 0.05;
    }
    const auto scale = [this](double v) { return FLogScale ? std::log(v) : v; };
    const double sLow = scale(low);
    const double sHigh = scale(high);
    // Adds 5 % of the scaled range on each side, so linear values from 0.8 to 1.6 give an axis
    // from 0.76 to 1.64.
    const double pad = (sHigh - sLow) * 0.05;
    const double yMin = sLow - pad;
    const double yMax = sHigh + pad;
    const auto valueY = [&](double v) {
        // On a log scale a non-positive value has no position. The returned NaN breaks the path
        // there and makes the grid skip that value.
        if (FLogScale && !(v > 0.0))
            return std::numeric_limits<double>::quiet_NaN();
        return valueArea.bottom() - (scale(v) - yMin) / (yMax - yMin) * valueArea.height();
    };
    // The drawdown axis runs from 0 at the top down to 5 % past the deepest fall, and at least to
    // -1 %, so a line that never fell still has a scale. A deepest fall of -0.30 gives -0.315.
    const double ddMin = std::min(deepest * 1.05, -0.01);
    const auto drawdownY = [&](double d) { return drawdownArea.top() + d / ddMin * drawdownArea.height(); };

    const TDateAxis axis{FDates.front(), FDates.back(), valueArea};
    TDateAxis ddAxis = axis;
    ddAxis.Area = drawdownArea;
    // Both areas share the date range, but only the lower one carries the date labels, below the
    // whole chart.
    DrawDateGrid(painter, axis, false, 0);
    DrawDateGrid(painter, ddAxis, true, bottom + 4);
    // On a log scale yMin and yMax are logarithms, not values, so the grid spans the unpadded data
    // range instead.
    const double gridLow = FLogScale ? low : yMin;
    const double gridHigh = FLogScale ? high : yMax;
    DrawValueGrid(painter, valueArea, gridLow, gridHigh, 6, valueY,
                  [](double v) { return QString::fromStdString(FormatN(v, 2)); });
    DrawValueGrid(painter, drawdownArea, ddMin, 0.0, 3, drawdownY,
                  [](double v) { return QString::fromStdString(FormatN(v * 100.0, 0)) + QStringLiteral("%"); });

    painter.setPen(TextColor);
    painter.drawText(QPointF(valueArea.left() + 6, valueArea.top() + metrics.ascent() + 2),
                     FLogScale ? QStringLiteral("Value (log scale)") : QStringLiteral("Value"));
    painter.drawText(QPointF(drawdownArea.left() + 6, drawdownArea.bottom() - 4), QStringLiteral("Drawdown"));

    painter.save();
    // Clips to the plot area, widened by a pixel, so lines stay inside it but strokes on the
    // border stay whole.
    painter.setClipRect(valueArea.adjusted(-1, -1, 1, 1));
    for (const TLine& line : FLines) {
        QPainterPath path;
        bool started = false;
        for (std::size_t t = 0; t < line.Values.size() && t < FDates.size(); ++t) {
            const double y = valueY(line.Values[t]);
            // A point that cannot be placed ends the current piece of the line, and the next point
            // that can be placed starts a new piece with moveTo.
            if (!std::isfinite(y)) {
                started = false;
                continue;
            }
            const QPointF p(axis.X(FDates[t]), y);
            started ? path.lineTo(p) : path.moveTo(p);
            started = true;
        }
        painter.setPen(QPen(BacktestPortfolioColor(line.Kind), 1.6));
        painter.drawPath(path);
    }
    painter.restore();
    painter.save();
    painter.setClipRect(drawdownArea.adjusted(-1, -1, 1, 1));
    for (std::size_t k = 0; k < FLines.size(); ++k) {
        QPainterPath path;
        // Drawdown lines have no gaps, because every row holds a value (0 where the value was not
        // finite).
        for (std::size_t t = 0; t < drawdowns[k].size() && t < FDates.size(); ++t) {
            const QPointF p(ddAxis.X(FDates[t]), drawdownY(drawdowns[k][t]));
            t == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        painter.setPen(QPen(BacktestPortfolioColor(FLines[k].Kind), 1.2));
        painter.drawPath(path);
    }
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(AxisColor);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(valueArea);
    painter.drawRect(drawdownArea);
}

TBacktestWeightsChart::TBacktestWeightsChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(300, 200);
}

void TBacktestWeightsChart::SetWeights(const std::vector<double>& dates, const std::vector<std::vector<float>>& weights,
                                       const std::vector<std::string>& names, const QString& title)
{
    FDates = dates;
    FWeights = weights;
    FNames = names;
    FTitle = title;
    update();
}

void TBacktestWeightsChart::Clear()
{
    // The names and title are kept; with no weights the next paint shows only the hint.
    FDates.clear();
    FWeights.clear();
    update();
}

void TBacktestWeightsChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Background);
    const QFontMetrics metrics(painter.font());
    // Painting needs at least two dates and exactly one weight row per date.
    if (FWeights.size() < 2 || FDates.size() != FWeights.size()) {
        painter.setPen(AxisColor);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("The weights show here after a backtest."));
        return;
    }
    // The asset count comes from the first row. Rows shorter than that add nothing to the sums for
    // the missing assets.
    const std::size_t n = FWeights.front().size();
    // The assets by their mean weight: the legend names the largest ones.
    std::vector<double> mean(n, 0.0);
    for (const std::vector<float>& row : FWeights)
        for (std::size_t i = 0; i < n && i < row.size(); ++i)
            mean[i] += row[i];
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    // Orders the assets by mean weight, largest first. stable_sort keeps ties, such as assets
    // never held, in asset order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return mean[a] > mean[b]; });
    // Colours go by asset index, not by rank, so each asset keeps its colour whatever its mean
    // weight.
    const auto color = [n](std::size_t i) { return StackedAreaColor(i, n); };

    const int legendWidth = 170;
    const QRectF area(QPointF(rect().left() + metrics.horizontalAdvance(QStringLiteral("100%")) + 14,
                              rect().top() + metrics.height() + 12),
                      QPointF(rect().right() - legendWidth - 10, rect().bottom() - metrics.height() - 10));
    painter.setPen(TextColor);
    painter.drawText(QPointF(area.left(), rect().top() + metrics.ascent() + 4), FTitle);
    const TDateAxis axis{FDates.front(), FDates.back(), area};
    // A weight of 1 reaches the top of the area and 0 the bottom.
    const auto y = [&](double w) { return area.bottom() - w * area.height(); };

    painter.setRenderHint(QPainter::Antialiasing, true);
    // For each date, `below` holds the sum of the bands already drawn. Each band is drawn on top
    // of it and then raises it, so the assets with the largest mean weight lie at the bottom.
    std::vector<double> below(FWeights.size(), 0.0);
    for (const std::size_t i : order) {
        // Assets with a mean weight of 0 get neither a band nor a legend entry.
        if (!(mean[i] > 0.0))
            continue;
        FillStackedBand(
            painter, FWeights.size(),
            [&](std::size_t t, bool top) {
                return QPointF(axis.X(FDates[t]), y(below[t] + (top ? FWeights[t][i] : 0.0f)));
            },
            color(i));
        for (std::size_t t = 0; t < FWeights.size(); ++t)
            below[t] += FWeights[t][i];
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawDateGrid(painter, axis, true, area.bottom() + 4);
    DrawValueGrid(painter, area, 0.0, 1.0, 4, y,
                  [](double v) { return QString::fromStdString(FormatN(v * 100.0, 0)) + QStringLiteral("%"); });
    painter.setPen(AxisColor);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);

    // Legend: the assets with the largest mean weight, as many as fit.
    std::vector<TSwatch> swatches;
    for (const std::size_t i : order)
        if (mean[i] > 0.0)
            swatches.push_back(
                {color(i), QString::fromStdString(FNames[i]) + QStringLiteral("  ") +
                               QString::fromStdString(FormatN(100.0 * mean[i] / double(FWeights.size()), 1)) +
                               QStringLiteral("%")});
    DrawSwatchLegend(painter, QPointF(area.right() + 14, area.top()), legendWidth, area.bottom(), swatches);
}

}  // namespace pelmora
