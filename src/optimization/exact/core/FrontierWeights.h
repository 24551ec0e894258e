#pragma once
// The weights along the exact frontier as stacked areas: the geometry of the tab "Frontier
// weights". Horizontally the std. dev. in the units of the chart's axes, from the minimum-variance
// portfolio to the one with the highest return; vertically the weights stacked from 0 to 1.
//
// On the efficient part of the frontier the std. dev. rises with the return, so the portfolios
// sampled by rising return lie left to right. The areas join the sampled portfolios with straight
// lines; what the pointer asks about is answered exactly (FrontierWeightsPortfolioAt).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/NumberFormat.h"
#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierExplorer.h"

namespace pelmora {

// Axis units per daily std. dev.: percent a year (x sqrt(days)) when the parameters annualise the
// chart's axes, else percent a day. A day count that gives no positive scale falls back to daily.
double FrontierWeightsAxisScale(const TParameters& params);

// One asset's band: at sample j it covers Bottom[j] to Top[j] (fractions of the portfolio).
struct TFrontierWeightsLayer {
    std::size_t Asset = 0;  // index in the group's order
    std::vector<double> Bottom;
    std::vector<double> Top;
};

struct TFrontierWeightsGeometry {
    double AxisScale = 100.0;
    // The portfolios drawn, from the minimum-variance one to the highest return, and each one's
    // std. dev. in axis units.
    std::vector<TFrontierPortfolio> Samples;
    std::vector<double> X;
    // The assets that hold weight somewhere on the frontier, in the group's order from the bottom
    // up; every other asset has no band. The top of the last band is each sample's weight sum.
    std::vector<TFrontierWeightsLayer> Layers;
    // The turning points, left to right (the two ends included).
    std::vector<double> TurningX;
    // The horizontal range: the minimum-variance portfolio's std. dev. to the highest return's.
    // Equal when the frontier is a single portfolio.
    double MinX = 0.0;
    double MaxX = 0.0;
    std::optional<double> MaxSharpeX;

    bool Empty() const { return Samples.empty(); }
};

// The geometry of a frontier that is Ok(), sampled at its turning points and `points` returns
// evenly spaced between its ends; an empty geometry for a frontier with an error.
TFrontierWeightsGeometry FrontierWeightsGeometry(const TExactFrontier& frontier, const TParameters& params,
                                                 std::size_t points = 240);

// The efficient portfolio at the std. dev. `x` in axis units, a position clamped to [MinX, MaxX];
// none when the geometry is empty.
std::optional<TFrontierPortfolio> FrontierWeightsPortfolioAt(const TExactFrontier& frontier,
                                                             const TFrontierWeightsGeometry& geometry, double x,
                                                             int daysPerYear);

// What the pointer shows over the weights: the portfolio's std. dev., return and Sharpe ratio,
// then each asset it holds with its weight, the largest first, one to a line.
std::string FrontierWeightsTooltip(const TFrontierPortfolio& portfolio, const std::vector<std::string>& names,
                                   const TParameters& params, const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
