#include "optimization/chart/core/ChartPointer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "optimization/chart/core/AxisLabels.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/chart/core/ExactFrontierPath.h"
#include "optimization/exact/core/ExactOptimumReport.h"

namespace pelmora {

namespace {

constexpr std::size_t LargestWeightsShown = 5;

bool Usable(const TChartScene& scene)
{
    return scene.State && scene.Width > 0 && scene.Height > 0 && scene.Params &&
           scene.State->ChartMaxY > scene.State->ChartMinY && scene.State->ChartMaxX > 0.0;
}

double Distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// The distance from (x, y) to the point of the frontier shown at a risk and return; infinite
// where that point cannot be placed.
double DistanceTo(const TChartScene& scene, double x, double y, double stdDev, double ret)
{
    const _POINTFLOAT p = RiskReturnToXYPixelFloat(*scene.State, scene.Width, scene.Height, stdDev, ret);
    const double d = Distance(x, y, p.x, p.y);
    return std::isfinite(d) ? d : std::numeric_limits<double>::infinity();
}

TFrontierPortfolio PortfolioOf(const TExactPortfolio& p, double riskFreeRate)
{
    TFrontierPortfolio portfolio;
    portfolio.Weights = p.Weights;
    portfolio.Return = p.Return;
    portfolio.StdDev = p.StdDev;
    portfolio.Sharpe = p.StdDev > 0.0 ? (p.Return - riskFreeRate) / p.StdDev : std::numeric_limits<double>::quiet_NaN();
    return portfolio;
}

bool FrontierShown(const TChartScene& scene)
{
    return Usable(scene) && scene.Frontier && scene.Frontier->Ok() && !scene.Frontier->TurningPoints.empty();
}

// The optimum whose mark is nearest within reach: the star is drawn over the diamond.
std::optional<TChartPlace> OptimumMarkAt(const TChartScene& scene, double x, double y)
{
    if (!FrontierShown(scene))
        return std::nullopt;
    const TExactFrontier& f = *scene.Frontier;
    const double toMinimum = DistanceTo(scene, x, y, f.MinVariance.StdDev, f.MinVariance.Return);
    const double toBest = f.MaxSharpe ? DistanceTo(scene, x, y, f.MaxSharpe->StdDev, f.MaxSharpe->Return)
                                      : std::numeric_limits<double>::infinity();
    if (std::min(toMinimum, toBest) > OptimumMarkReach)
        return std::nullopt;
    TChartPlace place;
    if (toBest <= toMinimum) {
        place.Kind = TChartPlaceKind::MaxSharpe;
        place.Portfolio = PortfolioOf(*f.MaxSharpe, f.RiskFreeRate);
        place.Portfolio->Sharpe = f.MaxSharpe->Sharpe;
    } else {
        place.Kind = TChartPlaceKind::MinVariance;
        place.Portfolio = PortfolioOf(f.MinVariance, f.RiskFreeRate);
    }
    return place;
}

std::string PercentOf(double fraction, const TFormatSettings& fs) { return Format("%.2n%%", {fraction * 100}, fs); }

}  // namespace

TExactRiskReturn ChartValuesAt(const TChartScene& scene, double x, double y)
{
    if (!scene.State || scene.Width <= 0 || scene.Height <= 0)
        return {};
    const TOptimizationRunState& s = *scene.State;
    const double W = scene.Width;
    const double H = scene.Height;
    return {x * s.ChartMaxX / W, s.ChartMinY + (H - y) * (s.ChartMaxY - s.ChartMinY) / H};
}

std::optional<int32_t> AssetMarkAt(const TChartScene& scene, double x, double y)
{
    if (!Usable(scene) || !scene.AssetMarks || !scene.Group)
        return std::nullopt;
    const TAssetGroup& g = *scene.Group;
    const int32_t n =
        std::min({g.FCount, g.FMeanReturns.FRowCount, g.FCovariances.FRowCount, g.FCovariances.FColumnCount});
    std::optional<int32_t> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < n; ++i) {
        const _POINTFLOAT p = RiskReturnToXYPixelFloat(
            *scene.State, scene.Width, scene.Height, std::sqrt(g.FCovariances.FData[i][i]), g.FMeanReturns.FData[i][0]);
        // Within the square around the mark; of equally near marks the later, drawn over.
        if (!(std::abs(x - p.x) <= AssetMarkReach && std::abs(y - p.y) <= AssetMarkReach))
            continue;
        const double d = Distance(x, y, p.x, p.y);
        if (d <= best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

std::optional<TFrontierPortfolio> FrontierPortfolioAt(const TChartScene& scene, double x, double y)
{
    if (!FrontierShown(scene))
        return std::nullopt;
    const TExactFrontier& f = *scene.Frontier;
    const std::vector<TExactFrontierPixel> path = ExactFrontierPixelPath(f, *scene.State, scene.Width, scene.Height);
    double best = FrontierReach;
    std::optional<std::pair<std::size_t, double>> at;
    const auto offer = [&](double d, std::size_t segment, double t) {
        if (std::isfinite(d) && d <= best) {
            best = d;
            at = {segment, t};
        }
    };
    if (!path.empty())
        offer(Distance(x, y, path[0].At.x, path[0].At.y), 0, 0.0);
    for (std::size_t i = 1; i < path.size(); ++i) {
        const TExactFrontierPixel& a = path[i - 1];
        const TExactFrontierPixel& b = path[i];
        const std::size_t segment = b.Segment;
        const double ta = a.Segment == segment ? a.T : 0.0;
        const double dx = double(b.At.x) - a.At.x;
        const double dy = double(b.At.y) - a.At.y;
        const double length2 = dx * dx + dy * dy;
        double u = length2 > 0.0 ? ((x - a.At.x) * dx + (y - a.At.y) * dy) / length2 : 0.0;
        if (!std::isfinite(u))
            continue;
        u = std::clamp(u, 0.0, 1.0);
        offer(Distance(x, y, a.At.x + u * dx, a.At.y + u * dy), segment, ta + u * (b.T - ta));
    }
    if (!at)
        return std::nullopt;
    if (at->first + 1 >= f.TurningPoints.size())
        return PortfolioOf(f.TurningPoints.front(), f.RiskFreeRate);
    // The return is linear along a stretch: the portfolio of that return is the one shown there.
    const TExactRiskReturn point = ExactFrontierAt(f, at->first, at->second);
    TFrontierTarget target = FrontierAtReturn(f, point.Return, scene.Params->FDaysPerYear);
    return target.Portfolio;
}

TChartPlace ChartPlaceAt(const TChartScene& scene, double x, double y)
{
    TChartPlace place;
    if (std::optional<TChartPlace> optimum = OptimumMarkAt(scene, x, y))
        place = *optimum;
    else if (const std::optional<int32_t> asset = AssetMarkAt(scene, x, y)) {
        place.Kind = TChartPlaceKind::Asset;
        place.Asset = *asset;
    } else if (std::optional<TFrontierPortfolio> portfolio = FrontierPortfolioAt(scene, x, y)) {
        place.Kind = TChartPlaceKind::Frontier;
        place.Portfolio = std::move(portfolio);
    }
    const TExactRiskReturn values = ChartValuesAt(scene, x, y);
    place.StdDev = values.StdDev;
    place.Return = values.Return;
    if (scene.Density && x >= 0.0 && y >= 0.0) {
        const auto column = int64_t(x);
        const auto row = int64_t(y);
        if (row < scene.Density->RowCount() && column < scene.Density->ColumnCount())
            place.Count = (*scene.Density)[int32_t(row)][column];
    }
    return place;
}

std::string ChartPlaceText(const TChartScene& scene, const TChartPlace& place, const TFormatSettings& fs)
{
    static const TParameters defaults;
    const TParameters& params = scene.Params ? *scene.Params : defaults;
    std::vector<std::string> lines;
    const auto riskAndReturn = [&](double stdDev, double ret) {
        lines.push_back("Return: " + AxisReturnText(ret, params, fs));
        lines.push_back("Std. dev.: " + AxisStdDevText(stdDev, params, fs));
    };
    switch (place.Kind) {
    case TChartPlaceKind::Plain:
        lines.push_back("Std. dev.: " + AxisStdDevText(place.StdDev, params, fs));
        lines.push_back("Return: " + AxisReturnText(place.Return, params, fs));
        if (place.Count && *place.Count > 0)
            lines.push_back(FormatN(double(*place.Count), 0, fs) + (*place.Count == 1 ? " portfolio" : " portfolios"));
        break;
    case TChartPlaceKind::Asset: {
        const TAssetGroup* g = scene.Group;
        if (!g || place.Asset < 0 || place.Asset >= g->FCount || place.Asset >= g->FMeanReturns.FRowCount ||
            place.Asset >= g->FCovariances.FRowCount)
            break;
        lines.push_back("Asset " + std::to_string(place.Asset + 1) + ": " + g->Item(place.Asset).FName);
        riskAndReturn(std::sqrt(g->FCovariances.FData[place.Asset][place.Asset]),
                      g->FMeanReturns.FData[place.Asset][0]);
        break;
    }
    case TChartPlaceKind::Frontier:
    case TChartPlaceKind::MinVariance:
    case TChartPlaceKind::MaxSharpe: {
        if (!place.Portfolio)
            break;
        const TFrontierPortfolio& p = *place.Portfolio;
        lines.push_back(place.Kind == TChartPlaceKind::Frontier      ? "Efficient portfolio"
                        : place.Kind == TChartPlaceKind::MinVariance ? "Exact minimum-variance portfolio"
                                                                     : "Exact maximum-Sharpe portfolio");
        riskAndReturn(p.StdDev, p.Return);
        if (std::isfinite(p.Sharpe)) {
            // A ratio of the values shown: annual excess return over annual risk when annualised.
            lines.push_back("Sharpe ratio: " + ExactSharpeText(SharpeInAxisUnits(p.Sharpe, params), fs));
        }
        std::vector<std::size_t> held;
        for (std::size_t i = 0; i < p.Weights.size(); ++i)
            if (p.Weights[i] > 0.0)
                held.push_back(i);
        std::stable_sort(held.begin(), held.end(),
                         [&p](std::size_t a, std::size_t b) { return p.Weights[a] > p.Weights[b]; });
        if (held.size() > LargestWeightsShown)
            held.resize(LargestWeightsShown);
        if (!held.empty())
            lines.push_back("Largest weights:");
        for (std::size_t i : held) {
            const bool named = scene.Group && int64_t(i) < int64_t(scene.Group->FCount);
            const std::string name = named ? scene.Group->Item(int32_t(i)).FName : "Asset " + std::to_string(i + 1);
            lines.push_back("  " + name + ": " + PercentOf(p.Weights[i], fs));
        }
        break;
    }
    }
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::optional<int32_t> AssetOfTableRow(const TListRow& row, const TAssetGroup& group)
{
    if (row.SubItems.empty() || row.Caption.empty() || row.Caption.size() > 9 ||
        !std::all_of(row.Caption.begin(), row.Caption.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int32_t number = std::stoi(row.Caption);
    if (number < 1 || number > group.FCount || group.Item(number - 1).FName != row.SubItems[0])
        return std::nullopt;
    return number - 1;
}

}  // namespace pelmora
