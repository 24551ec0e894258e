#include "optimization/chart/core/AxisLabels.h"

#include <cmath>

#include "model/FloatErrors.h"

namespace pelmora {

namespace {

std::string PercentText(double v, bool annualized, const TFormatSettings& fs)
{
    return Format(annualized ? "%.2n%%" : "%.4n%%", {v * 100}, fs);
}

}  // namespace

int32_t VerticalGridLineX(int32_t i, int32_t width) { return FTrunc(double(i * width) / 11); }

int32_t HorizontalGridLineY(int32_t i, int32_t height) { return FTrunc(height - double(i * height) / 11); }

std::string RiskLabelText(int32_t i, double chartMaxX, const TParameters& params, const TFormatSettings& fs)
{
    return AxisStdDevText(i * chartMaxX / 11, params, fs);
}

std::string ReturnLabelText(int32_t i, double chartMinY, double chartMaxY, const TParameters& params,
                            const TFormatSettings& fs)
{
    return AxisReturnText((chartMaxY - chartMinY) * i / 11 + chartMinY, params, fs);
}

double StdDevInAxisUnits(double dailyStdDev, const TParameters& params)
{
    return params.FAnnualizeReturnsAndSD ? dailyStdDev * std::sqrt(double(params.FDaysPerYear)) : dailyStdDev;
}

double ReturnInAxisUnits(double dailyReturn, const TParameters& params)
{
    return params.FAnnualizeReturnsAndSD ? dailyReturn * params.FDaysPerYear : dailyReturn;
}

double DailyStdDevFromAxisUnits(double stdDev, const TParameters& params)
{
    return params.FAnnualizeReturnsAndSD ? stdDev / std::sqrt(double(params.FDaysPerYear)) : stdDev;
}

double DailyReturnFromAxisUnits(double ret, const TParameters& params)
{
    return params.FAnnualizeReturnsAndSD ? ret / params.FDaysPerYear : ret;
}

double SharpeInAxisUnits(double dailySharpe, const TParameters& params)
{
    return params.FAnnualizeReturnsAndSD ? dailySharpe * std::sqrt(double(params.FDaysPerYear)) : dailySharpe;
}

std::string AxisStdDevText(double dailyStdDev, const TParameters& params, const TFormatSettings& fs)
{
    return PercentText(StdDevInAxisUnits(dailyStdDev, params), params.FAnnualizeReturnsAndSD, fs);
}

std::string AxisReturnText(double dailyReturn, const TParameters& params, const TFormatSettings& fs)
{
    return PercentText(ReturnInAxisUnits(dailyReturn, params), params.FAnnualizeReturnsAndSD, fs);
}

}  // namespace pelmora
