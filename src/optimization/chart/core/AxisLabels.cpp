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
    double v = i * chartMaxX / 11;
    if (params.FAnnualizeReturnsAndSD)
        v = v * std::sqrt(double(params.FDaysPerYear));
    return PercentText(v, params.FAnnualizeReturnsAndSD, fs);
}

std::string ReturnLabelText(int32_t i, double chartMinY, double chartMaxY, const TParameters& params,
                            const TFormatSettings& fs)
{
    double v = (chartMaxY - chartMinY) * i / 11 + chartMinY;
    if (params.FAnnualizeReturnsAndSD)
        v = v * params.FDaysPerYear;
    return PercentText(v, params.FAnnualizeReturnsAndSD, fs);
}

}  // namespace pelmora
