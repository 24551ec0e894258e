// Golden pictures of the chart at its design size: plain drawing compared pixel by pixel,
// antialiased overlays and text within a small tolerance (GoldenPicture.h). After a deliberate
// change of the drawing, look at the new pictures and make them the golden ones with
//   PELMORA_UPDATE_GOLDEN=1 ctest --test-dir build -R Golden
// (or tools/update_golden.sh), then commit tests/fixtures/golden/*.png.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ChartTestData.h"
#include "GoldenPicture.h"
#include "optimization/chart/core/ChartGeometry.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

const QSize DesignSize(DesignWidth, DesignHeight);

// The final picture of the golden run: refresh and frontier.
struct TGoldenRun {
    TAssetGroup Group;
    TParameters Params;
    TOptimizationRunState State;

    TGoldenRun()
    {
        MakeFourAssets(Group);
        Params.FRiskFreeRate = 2.0;
        FillRun(State, Group, Params, DesignWidth, DesignHeight, 300000);
    }
    TDrawnChart Draw() { return DrawRefresh(State, Group, Params, DesignSize, true); }
};

// Every channel of the pixel moved by `by` levels, away from the nearer end of the range.
QRgb Shifted(QRgb c, int by)
{
    auto channel = [by](int v) { return v >= 128 ? v - by : v + by; };
    return qRgb(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)));
}

// A purple line at alpha 150, antialiased, on white: the capital allocation line's pen.
TDrawnChart Line(QPointF from, QPointF to)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage blank = image.copy();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0, 0x80, 150), 1));
    painter.drawLine(from, to);
    painter.end();
    return {image, DifferingPixels(image, blank).Grown(1)};
}

}  // namespace

TEST(ChartGolden, EmptyChart)
{
    TAssetGroup group;
    MakeFourAssets(group);
    TParameters params;
    TOptimizationRunState state;
    LoadImageBasicParameters_Markowitz(state, group, DesignWidth, DesignHeight);

    EXPECT_EQ(CompareWithGolden(DrawEmptyChart(state, params, DesignSize), "empty_chart"), "");
    params.FAnnualizeReturnsAndSD = false;  // daily labels with four decimals
    EXPECT_EQ(CompareWithGolden(DrawEmptyChart(state, params, DesignSize), "empty_chart_daily"), "");
}

TEST(ChartGolden, FinalPictureOfARun)
{
    TGoldenRun run;
    EXPECT_EQ(CompareWithGolden(run.Draw(), "final_picture"), "");
    run.Params.FColorPalette = 2;
    EXPECT_EQ(CompareWithGolden(DrawRefresh(run.State, run.Group, run.Params, DesignSize, false), "refresh_gray_scale"),
              "");
}

// The comparison itself: what other machines' blending may change passes, what a fault in the
// drawing changes does not.
TEST(GoldenComparison, SmoothedPixelsMayDifferByTheToleranceOnly)
{
    TGoldenRun run;
    const TDrawnChart chart = run.Draw();
    ASSERT_GT(chart.Smoothed.Count(), 500);  // marks, line, labels and axis labels

    QImage blended = chart.Picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < blended.height(); ++y)
        for (int x = 0; x < blended.width(); ++x)
            if (chart.Smoothed.Has(x, y))
                blended.setPixel(x, y, Shifted(blended.pixel(x, y), SmoothTolerance));
    EXPECT_EQ(ComparePictures(blended, chart.Picture, chart.Smoothed), "");

    // One level more on one smoothed pixel fails, and says where.
    QPoint smoothed;
    for (int y = 0; y < blended.height() && smoothed.isNull(); ++y)
        for (int x = 0; x < blended.width() && smoothed.isNull(); ++x)
            if (chart.Smoothed.Has(x, y))
                smoothed = QPoint(x, y);
    blended.setPixel(smoothed, Shifted(chart.Picture.pixel(smoothed), SmoothTolerance + 1));
    const std::string message = ComparePictures(blended, chart.Picture, chart.Smoothed);
    EXPECT_NE(message.find("1 smoothed pixels differ by more than 8 levels, the first at (" +
                           std::to_string(smoothed.x()) + ", " + std::to_string(smoothed.y()) + ")"),
              std::string::npos)
        << message;
}

