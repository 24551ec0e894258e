#include "optimization/chart/core/ChartGeometry.h"

#include "model/FloatErrors.h"

namespace pelmora {

void LoadImageBasicParameters_Markowitz(TOptimizationRunState& state, const TAssetGroup& group, int32_t imageWidth,
                                        int32_t imageHeight)
{
    const double W = imageWidth;
    const double H = imageHeight;
    state.ChartMinY = group.FMeanReturns.ColumnMin(0);
    state.ChartMaxY = group.FMeanReturns.ColumnMax(0);
    const double step = FDiv(state.ChartMaxY - state.ChartMinY, H);
    state.ChartMinY = state.ChartMinY - 35 * step;
    state.ChartMaxY = state.ChartMaxY + 10 * step;
    state.ChartInvRangeY = FDiv(1.0, state.ChartMaxY - state.ChartMinY);
    state.ChartMaxX = FSqrt(group.FCovariances.MaximumValue());
    state.ChartMaxX = state.ChartMaxX + FDiv(state.ChartMaxX, W) * 20;
    state.ChartMaxRow = imageHeight - 1;
    state.ChartMaxColumn = imageWidth - 1;
    state.ChartPixelsPerUnitX = FDiv(double(state.ChartMaxColumn), state.ChartMaxX);
}

_POINTFLOAT RiskReturnToXYPixelFloat(const TOptimizationRunState& state, int32_t bitmapWidth, int32_t bitmapHeight,
                                     double ADailyStandardDev, double ADailyReturn)
{
    const double W = bitmapWidth;
    const double H = bitmapHeight;
    _POINTFLOAT p;
    p.x = float(W * ADailyStandardDev / state.ChartMaxX);
    p.y = float(H - H * (ADailyReturn - state.ChartMinY) / (state.ChartMaxY - state.ChartMinY));
    return p;
}

}  // namespace pelmora
