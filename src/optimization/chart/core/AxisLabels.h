#pragma once
// Where the grid lines of the chart lie and what their labels read. Ten lines each way divide
// the chart into eleven parts; there is no line or label at the edges.
#include <cstdint>
#include <string>

#include "model/NumberFormat.h"
#include "model/Parameters.h"

namespace pelmora {

inline constexpr int32_t ChartGridLineCount = 10;

// Column of vertical line i (1 to 10) on a raster W wide: Trunc(i * W / 11).
int32_t VerticalGridLineX(int32_t i, int32_t width);
// Row of horizontal line i (1 to 10) on a raster H high: Trunc(H - i * H / 11).
int32_t HorizontalGridLineY(int32_t i, int32_t height);

// The risk at vertical line i, i * ChartMaxX / 11, as a percentage: annualised by the square
// root of the days per year with two decimals, or daily with four.
std::string RiskLabelText(int32_t i, double chartMaxX, const TParameters& params,
                          const TFormatSettings& fs = FormatSettings());
// The return at horizontal line i, (ChartMaxY - ChartMinY) * i / 11 + ChartMinY, as a
// percentage: annualised by the days per year (linearly) with two decimals, or daily with four.
std::string ReturnLabelText(int32_t i, double chartMinY, double chartMaxY, const TParameters& params,
                            const TFormatSettings& fs = FormatSettings());

// A daily standard deviation or mean return in the units of the axes: annualised by the square
// root of the days per year (risk) or by the days per year (return) when the parameters ask for
// it, daily otherwise; and back.
double StdDevInAxisUnits(double dailyStdDev, const TParameters& params);
double ReturnInAxisUnits(double dailyReturn, const TParameters& params);
double DailyStdDevFromAxisUnits(double stdDev, const TParameters& params);
double DailyReturnFromAxisUnits(double ret, const TParameters& params);
// A daily Sharpe ratio as the ratio of the excess return and the std. dev. in axis units: times
// the square root of the days per year when annualised. Tooltips that show annual figures give
// this one; the tables, which show daily figures, the daily ratio.
double SharpeInAxisUnits(double dailySharpe, const TParameters& params);

// A daily standard deviation or mean return as the axis labels write it: in axis units, as a
// percentage with two decimals when annualised and four when daily.
std::string AxisStdDevText(double dailyStdDev, const TParameters& params, const TFormatSettings& fs = FormatSettings());
std::string AxisReturnText(double dailyReturn, const TParameters& params, const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
