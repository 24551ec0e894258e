#include "optimization/chart/draw/ChartLegend.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "optimization/chart/core/Palette.h"
#include "optimization/chart/draw/ChartSymbols.h"

namespace pelmora {

namespace {

using TSymbol = TChartLegendSymbol;

// The symbols' widths: the colour scale is a bar, the lines are short strokes, the marks squares.
constexpr double MarkWidth = 14;
constexpr double LineWidth = 22;
constexpr double ScaleWidth = 34;
constexpr double SymbolGap = 4;
constexpr double ItemGap = 14;
constexpr double LeastItemGap = 4;

struct TItemKind {
    TSymbol Symbol;
    const char* Caption;
    const char* Meaning;
};

double SymbolWidth(TSymbol symbol)
{
    switch (symbol) {
    case TSymbol::Density:
        return ScaleWidth;
    case TSymbol::AllocationLine:
        return LineWidth + 10;
    case TSymbol::Exact:
    case TSymbol::Unlimited:
        return LineWidth;
    default:
        return MarkWidth;
    }
}

void DrawSymbol(QPainter& painter, TSymbol symbol, const QRectF& box, int palette)
{
    const QPointF c = box.center();
    switch (symbol) {
    case TSymbol::Density: {
        // "few" at the left end of the bar, the bar, and the caption "many portfolios" after it.
        const QRectF bar(box.left(), c.y() - 4, box.width(), 8);
        QLinearGradient ramp(bar.topLeft(), bar.topRight());
        for (int k = 0; k <= 16; ++k) {
            const TRGBColor rgb = PaletteColor(palette, k / 16.0);
            ramp.setColorAt(k / 16.0, QColor(rgb.R, rgb.G, rgb.B));
        }
        painter.fillRect(bar, ramp);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar);
        break;
    }
    case TSymbol::Asset: {
        const QRectF square(c.x() - 3, c.y() - 3, 6, 6);
        painter.fillRect(square, AssetMarkFill);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(square);
        break;
    }
    case TSymbol::AllocationLine: {
        // The line rising from the mark of Rf to the mark of ORP, as on the chart.
        const QPointF from(box.left() + 4, c.y() + 3);
        const QPointF to(box.right() - 4, c.y() - 3);
        painter.setPen(QPen(AllocationLineColor, 1));
        painter.drawLine(from, to);
        for (const QPointF& at : {from, to}) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AllocationLineColor);
            painter.drawEllipse(QRectF(at.x() - 3, at.y() - 3, 6, 6));
            painter.setPen(QPen(AllocationMarkOutline, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(at.x() - 3, at.y() - 3, 6, 6));
        }
        break;
    }
    case TSymbol::ShortSales:
        // The short-sales frontier is a chain of red discs six pixels across.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF, 0, 0));
        painter.drawEllipse(QRectF(c.x() - 3, c.y() - 3, 6, 6));
        break;
    case TSymbol::Exact: {
        QPainterPath line;
        line.moveTo(box.left() + 2, c.y() + 3);
        line.quadTo(QPointF(c.x(), c.y() - 4), QPointF(box.right() - 2, c.y() - 4));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ExactFrontierHalo, ExactFrontierHaloWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(line);
        painter.setPen(QPen(ExactFrontierColor, ExactFrontierWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(line);
        break;
    }
    case TSymbol::Unlimited:
        painter.setPen(QPen(ExactFrontierColor, 1.2, Qt::DashLine, Qt::FlatCap));
        painter.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
        break;
    case TSymbol::Diamond:
        ExactMark(painter, MinimumVarianceDiamond(c.x(), c.y()));
        break;
    case TSymbol::Star:
        ExactMark(painter, MaximumSharpeStar(c.x(), c.y()));
        break;
    }
}

}  // namespace

std::vector<TChartLegendItem> ChartLegendItems(const TParameters& params, bool limitsInForce)
{
    std::vector<TItemKind> kinds = {
        {TSymbol::Density, "many portfolios",
         "The density: the colour of a pixel says how many of the simulated portfolios fell there, from few "
         "(left end of the scale) to many (right end)."}};
    if (params.FShowIndividualAssets)
        kinds.push_back(
            {TSymbol::Asset, "asset", "An asset at its std. dev. and mean return, numbered as in the tables (ID)."});
    if (params.FGraphRiskFreeAssetAndCAL)
        kinds.push_back({TSymbol::AllocationLine, "Rf to ORP",
                         "The capital allocation line from Rf, the risk-free asset (the risk-free rate of the "
                         "parameters, without risk), to ORP, the optimal risky portfolio (the highest Sharpe ratio "
                         "the simulation found): the mixes of the two."});
    if (params.FDrawShortSalesFrontier)
        kinds.push_back({TSymbol::ShortSales, "short sales",
                         "The red dots: the efficient frontier if short sales were allowed (weights may be "
                         "negative), drawn when a run ends."});
    if (params.FDrawLongOnlyFrontier) {
        kinds.push_back({TSymbol::Exact, "exact frontier",
                         "The magenta line: the exact long-only efficient frontier, drawn when a run ends."});
        if (limitsInForce)
            kinds.push_back({TSymbol::Unlimited, "unlimited",
                             "The thin dashed line: the exact frontier without the weight limits."});
        kinds.push_back(
            {TSymbol::Diamond, "min. risk", "The diamond: the exact minimum-variance (lowest-risk) portfolio."});
        kinds.push_back({TSymbol::Star, "max. Sharpe", "The star: the exact maximum-Sharpe portfolio."});
    }
    std::vector<TChartLegendItem> items;
    for (const TItemKind& kind : kinds)
        items.push_back({kind.Symbol, QRectF(), QString::fromUtf8(kind.Caption), QString::fromUtf8(kind.Meaning)});
    return items;
}

void DrawChartLegend(QPainter& painter, const QRectF& area, const TParameters& params,
                     std::vector<TChartLegendItem>& items)
{
    const QFontMetricsF metrics(painter.font());
    const double baseline = area.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    const QString few = QStringLiteral("few");
    const auto lead = [&](TSymbol symbol) {
        return symbol == TSymbol::Density ? metrics.horizontalAdvance(few) + SymbolGap : 0.0;
    };
    const auto widthOf = [&](const TChartLegendItem& item) {
        return lead(item.Symbol) + SymbolWidth(item.Symbol) + SymbolGap + metrics.horizontalAdvance(item.Caption);
    };
    double total = 0.0;
    for (const TChartLegendItem& item : items)
        total += widthOf(item);
    const double gaps = items.size() > 1 ? double(items.size() - 1) : 1.0;
    const double gap = std::clamp((area.width() - total) / gaps, LeastItemGap, ItemGap);
    double x = area.left();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (TChartLegendItem& item : items) {
        const TSymbol symbol = item.Symbol;
        const double width = widthOf(item);
        if (x + width > area.right()) {
            item.Place = QRectF();
            x = area.right();  // the items after it are left out too, so that the order holds
            continue;
        }
        item.Place = QRectF(x, area.top(), width, area.height());
        painter.setPen(Qt::black);
        if (symbol == TSymbol::Density)
            painter.drawText(QPointF(x, baseline), few);
        DrawSymbol(painter, symbol, QRectF(x + lead(symbol), area.top(), SymbolWidth(symbol), area.height()),
                   params.FColorPalette);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x + lead(symbol) + SymbolWidth(symbol) + SymbolGap, baseline), item.Caption);
        x += width + gap;
    }
    painter.restore();
}

}  // namespace pelmora
