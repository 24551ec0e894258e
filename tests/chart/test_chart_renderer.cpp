#include <gtest/gtest.h>

#include <QFontInfo>
#include <cmath>
#include <limits>

#include "ChartTestData.h"
#include "optimization/chart/core/AxisLabels.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/chart/core/Palette.h"
#include "optimization/chart/draw/ChartLibrary.h"
#include "optimization/chart/draw/ChartRenderer.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// Colours without alpha, as Rgb() reads them.
constexpr QRgb C(int r, int g, int b) { return QRgb((r << 16) | (g << 8) | b); }
const QRgb White = C(255, 255, 255);
const QRgb Black = C(0, 0, 0);
const QRgb Silver = C(0xC0, 0xC0, 0xC0);
const QRgb Red = C(255, 0, 0);
const double NaN = std::numeric_limits<double>::quiet_NaN();

QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// A pixel of the black label text (its smoothed edges are grey).
bool Ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 100; }

class ChartRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFourAssets(group);
        LoadImageBasicParameters_Markowitz(state, group, DesignWidth, DesignHeight);
    }

    // A run whose density matrix holds the given counts and nothing else.
    void CountCells(std::initializer_list<std::tuple<int, int, int32_t>> cells)
    {
        state.DensityMatrix.Allocate(state.ChartMaxRow + 1, state.ChartMaxColumn + 1);
        state.DensityMin = 2147483647;
        state.DensityMax = -2147483647;
        for (auto [row, column, count] : cells) {
            state.DensityMatrix[row][column] = count;
            state.DensityMin = std::min(state.DensityMin, count);
            state.DensityMax = std::max(state.DensityMax, count);
        }
    }

    void Refresh(QSize size = QSize(DesignWidth, DesignHeight))
    {
        renderer.CopyDensityMatrixToImage(state, group, params, size);
    }

    TAssetGroup group;
    TParameters params;
    TOptimizationRunState state;
    TChartRenderer renderer;
};

}  // namespace

TEST_F(ChartRendererTest, EmptyChartHasFrameBackgroundAndDottedGrid)
{
    renderer.Picture = QImage(10, 10, QImage::Format_RGB32);
    renderer.ClearImageAndDrawBasicFeatures(state, params, QSize(DesignWidth, DesignHeight));
    const QImage& image = renderer.ChartBitmap;
    ASSERT_EQ(image.size(), QSize(754, 406));
    EXPECT_TRUE(renderer.Picture.isNull());

    // The frame: every pixel of the outermost ring is black.
    for (int x = 0; x < 754; ++x) {
        EXPECT_EQ(Rgb(image, x, 0), Black) << x;
        EXPECT_EQ(Rgb(image, x, 405), Black) << x;
    }
    for (int y = 0; y < 406; ++y) {
        EXPECT_EQ(Rgb(image, 0, y), Black) << y;
        EXPECT_EQ(Rgb(image, 753, y), Black) << y;
    }
    EXPECT_EQ(Rgb(image, 100, 100), White);
    EXPECT_EQ(Rgb(image, 752, 1), White);

    // Vertical line at x = 68 from the top: on at even rows, off at odd ones.
    EXPECT_EQ(Rgb(image, 68, 10), Silver);
    EXPECT_EQ(Rgb(image, 68, 11), White);
    EXPECT_EQ(Rgb(image, 67, 10), White);
    EXPECT_EQ(Rgb(image, 69, 10), White);
    // Horizontal line at y = 369 from the left edge: on at even columns.
    EXPECT_EQ(Rgb(image, 100, 369), Silver);
    EXPECT_EQ(Rgb(image, 101, 369), White);
    EXPECT_EQ(Rgb(image, 100, 368), White);
    // Where they cross, both put a dot on (68, 369)? 369 is odd, so the vertical line leaves it
    // and the horizontal one (even column 68) sets it.
    EXPECT_EQ(Rgb(image, 68, 369), Silver);
    // Away from the labels nothing is silver off the lines.
    for (int y = 1; y < 390; ++y)
        for (int x = 45; x < 753; ++x) {
            if (Rgb(image, x, y) != Silver)
                continue;
            bool onLine = false;
            for (int i = 1; i <= ChartGridLineCount; ++i)
                onLine = onLine || x == VerticalGridLineX(i, 754) || y == HorizontalGridLineY(i, 406);
            ASSERT_TRUE(onLine) << x << "," << y;
        }
}

