#pragma once
// What lies under the pointer on the feasible-area chart, and the tooltip that says it.
//
// Positions are those of the chart's pixels: the pixel (x, y) of the picture is the point (x, y)
// of the overlays, whose marks and lines are centred on pixel centres. Values are daily, as the
// chart's bounds are; the tooltip shows them in the units of the axes.
#include <cstdint>
#include <optional>
#include <string>

#include "model/AssetGroup.h"
#include "model/NumberFormat.h"
#include "model/Parameters.h"
#include "optimization/core/RunState.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierExplorer.h"
#include "optimization/results/core/ListViewTable.h"

namespace pelmora {

// The chart as it is shown: what a place on it can be.
struct TChartScene {
    const TOptimizationRunState* State = nullptr;  // the bounds the picture was drawn with
    int32_t Width = 0;                             // the picture's size in pixels
    int32_t Height = 0;
    const TAssetGroup* Group = nullptr;        // the assets' names and statistics
    const TParameters* Params = nullptr;       // the axes' units
    bool AssetMarks = false;                   // the picture shows the numbered asset marks
    const TDensityMatrix* Density = nullptr;   // the counts of the density shown; null for none
    const TExactFrontier* Frontier = nullptr;  // the exact frontier drawn; null when none is
};

enum class TChartPlaceKind {
    Plain,        // the chart's background or the density
    Asset,        // an asset's mark
    Frontier,     // the exact frontier's line
    MinVariance,  // the diamond of the exact minimum-variance portfolio
    MaxSharpe,    // the star of the exact maximum-Sharpe portfolio
};

struct TChartPlace {
    TChartPlaceKind Kind = TChartPlaceKind::Plain;
    double StdDev = 0.0;  // daily, at the pointer
    double Return = 0.0;
    std::optional<int64_t> Count;                 // the portfolios counted in the pixel, where a density is shown
    int32_t Asset = -1;                           // Asset: the asset's index
    std::optional<TFrontierPortfolio> Portfolio;  // Frontier, MinVariance, MaxSharpe
};

// How near the pointer must come, in pixels: to the centre of an asset's square (6 pixels
// across), to the centre of the diamond or the star, and to the frontier's line.
inline constexpr double AssetMarkReach = 4.0;
inline constexpr double OptimumMarkReach = 8.0;
inline constexpr double FrontierReach = 4.0;

// The daily std. dev. and return at a position of the picture: the inverse of
// RiskReturnToXYPixelFloat.
TExactRiskReturn ChartValuesAt(const TChartScene& scene, double x, double y);

// The asset whose mark is nearest the position within reach (the one drawn last of equally
// near ones); none without marks.
std::optional<int32_t> AssetMarkAt(const TChartScene& scene, double x, double y);

// The efficient portfolio of the frontier's line nearest the position within reach; none
// without a frontier.
std::optional<TFrontierPortfolio> FrontierPortfolioAt(const TChartScene& scene, double x, double y);

// The place under the pointer: an optimum's mark, drawn over everything, then an asset's mark,
// then the frontier's line, then the chart itself.
TChartPlace ChartPlaceAt(const TChartScene& scene, double x, double y);

// The tooltip for a place, one line each:
//   anywhere: "Std. dev.: 12.34%", "Return: 8.76%", and over a density "1,234 portfolios";
//   an asset's mark: "Asset 3: Gold", then its return and std. dev.;
//   the frontier or an optimum: "Efficient portfolio", "Exact minimum-variance portfolio" or
//   "Exact maximum-Sharpe portfolio", its return, std. dev. and "Sharpe ratio: 0.5234", then
//   "Largest weights:" and up to five lines "Gold: 45.00%", largest first.
// Return and std. dev. are in the units of the axes as the axis labels write them; the Sharpe
// ratio too (the daily one times the square root of the days per year when annualised).
std::string ChartPlaceText(const TChartScene& scene, const TChartPlace& place,
                           const TFormatSettings& fs = FormatSettings());

// The asset a row of the results table or of the exact optimum's table stands for: its number
// in the first column and its name in the second; none for a summary row.
std::optional<int32_t> AssetOfTableRow(const TListRow& row, const TAssetGroup& group);

}  // namespace pelmora
