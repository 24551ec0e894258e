#include <gtest/gtest.h>

#include <cmath>

#include "model/FloatErrors.h"
#include "optimization/RunTestSupport.h"
#include "optimization/chart/core/ChartGeometry.h"

using namespace pelmora;
using namespace pelmora::test;

TEST(ChartGeometry, BoundsLeaveMarginsOfRowsAndColumns)
{
    auto group = MakeGroup({0.0002, 0.0010, 0.0006}, {0.0004, 0.0001, 0.0, 0.0001, 0.0001, 0.0, 0.0, 0.0, 0.0002});
    TOptimizationRunState state;
    LoadImageBasicParameters_Markowitz(state, *group, 754, 406);
    EXPECT_NEAR(state.ChartMinY, 0.00013103, 5e-9);
    EXPECT_NEAR(state.ChartMaxY, 0.00101970, 5e-9);
    EXPECT_EQ(state.ChartInvRangeY, 1.0 / (state.ChartMaxY - state.ChartMinY));
    EXPECT_NEAR(state.ChartMaxX, 0.0205305, 5e-8);
    EXPECT_EQ(state.ChartMaxRow, 405);
    EXPECT_EQ(state.ChartMaxColumn, 753);
    EXPECT_EQ(state.ChartPixelsPerUnitX, 753 / state.ChartMaxX);

    const double step = (0.0010 - 0.0002) / 406;
    EXPECT_EQ(state.ChartMinY, 0.0002 - 35 * step);
    EXPECT_EQ(state.ChartMaxY, 0.0010 + 10 * step);
    EXPECT_EQ(state.ChartMaxX, 0.02 + (0.02 / 754) * 20);
}

TEST(ChartGeometry, PixelMappingAtTheEdgesAndBeyond)
{
    auto group = MakeGroup({0.0002, 0.0010}, {0.0004, 0.0, 0.0, 0.0001});
    TOptimizationRunState state;
    LoadImageBasicParameters_Markowitz(state, *group, 754, 406);

    const _POINTFLOAT topLeft = RiskReturnToXYPixelFloat(state, 754, 406, 0.0, state.ChartMaxY);
    EXPECT_EQ(topLeft.x, 0.0f);
    EXPECT_EQ(topLeft.y, 0.0f);
    const _POINTFLOAT bottomRight = RiskReturnToXYPixelFloat(state, 754, 406, state.ChartMaxX, state.ChartMinY);
    EXPECT_EQ(bottomRight.x, 754.0f);
    EXPECT_EQ(bottomRight.y, 406.0f);
    const _POINTFLOAT below = RiskReturnToXYPixelFloat(state, 754, 406, 0.01, -0.001);
    EXPECT_GT(below.y, 406.0f);  // not clipped
    // The raster's current size counts, not the size at the last bounds computation.
    const _POINTFLOAT wider = RiskReturnToXYPixelFloat(state, 1508, 812, state.ChartMaxX, state.ChartMinY);
    EXPECT_EQ(wider.x, 1508.0f);
    EXPECT_EQ(wider.y, 812.0f);
}

TEST(ChartGeometry, WorkedPortfolioAgreesWithTheDensityCell)
{
    auto group = TwoAssetExample();
    TOptimizationRunState state;
    LoadImageBasicParameters_Markowitz(state, *group, 754, 406);
    const _POINTFLOAT p = RiskReturnToXYPixelFloat(state, 754, 406, 0.018, 0.0012);
    // The mapping scales by W and H, the cells by W - 1 and H - 1: they agree within one pixel.
    EXPECT_EQ(int(p.x), 440);
    EXPECT_EQ(int(p.y), 301);
    EXPECT_EQ(int32_t((1 - (0.0012 - state.ChartMinY) * state.ChartInvRangeY) * state.ChartMaxRow), 300);
    EXPECT_EQ(int32_t(0.018 * state.ChartPixelsPerUnitX), 440);
}

TEST(ChartGeometry, ZeroRangesFailAfterStoringTheEarlierSteps)
{
    {
        auto group = MakeGroup({0.001, 0.001}, {0.0004, 0.0, 0.0, 0.0001});
        TOptimizationRunState state;
        state.ChartMaxX = 7.0;
        state.ChartMaxRow = 7;
        EXPECT_THROW(LoadImageBasicParameters_Markowitz(state, *group, 754, 406), EZeroDivide);
        EXPECT_EQ(state.ChartMinY, 0.001);  // steps 1 to 3 stored
        EXPECT_EQ(state.ChartMaxY, 0.001);
        EXPECT_EQ(state.ChartMaxX, 7.0);  // later ones not
        EXPECT_EQ(state.ChartMaxRow, 7);
    }
    {
        auto group = MakeGroup({0.001, 0.002}, {0.0, 0.0, 0.0, 0.0});
        TOptimizationRunState state;
        EXPECT_THROW(LoadImageBasicParameters_Markowitz(state, *group, 754, 406), EZeroDivide);
        EXPECT_EQ(state.ChartMaxX, 0.0);
        EXPECT_EQ(state.ChartMaxRow, 405);
        EXPECT_EQ(state.ChartMaxColumn, 753);
    }
}
