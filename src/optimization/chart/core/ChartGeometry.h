#pragma once
// Chart bounds and the mapping of a (risk, return) pair to a pixel position.
#include <cstdint>

#include "model/AssetGroup.h"
#include "optimization/core/RunState.h"

namespace pelmora {

// A pixel position: two single-precision floats, fractional and unclipped.
struct _POINTFLOAT {
    float x;
    float y;
};

// Bounds from the asset statistics and the image size W x H: a margin of 35 pixel rows below the
// lowest mean, 10 above the highest, 20 pixel columns right of the largest standard deviation.
// Raises EZeroDivide (or EInvalidOp) when the return range or the largest variance is zero; the
// values computed before the failing division are stored.
void LoadImageBasicParameters_Markowitz(TOptimizationRunState& state, const TAssetGroup& group, int32_t imageWidth,
                                        int32_t imageHeight);

// x = W * sd / ChartMaxX, y = H - H * (ret - ChartMinY) / (ChartMaxY - ChartMinY), W x H being
// the raster's current size.
_POINTFLOAT RiskReturnToXYPixelFloat(const TOptimizationRunState& state, int32_t bitmapWidth, int32_t bitmapHeight,
                                     double ADailyStandardDev, double ADailyReturn);

}  // namespace pelmora
