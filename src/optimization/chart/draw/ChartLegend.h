#pragma once
// The legend strip below the feasible-area chart: one line that names what the chart draws, each
// with its symbol as the chart draws it. It lies outside the chart's picture, so that the picture
// (and what is copied or saved of it) stays as it is.
#include <QRectF>
#include <QString>
#include <vector>

#include "model/Parameters.h"

class QPainter;

namespace pelmora {

enum class TChartLegendSymbol {
    Density,
    Asset,
    AllocationLine,  // Rf, the line and ORP
    ShortSales,
    Exact,
    Unlimited,
    Diamond,
    Star
};

struct TChartLegendItem {
    TChartLegendSymbol Symbol = TChartLegendSymbol::Density;
    QRectF Place;     // symbol and caption
    QString Caption;  // the words in the strip
    QString Meaning;  // a sentence for the tooltip
};

// The items the chart shows with these parameters, left to right: the density's colour scale,
// the asset marks, the capital allocation line from Rf to ORP, the frontier with short sales, the
// exact frontier (and the one without limits while limits are in force) with its diamond and
// star. Places are left empty; DrawChartLegend lays them out.
std::vector<TChartLegendItem> ChartLegendItems(const TParameters& params, bool limitsInForce);

// Draws the items in one line across `area` with the painter's font, from the left, and sets each
// one's place; the gaps between them narrow when room is short, and an item that does not fit
// even then is left out (its place stays empty).
void DrawChartLegend(QPainter& painter, const QRectF& area, const TParameters& params,
                     std::vector<TChartLegendItem>& items);

}  // namespace pelmora