TEST_F(ChartRendererTest, LabelsSitOnOpaqueBoxesBesideTheirLines)
{
    renderer.ClearImageAndDrawBasicFeatures(state, params, QSize(DesignWidth, DesignHeight));
    const QImage& image = renderer.ChartBitmap;
    // Risk labels: text between the line before and 3 pixels left of line i, in the bottom band
    // ending 3 pixels above the bottom edge. The box is opaque: the three columns right of it
    // keep the background, and the line itself keeps its dots.
    for (int i = 1; i <= ChartGridLineCount; ++i) {
        const int x = VerticalGridLineX(i, 754);
        int rightmostBlack = -1;
        for (int y = 380; y < 403; ++y)
            for (int cx = x - 60; cx < x; ++cx)
                if (Ink(image, cx, y))
                    rightmostBlack = std::max(rightmostBlack, cx);
        EXPECT_GE(rightmostBlack, x - 6) << "risk label " << i;
        EXPECT_LE(rightmostBlack, x - 4) << "risk label " << i;
        for (int y = 402; y < 405; ++y)
            EXPECT_FALSE(Ink(image, x - 5, y)) << "3 pixels clear above the frame, label " << i;
    }
    // Return labels: starting 3 pixels from the left edge, ending 3 pixels above their line.
    for (int i = 1; i <= ChartGridLineCount; ++i) {
        const int y = HorizontalGridLineY(i, 406);
        int lowestBlack = -1, leftmostBlack = 1000;
        for (int cy = y - 20; cy < y; ++cy)
            for (int x = 1; x < 60; ++x)
                if (Ink(image, x, cy)) {
                    lowestBlack = std::max(lowestBlack, cy);
                    leftmostBlack = std::min(leftmostBlack, x);
                }
        EXPECT_LE(lowestBlack, y - 4) << "return label " << i;
        EXPECT_GE(lowestBlack, y - 7) << "return label " << i;
        EXPECT_GE(leftmostBlack, 3) << "return label " << i;
        EXPECT_LE(leftmostBlack, 5) << "return label " << i;
    }
}

TEST_F(ChartRendererTest, DensityPixelsCoverGridAndFrame)
{
    // DensityMin 1, DensityMax 100: 25 portfolios are level 29 of the cold-to-hot palette.
    CountCells({{0, 0, 1}, {10, 68, 25}, {200, 300, 100}, {405, 753, 25}});
    Refresh();
    ASSERT_FALSE(renderer.Picture.isNull());
    EXPECT_FALSE(state.ImageCopyInProgress);
    const QImage& image = renderer.Picture;
    EXPECT_EQ(Rgb(image, 0, 0), C(0, 0, 143));         // the frame's corner, lowest colour
    EXPECT_EQ(Rgb(image, 68, 10), C(79, 255, 191));    // a grid dot
    EXPECT_EQ(Rgb(image, 300, 200), C(143, 0, 0));     // the busiest cell
    EXPECT_EQ(Rgb(image, 753, 405), C(79, 255, 191));  // the opposite corner
    EXPECT_EQ(Rgb(image, 1, 0), Black);                // cells with no portfolio keep the chart
    EXPECT_EQ(Rgb(image, 68, 12), Silver);
    // The off-screen raster holds the same picture before the overlays.
    EXPECT_EQ(Rgb(renderer.ChartBitmap, 68, 10), C(79, 255, 191));

    params.FColorPalette = 2;
    params.FShowIndividualAssets = false;
    params.FGraphRiskFreeAssetAndCAL = false;
    Refresh();
    EXPECT_EQ(Rgb(renderer.Picture, 68, 10), C(113, 113, 113));
    EXPECT_EQ(renderer.Picture, renderer.ChartBitmap);  // no overlays asked for
}

TEST_F(ChartRendererTest, EqualCountsLeaveTheChartWithoutPicture)
{
    renderer.Picture = QImage(5, 5, QImage::Format_RGB32);
    CountCells({{10, 10, 3}, {20, 20, 3}});
    Refresh();
    EXPECT_TRUE(renderer.Picture.isNull());
    EXPECT_FALSE(state.ImageCopyInProgress);
    EXPECT_EQ(Rgb(renderer.ChartBitmap, 10, 10), White);  // the empty chart only

    // The counts' difference wraps: the start values of a run are not "equal".
    state.DensityMatrix.Release();
    state.DensityMin = 2147483647;
    state.DensityMax = -2147483647;
    Refresh();
    EXPECT_FALSE(renderer.Picture.isNull());
    EXPECT_FALSE(state.ImageCopyInProgress);
}

