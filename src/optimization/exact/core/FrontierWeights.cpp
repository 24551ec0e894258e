/*
 * Turns an exact frontier into stacked weight bands and answers the pointer over them. The
 * geometry samples the frontier, scales each sample's daily std. dev. into axis units and stacks
 * the weight of every asset held at some turning point into one band per asset. The tooltip and
 * the pointer lookup both work on that same geometry. FrontierWeightsPortfolioAt divides by the
 * same AxisScale to get back to a daily std. dev., so the geometry must be built with the
 * parameters the pointer's axis uses.
 */
#include "optimization/exact/core/FrontierWeights.h"

#include "optimization/chart/core/AxisLabels.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

double FrontierWeightsAxisScale(const TParameters& params)
{
    if (!params.FAnnualizeReturnsAndSD)
        return 100.0;
    const double days = double(params.FDaysPerYear);
    return days > 0.0 ? 100.0 * std::sqrt(days) : 100.0;
}

TFrontierWeightsGeometry FrontierWeightsGeometry(const TExactFrontier& frontier, const TParameters& params,
                                                 std::size_t points)
{
    TFrontierWeightsGeometry g;
    g.AxisScale = FrontierWeightsAxisScale(params);
    if (!frontier.Ok() || frontier.TurningPoints.empty())
        return g;
    g.Samples = SampleFrontier(frontier, points);
    for (const TFrontierPortfolio& p : g.Samples)
        g.X.push_back(p.StdDev * g.AxisScale);
    // Rounding may leave two neighbouring std. devs. a hair out of order near the minimum; the
    // areas are drawn left to right all the same.
    for (std::size_t j = 1; j < g.X.size(); ++j)
        g.X[j] = std::max(g.X[j], g.X[j - 1]);
    // Every layer walks every sample with this asset count, taken from the first sample.
    const std::size_t n = g.Samples.front().Weights.size();
    std::vector<double> below(g.Samples.size(), 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Whether an asset is held is judged at the turning points, not at the samples, so an
        // asset held nowhere gets no band at all.
        const bool held = std::any_of(frontier.TurningPoints.begin(), frontier.TurningPoints.end(),
                                      [i](const TExactTurningPoint& p) { return p.Weights[i] > 0.0; });
        if (!held)
            continue;
        TFrontierWeightsLayer layer;
        layer.Asset = i;
        // Bottom is the running sum before this asset and Top the sum after it: weights 0.6 and
        // 0.4 give bands 0 to 0.6 and 0.6 to 1.
        layer.Bottom = below;
        for (std::size_t j = 0; j < g.Samples.size(); ++j)
            below[j] += g.Samples[j].Weights[i];
        layer.Top = below;
        g.Layers.push_back(std::move(layer));
    }
    // The turning points run from the highest return down to the minimum variance, so walking them
    // in reverse lists them left to right.
    for (auto p = frontier.TurningPoints.rbegin(); p != frontier.TurningPoints.rend(); ++p)
        g.TurningX.push_back(p->StdDev * g.AxisScale);
    g.MinX = g.X.front();
    g.MaxX = g.X.back();
    // The clamp keeps the marker inside the drawn range even when rounding puts it a hair outside.
    if (frontier.MaxSharpe)
        g.MaxSharpeX = std::clamp(frontier.MaxSharpe->StdDev * g.AxisScale, g.MinX, g.MaxX);
    return g;
}

std::string FrontierWeightsTooltip(const TFrontierPortfolio& portfolio, const std::vector<std::string>& names,
                                   const TParameters& params, const TFormatSettings& fs)
{
    const char* unit = params.FAnnualizeReturnsAndSD ? " a year" : " a day";
    std::string text =
        "Std. dev. " + AxisStdDevText(portfolio.StdDev, params, fs) + unit + ", return " +
        AxisReturnText(portfolio.Return, params, fs) + unit + "\nSharpe ratio " +
        (std::isfinite(portfolio.Sharpe) ? Format("%.4n", {SharpeInAxisUnits(portfolio.Sharpe, params)}, fs) : "-");
    std::vector<std::size_t> held;
    for (std::size_t i = 0; i < portfolio.Weights.size(); ++i)
        if (portfolio.Weights[i] > 0.0)
            held.push_back(i);
    // Being stable, the sort keeps equal weights in the group's order.
    std::stable_sort(held.begin(), held.end(),
                     [&](std::size_t a, std::size_t b) { return portfolio.Weights[a] > portfolio.Weights[b]; });
    for (const std::size_t i : held)
        text += "\n" + (i < names.size() ? names[i] : "Asset " + std::to_string(i + 1)) + ": " +
                Format("%.2n%%", {100.0 * portfolio.Weights[i]}, fs);
    return text;
}

std::optional<TFrontierPortfolio> FrontierWeightsPortfolioAt(const TExactFrontier& frontier,
                                                             const TFrontierWeightsGeometry& geometry, double x,
                                                             int daysPerYear)
{
    if (geometry.Empty() || !frontier.Ok() || frontier.TurningPoints.empty() || std::isnan(x))
        return std::nullopt;
    // At the ends the turning points themselves, so that the far left is the minimum-variance
    // portfolio however the std. dev. rounds.
    if (x <= geometry.MinX)
        return geometry.Samples.front();
    if (x >= geometry.MaxX)
        return geometry.Samples.back();
    // Between the ends the sample's straight-line interpolation is bypassed and the frontier is
    // asked exactly at the daily std. dev.
    return FrontierAtStdDev(frontier, x / geometry.AxisScale, daysPerYear).Portfolio;
}

}  // namespace pelmora
