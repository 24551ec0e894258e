#pragma once
// The exact long-only frontier on the chart: the pixel positions of a line through it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/core/RunState.h"
#include "optimization/exact/core/ExactFrontier.h"

namespace pelmora {

// The frontier as a chain of pixel positions on a W x H raster (RiskReturnToXYPixelFloat), from
// its first turning point to the minimum-variance portfolio, the turning points included. Each
// stretch between two turning points is halved until neighbouring positions lie at most maxGap
// pixels apart, so that straight lines between them look like the curve at any chart size.
// A position that is not a finite number ends the halving of its piece; it stays in the chain
// for the drawing to skip. Empty when the frontier has an error or no turning point.
std::vector<_POINTFLOAT> ExactFrontierPixels(const TExactFrontier& frontier, const TOptimizationRunState& state,
                                             int32_t width, int32_t height, double maxGap = 2.0);

// A position of that chain with the place of the frontier it shows: the fraction T of the way
// from turning point Segment to the next one.
struct TExactFrontierPixel {
    _POINTFLOAT At;
    std::size_t Segment = 0;
    double T = 0.0;
};

// The same chain with each position's place on the frontier; the first position is turning
// point 0 (segment 0, t = 0), every later one lies on the stretch it names with t > 0.
std::vector<TExactFrontierPixel> ExactFrontierPixelPath(const TExactFrontier& frontier,
                                                        const TOptimizationRunState& state, int32_t width,
                                                        int32_t height, double maxGap = 2.0);

}  // namespace pelmora
