// The pixel chain of the exact long-only frontier: through every turning point, with no gap
// wider than asked at any chart size, inside the chart.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../optimization/RunTestSupport.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/chart/core/ExactFrontierPath.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

double Gap(const _POINTFLOAT& a, const _POINTFLOAT& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

}  // namespace

TEST(ExactFrontierPath, ChainRunsThroughTheTurningPointsWithoutWideGaps)
{
    auto group = FiveCorrelatedAssets();
    const TExactFrontier f = ExactFrontier(*group, TParameters());
    ASSERT_TRUE(f.Ok()) << f.Error;
    ASSERT_GE(f.TurningPoints.size(), 3u);

    std::size_t previousCount = 0;
    for (const auto& [width, height] : {std::pair{300, 200}, std::pair{754, 406}, std::pair{3000, 1600}}) {
        TOptimizationRunState state;
        LoadImageBasicParameters_Markowitz(state, *group, width, height);
        const std::vector<_POINTFLOAT> chain = ExactFrontierPixels(f, state, width, height);
        ASSERT_FALSE(chain.empty());
        std::size_t next = 0;  // the next turning point to meet, in order
        for (std::size_t k = 0; k < chain.size(); ++k) {
            if (k > 0) {
                EXPECT_LE(Gap(chain[k - 1], chain[k]), 2.0) << width << " at " << k;
            }
            EXPECT_TRUE(chain[k].x >= 0 && chain[k].x <= width && chain[k].y >= 0 && chain[k].y <= height);
            if (next < f.TurningPoints.size()) {
                const _POINTFLOAT t = RiskReturnToXYPixelFloat(state, width, height, f.TurningPoints[next].StdDev,
                                                               f.TurningPoints[next].Return);
                if (chain[k].x == t.x && chain[k].y == t.y)
                    ++next;
            }
        }
        EXPECT_EQ(next, f.TurningPoints.size()) << width;
        const _POINTFLOAT last =
            RiskReturnToXYPixelFloat(state, width, height, f.MinVariance.StdDev, f.MinVariance.Return);
        EXPECT_LT(Gap(chain.back(), last), 1e-3);
        // A larger chart is sampled more finely, not merely stretched.
        EXPECT_GT(chain.size(), previousCount * 2) << width;
        previousCount = chain.size();
    }
}

TEST(ExactFrontierPath, NoChainWithoutAFrontierAndNoEndlessHalvingWithoutBounds)
{
    auto group = FiveCorrelatedAssets();
    TExactFrontier f = ExactFrontier(*group, TParameters());
    TOptimizationRunState unset;  // no bounds: every position is infinite or not a number
    EXPECT_EQ(ExactFrontierPixels(f, unset, 754, 406).size(), f.TurningPoints.size());

    TExactFrontier single;
    single.TurningPoints.resize(1);
    single.TurningPoints[0].StdDev = 0.01;
    single.TurningPoints[0].Return = 0.001;
    TOptimizationRunState state;
    LoadImageBasicParameters_Markowitz(state, *group, 754, 406);
    EXPECT_EQ(ExactFrontierPixels(single, state, 754, 406).size(), 1u);

    f.Error = "The covariance matrix is singular.";
    EXPECT_TRUE(ExactFrontierPixels(f, state, 754, 406).empty());
}