TEST_F(ChartRendererTest, RefreshOfAResizedChartKeepsToMatrixAndRaster)
{
    CountCells({{5, 5, 1}, {300, 700, 2}, {405, 753, 4}});
    // The window shrank since the run started: cells outside the raster are dropped.
    Refresh(QSize(400, 200));
    ASSERT_EQ(renderer.Picture.size(), QSize(400, 200));
    EXPECT_EQ(Rgb(renderer.Picture, 5, 5), C(0, 0, 143));
    // It grew: the matrix is read only within its own size.
    Refresh(QSize(900, 500));
    ASSERT_EQ(renderer.Picture.size(), QSize(900, 500));
    EXPECT_EQ(Rgb(renderer.Picture, 753, 405), C(143, 0, 0));
    EXPECT_EQ(Rgb(renderer.Picture, 760, 410), White);
    // The bounds name a bigger matrix than the one allocated.
    state.ChartMaxRow = 1000;
    state.ChartMaxColumn = 2000;
    Refresh(QSize(900, 500));
    EXPECT_EQ(Rgb(renderer.Picture, 753, 405), C(143, 0, 0));
    // No raster at all.
    Refresh(QSize(0, 0));
    EXPECT_TRUE(renderer.ChartBitmap.isNull());
    EXPECT_TRUE(renderer.Picture.isNull());
    EXPECT_FALSE(state.ImageCopyInProgress);
}

TEST_F(ChartRendererTest, FrontierDotIsARedDiscOfTheTruncatedPosition)
{
    renderer.ClearImageAndDrawBasicFeatures(state, params, QSize(DesignWidth, DesignHeight));
    renderer.ShowChartBitmap();
    // A risk and return that land on px = 200 and dy = 150 (after truncation).
    const double sd = (200.7 / 754) * state.ChartMaxX;
    const double ret = state.ChartMinY + (150.6 / 406) * (state.ChartMaxY - state.ChartMinY);
    renderer.PlotPointAtRiskReturn(state, sd, ret);
    const int px = 200, py = 406 - 150;
    // The box px - 2 .. px + 1, py - 2 .. py + 1 outlined three pixels wide: a red disc
    // covering px - 3 .. px + 2, without its corners.
    for (int y = py - 5; y <= py + 5; ++y)
        for (int x = px - 5; x <= px + 5; ++x) {
            const bool inSquare = x >= px - 3 && x <= px + 2 && y >= py - 3 && y <= py + 2;
            const bool corner = (x == px - 3 || x == px + 2) && (y == py - 3 || y == py + 2);
            if (inSquare && !corner)
                EXPECT_EQ(Rgb(renderer.Picture, x, y), Red) << x << "," << y;
            else
                EXPECT_NE(Rgb(renderer.Picture, x, y), Red) << x << "," << y;
        }
    // Only the shown picture is drawn on.
    EXPECT_EQ(Rgb(renderer.ChartBitmap, px, py), White);
}

TEST_F(ChartRendererTest, DrawingSkipsWhatHasNoPosition)
{
    renderer.ClearImageAndDrawBasicFeatures(state, params, QSize(DesignWidth, DesignHeight));
    renderer.ShowChartBitmap();
    const QImage before = renderer.Picture.copy();

    renderer.PlotPointAtRiskReturn(state, NaN, 0.001);
    renderer.PlotPointAtRiskReturn(state, 0.01, std::numeric_limits<double>::infinity());
    renderer.PlotPointAtRiskReturn(state, 1e300, 0.001);
    renderer.PlotPointAtRiskReturn(state, -0.01, 0.001);  // left of the raster
    EXPECT_EQ(renderer.Picture, before);

    // A days-per-year of 0 gives no risk-free rate (1.05 to the power of infinity); a NaN
    // optimum no portfolio mark.
    group.SharpeOptimumStdDev = NaN;
    params.FRiskFreeRate = 5;
    params.FDaysPerYear = 0;
    renderer.DrawCAL(state, group, params);
    EXPECT_EQ(renderer.Picture, before);

    // Bounds of zero width put everything at infinity.
    TOptimizationRunState flat = state;
    flat.ChartMaxX = 0;
    flat.ChartMaxY = flat.ChartMinY;
    params.FDaysPerYear = 360;
    renderer.DrawIndividualAssetMarks(flat, group);
    renderer.DrawCAL(flat, group, params);
    renderer.DrawFrontier(flat, group);
    EXPECT_EQ(renderer.Picture, before);
}

