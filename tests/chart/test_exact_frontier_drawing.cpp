// The exact long-only frontier over the final picture of a run: drawn on the shown picture
// only, in its colour along the whole line and on both marks, and nowhere far from them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChartTestData.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/chart/core/ExactFrontierPath.h"
#include "optimization/chart/draw/ChartRenderer.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// The frontier's colour, its smoothed edges included; nothing else of the chart comes near it.
bool FrontierColoured(QRgb pixel) { return qRed(pixel) >= 200 && qGreen(pixel) <= 60 && qBlue(pixel) >= 200; }

class ExactFrontierDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFourAssets(group);
        params.FRiskFreeRate = 2.0;
        FillRun(state, group, params, DesignWidth, DesignHeight, 100000);
        renderer.CopyDensityMatrixToImage(state, group, params, QSize(DesignWidth, DesignHeight));
        renderer.DrawFrontier(state, group);
        frontier = ExactFrontier(group, params);
        ASSERT_TRUE(frontier.Ok()) << frontier.Error;
        ASSERT_TRUE(frontier.MaxSharpe);
    }

    _POINTFLOAT Pixel(const TExactPortfolio& p) const
    {
        return renderer.RiskReturnToXYPixelFloat(state, p.StdDev, p.Return);
    }

    TAssetGroup group;
    TParameters params;
    TOptimizationRunState state;
    TChartRenderer renderer;
    TExactFrontier frontier;
};

}  // namespace

TEST_F(ExactFrontierDrawingTest, LineAndMarksLieOnTopOfThePicture)
{
    const QImage before = renderer.Picture.copy();
    const QImage bitmap = renderer.ChartBitmap.copy();
    renderer.DrawExactFrontier(state, frontier);
    const QImage& after = renderer.Picture;
    EXPECT_EQ(renderer.ChartBitmap, bitmap);  // the off-screen raster is left alone

    // Along the line: the pixel under each position of the chain is the frontier's.
    const std::vector<_POINTFLOAT> chain = ExactFrontierPixels(frontier, state, DesignWidth, DesignHeight);
    ASSERT_GT(chain.size(), 50u);
    int coloured = 0;
    for (const _POINTFLOAT& p : chain)
        coloured += FrontierColoured(after.pixel(int(p.x + 0.5f), int(p.y + 0.5f)));
    EXPECT_GE(coloured, int(chain.size()) * 95 / 100) << coloured << " of " << chain.size();

    // The marks: filled in the frontier's colour, outlined in black just inside their edge.
    for (const _POINTFLOAT& p : {Pixel(frontier.MinVariance), Pixel(*frontier.MaxSharpe)})
        EXPECT_TRUE(FrontierColoured(after.pixel(int(p.x + 0.5f), int(p.y + 0.5f))));
    const _POINTFLOAT m = Pixel(frontier.MinVariance);
    int dark = 0;  // on the diamond's edge, six pixels from its centre to each corner
    for (int y = int(m.y) - 8; y <= int(m.y) + 8; ++y)
        for (int x = int(m.x) - 8; x <= int(m.x) + 8; ++x) {
            const double edge = std::abs(x - m.x) + std::abs(y - m.y);
            dark += edge > 5.5 && edge < 6.5 && qGray(after.pixel(x, y)) < 90;
        }
    EXPECT_GE(dark, 8);

    // Nothing changes further than the halo and the marks reach. (A pixel's centre is at whole
    // numbers of the positions, as the overlays are laid out.)
    int changedFar = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) == before.pixel(x, y))
                continue;
            double nearest = 1e9;
            for (const _POINTFLOAT& p : chain)
                nearest = std::min(nearest, double(std::hypot(p.x - x, p.y - y)));
            const _POINTFLOAT s = Pixel(*frontier.MaxSharpe);
            nearest = std::min(
                {nearest, double(std::hypot(m.x - x, m.y - y)) - 8, double(std::hypot(s.x - x, s.y - y)) - 10});
            changedFar += nearest > 4;
        }
    EXPECT_EQ(changedFar, 0);
}

TEST_F(ExactFrontierDrawingTest, NothingIsDrawnWithoutAPictureOrAFrontier)
{
    const QImage before = renderer.Picture.copy();
    TExactFrontier failed = frontier;
    failed.Error = "The covariance matrix is singular.";
    renderer.DrawExactFrontier(state, failed);
    EXPECT_EQ(renderer.Picture, before);

    // Without a maximum-Sharpe portfolio the star alone is missing.
    TExactFrontier noTangency = frontier;
    noTangency.MaxSharpe.reset();
    TChartRenderer without = renderer, with = renderer;
    without.DrawExactFrontier(state, noTangency);
    with.DrawExactFrontier(state, frontier);
    const _POINTFLOAT s = Pixel(*frontier.MaxSharpe);
    int differing = 0, far = 0;
    for (int y = 0; y < with.Picture.height(); ++y)
        for (int x = 0; x < with.Picture.width(); ++x)
            if (with.Picture.pixel(x, y) != without.Picture.pixel(x, y)) {
                ++differing;
                far += std::hypot(x - s.x, y - s.y) > 11;
            }
    EXPECT_GT(differing, 40);
    EXPECT_EQ(far, 0);

    renderer.ClearPicture();
    renderer.DrawExactFrontier(state, frontier);
    EXPECT_TRUE(renderer.Picture.isNull());
}

TEST_F(ExactFrontierDrawingTest, TheFrontierWithoutLimitsIsAThinDashedLineWithoutMarks)
{
    const QImage before = renderer.Picture.copy();
    renderer.DrawUnlimitedExactFrontier(state, frontier);
    const QImage& after = renderer.Picture;

    // Dashes: much of the line is in the frontier's colour, and much of it is not.
    const std::vector<_POINTFLOAT> chain = ExactFrontierPixels(frontier, state, DesignWidth, DesignHeight);
    int coloured = 0;
    for (const _POINTFLOAT& p : chain)
        coloured += FrontierColoured(after.pixel(int(p.x + 0.5f), int(p.y + 0.5f)));
    EXPECT_GE(coloured, int(chain.size()) * 25 / 100) << coloured << " of " << chain.size();
    EXPECT_LE(coloured, int(chain.size()) * 85 / 100) << coloured << " of " << chain.size();

    // Thin, without halo or marks: nothing changes more than two pixels from the line.
    int changedFar = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) == before.pixel(x, y))
                continue;
            double nearest = 1e9;
            for (const _POINTFLOAT& p : chain)
                nearest = std::min(nearest, double(std::hypot(p.x - x, p.y - y)));
            changedFar += nearest > 2;
        }
    EXPECT_EQ(changedFar, 0);

    TExactFrontier failed = frontier;
    failed.Error = "Weight limits are not supported yet.";
    TChartRenderer untouched = renderer;
    untouched.DrawUnlimitedExactFrontier(state, failed);
    EXPECT_EQ(untouched.Picture, renderer.Picture);
}