TEST(GoldenComparison, PlainDrawingMustMatchExactly)
{
    TGoldenRun run;
    const TDrawnChart chart = run.Draw();
    const QPoint cases[] = {
        {300, 200},  // the density raster
        {68, 10},    // a grid dot
        {0, 100},    // the frame
        {700, 20},   // the white background
    };
    for (const QPoint& p : cases) {
        ASSERT_FALSE(chart.Smoothed.Has(p.x(), p.y())) << p.x() << "," << p.y();
        QImage changed = chart.Picture.convertToFormat(QImage::Format_RGB32);
        changed.setPixel(p, Shifted(changed.pixel(p), 1));
        const std::string message = ComparePictures(changed, chart.Picture, chart.Smoothed);
        EXPECT_NE(message.find("1 pixels of plain drawing differ"), std::string::npos) << message;
    }
    // A faint stray pixel away from every overlay is plain drawing too.
    QImage stray = chart.Picture.convertToFormat(QImage::Format_RGB32);
    stray.setPixel(700, 20, qRgb(254, 254, 254));
    EXPECT_NE(ComparePictures(stray, chart.Picture, chart.Smoothed), "");
}

TEST(GoldenComparison, ALineMovedByTwoPixelsFails)
{
    const TDrawnChart line = Line({10.3, 20.6}, {110.7, 55.2});
    for (const QPointF& move : {QPointF(2, 0), QPointF(0, 2), QPointF(-2, 0), QPointF(0, -2)}) {
        const TDrawnChart moved = Line(QPointF(10.3, 20.6) + move, QPointF(110.7, 55.2) + move);
        EXPECT_NE(ComparePictures(moved.Picture, line.Picture, moved.Smoothed), "") << move.x() << "," << move.y();
    }
    // The same line blended a few levels apart, its faintest fringe pixels left out, passes.
    QImage other = line.Picture.copy();
    for (int y = 0; y < other.height(); ++y)
        for (int x = 0; x < other.width(); ++x) {
            const QRgb c = other.pixel(x, y);
            if (c == qRgb(255, 255, 255))
                continue;
            const bool faint = std::min({qRed(c), qGreen(c), qBlue(c)}) >= 255 - SmoothTolerance;
            other.setPixel(x, y, faint ? qRgb(255, 255, 255) : Shifted(c, 6));
        }
    ASSERT_NE(other, line.Picture);
    QImage blank(other.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(ComparePictures(other, line.Picture, DifferingPixels(other, blank).Grown(1)), "");
}

TEST(GoldenComparison, MovedMissingOrExtraLabelsFail)
{
    TGoldenRun golden;
    const TDrawnChart expected = golden.Draw();

    // The best Sharpe portfolio two pixels to the right: the end of the line, its mark and the
    // "ORP" label move.
    TGoldenRun moved;
    moved.Group.SharpeOptimumStdDev += 2 * moved.State.ChartMaxX / DesignWidth;
    const TDrawnChart movedChart = moved.Draw();
    EXPECT_NE(ComparePictures(movedChart.Picture, expected.Picture, movedChart.Smoothed), "");

    // No asset marks and numbers: missing in the drawing, or missing in the golden picture.
    TGoldenRun bare;
    bare.Params.FShowIndividualAssets = false;
    const TDrawnChart bareChart = bare.Draw();
    EXPECT_NE(ComparePictures(bareChart.Picture, expected.Picture, bareChart.Smoothed), "");
    EXPECT_NE(ComparePictures(expected.Picture, bareChart.Picture, expected.Smoothed), "");
}
