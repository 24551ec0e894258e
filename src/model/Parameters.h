#pragma once
#include <cstdint>
#include <string>

#include "optimization/exact/core/WeightLimits.h"

namespace pelmora {

// The user's settings: the annual risk-free rate, the observation periods per year, the colour
// palette of the density image and six drawing options; and where the last workbook came from.
class TParameters {
public:
    double FRiskFreeRate = 0.0;  // annual, in percent: 3.5 means 3.5 % a year
    int32_t FDaysPerYear = 360;
    int32_t FColorPalette = 1;  // 1 to 5; other numbers are kept as they are
    bool FShowIndividualAssets = true;
    bool FGraphRiskFreeAssetAndCAL = true;
    bool FAnnualizeReturnsAndSD = true;
    bool FDrawShortSalesFrontier = true;
    // Draw the exact long-only efficient frontier with its minimum-variance and maximum-Sharpe
    // portfolios over the final picture of a run.
    bool FDrawLongOnlyFrontier = true;
    // Show the one-line legend strip below the optimisation chart, outside its picture.
    bool FShowChartLegend = true;
    // The folder of the workbook imported last, where the open dialog starts (UTF-8; empty:
    // none yet). Kept in the settings file like the values above.
    std::string FLastWorkbookFolder;
    // Import only the rows from the first date on which every asset has a price to the last
    // such date, so that every statistic covers the same period.
    bool FCommonPeriodOnly = false;
    // The weight limits of the exact frontier, by asset name: a workbook whose assets bear
    // these names gets them back (WeightLimitsFor). Kept in a section of its own.
    TNamedWeightLimits FWeightLimits;
};

// The names of the palettes, in palette-number order (entry p is palette p + 1).
inline constexpr const char* PaletteNames[5] = {
    "Cold to Hot (Blue to Red)",   "Gray scale (Black to White)", "Monochrome (Black to Red)",
    "Monochrome (Black to Green)", "Monochrome (Black to Blue)",
};

}  // namespace pelmora