TEST_F(ChartRendererTest, FarAwayEndsStillDrawTheVisiblePartOfTheLine)
{
    renderer.ClearImageAndDrawBasicFeatures(state, params, QSize(DesignWidth, DesignHeight));
    renderer.ShowChartBitmap();
    const QImage before = renderer.Picture.copy();
    // The optimum lies a long way right of the chart at the height of the risk-free rate; the
    // line from that rate still crosses the whole chart.
    const double mid = (state.ChartMinY + state.ChartMaxY) / 2;
    params.FRiskFreeRate = (std::pow(1 + mid, 360.0) - 1) * 100;
    group.SharpeOptimumStdDev = state.ChartMaxX * 1e9;
    group.SharpeOptimumReturn = mid;
    renderer.DrawCAL(state, group, params);
    const _POINTFLOAT p1 = renderer.RiskReturnToXYPixelFloat(state, 0, mid);
    ASSERT_GT(p1.y, 10);
    ASSERT_LT(p1.y, 396);
    for (int x : {100, 400, 740})
        EXPECT_NE(Rgb(renderer.Picture, x, int(p1.y)), White) << x;
}

TEST_F(ChartRendererTest, FrontierNeedsAPictureAndAnInverse)
{
    renderer.ClearImageAndDrawBasicFeatures(state, params, QSize(DesignWidth, DesignHeight));
    renderer.DrawFrontier(state, group);  // the chart shows no picture (as after a resize)
    EXPECT_TRUE(renderer.Picture.isNull());

    renderer.ShowChartBitmap();
    const QImage before = renderer.Picture.copy();
    TAssetGroup singular;  // identical returns
    singular.SetAssetCount(2);
    for (int i = 0; i < 2; ++i) {
        singular.FMeanReturns.FData[i][0] = 0.0005;
        for (int j = 0; j < 2; ++j)
            singular.FCovariances.FData[i][j] = 0.0001;
    }
    renderer.DrawFrontier(state, singular);
    EXPECT_EQ(renderer.Picture, before);

    renderer.DrawFrontier(state, group);
    EXPECT_NE(renderer.Picture, before);
    EXPECT_EQ(renderer.ChartBitmap, before);
}

TEST_F(ChartRendererTest, AssetMarksAndLineAreDrawnOnThePictureOnly)
{
    renderer.ClearImageAndDrawBasicFeatures(state, params, QSize(DesignWidth, DesignHeight));
    renderer.ShowChartBitmap();
    const QImage chart = renderer.ChartBitmap.copy();
    renderer.DrawIndividualAssetMarks(state, group);
    EXPECT_EQ(renderer.ChartBitmap, chart);
    for (int i = 0; i < group.FCount; ++i) {
        const _POINTFLOAT p = renderer.RiskReturnToXYPixelFloat(state, std::sqrt(group.FCovariances.FData[i][i]),
                                                                group.FMeanReturns.FData[i][0]);
        // The centre of the square: red at alpha 200 over white.
        const QRgb centre = Rgb(renderer.Picture, int(p.x), int(p.y));
        EXPECT_EQ(qRed(centre), 255) << i;
        EXPECT_NEAR(qGreen(centre), 55, 2) << i;
        EXPECT_NEAR(qBlue(centre), 55, 2) << i;
    }
}

TEST(ChartFonts, StandInsAreBundledAndMapped)
{
    pelmora::EnsureChartFonts();
    EXPECT_EQ(pelmora::ChartFontFamily(QStringLiteral("Arial Narrow")).toStdString(), "Liberation Sans Narrow");
    EXPECT_EQ(pelmora::ChartFontFamily(QStringLiteral("arial")).toStdString(), "Liberation Sans");
    EXPECT_EQ(pelmora::ChartFontFamily(QStringLiteral("Tahoma")).toStdString(), "DejaVu Sans Condensed");
    EXPECT_EQ(pelmora::ChartFontFamily(QStringLiteral("Courier")).toStdString(), "Courier");
    for (const char* family : {"Liberation Sans Narrow", "Liberation Sans", "DejaVu Sans Condensed"}) {
        QFont font(QString::fromLatin1(family));
        font.setBold(true);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), family);
    }
    // The windows ask for "Tahoma" 8 points by name: the machine's Tahoma where it has one,
    // else the stand-in.
    const std::string tahoma = QFontInfo(QFont(QStringLiteral("Tahoma"), 8)).family().toStdString();
    EXPECT_TRUE(tahoma == "Tahoma" || tahoma == "DejaVu Sans Condensed") << tahoma;
}
