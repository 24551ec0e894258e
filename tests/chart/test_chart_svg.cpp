// The chart saved as SVG is a drawing of what the picture shows: its grid, frame, labels, marks,
// lines and frontiers as vector elements at the picture's pixel size, and only the density cells
// as an image.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>

#include "ChartTestData.h"
#include "optimization/chart/core/AxisLabels.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/chart/draw/ChartRenderer.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

struct TSvgLook {
    QString Width, Height, ViewBox;
    std::map<QString, int> Elements;  // count by element name
    QStringList Texts;
    QStringList Images;  // the base64 data of each image
    int Dashed = 0;      // elements drawn with dashes
};

TSvgLook Read(const QByteArray& svg)
{
    TSvgLook look;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        const QXmlStreamAttributes a = xml.attributes();
        ++look.Elements[name];
        if (a.hasAttribute(QStringLiteral("stroke-dasharray")))
            ++look.Dashed;
        if (name == QStringLiteral("svg")) {
            look.Width = a.value(QStringLiteral("width")).toString();
            look.Height = a.value(QStringLiteral("height")).toString();
            look.ViewBox = a.value(QStringLiteral("viewBox")).toString();
        } else if (name == QStringLiteral("text")) {
            look.Texts << xml.readElementText();
        } else if (name == QStringLiteral("image")) {
            look.Images << a.value(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href"))
                               .toString()
                               .section(u',', 1);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return look;
}

}  // namespace

TEST(ChartSvg, TheFinalPictureIsDrawnAsVectorsOverTheDensityImage)
{
    TAssetGroup group;
    MakeFourAssets(group);
    TParameters params;
    TOptimizationRunState state;
    FillRun(state, group, params, DesignWidth, DesignHeight, 20000);
    TChartRenderer renderer;
    const QSize size(DesignWidth, DesignHeight);
    renderer.CopyDensityMatrixToImage(state, group, params, size);
    renderer.DrawFrontier(state, group);
    const TExactFrontier exact = ExactFrontier(group, params);
    ASSERT_TRUE(exact.Ok()) << exact.Error;
    renderer.DrawExactFrontier(state, exact);
    ASSERT_FALSE(renderer.Picture.isNull());

    const TSvgLook look = Read(renderer.PictureSvg(QStringLiteral("Feasible portfolios")));
    // The window's size in pixels.
    EXPECT_EQ(look.Width, QStringLiteral("754"));
    EXPECT_EQ(look.Height, QStringLiteral("406"));
    EXPECT_EQ(look.ViewBox, QStringLiteral("0 0 754 406"));

    // Every label of both axes, the assets' numbers and the line's two labels, as text.
    QStringList expected;
    for (int i = 1; i <= ChartGridLineCount; ++i)
        expected << QString::fromStdString(RiskLabelText(i, state.ChartMaxX, params))
                 << QString::fromStdString(ReturnLabelText(i, state.ChartMinY, state.ChartMaxY, params));
    for (int i = 1; i <= group.FCount; ++i)
        expected << QString::number(i);
    expected << QStringLiteral("Rf") << QStringLiteral("ORP") << QStringLiteral("ORP");
    for (const QString& text : expected)
        EXPECT_TRUE(look.Texts.contains(text)) << text.toStdString();
    EXPECT_EQ(look.Texts.size(), expected.size());
    // The twenty dotted grid lines.
    EXPECT_EQ(look.Dashed, 2 * ChartGridLineCount);
    // One dot per pixel column of the short-sales frontier, and the rest: all shapes, no pixels.
    EXPECT_GT(look.Elements.at(QStringLiteral("path")), DesignWidth / 2);

    // One image: the density cells alone, clear where nothing was counted.
    ASSERT_EQ(look.Images.size(), 1);
    const QImage cells = QImage::fromData(QByteArray::fromBase64(look.Images.front().toLatin1()), "PNG");
    ASSERT_EQ(cells.size(), size);
    int counted = 0, clear = 0;
    for (int row = 0; row <= state.ChartMaxRow; ++row)
        for (int column = 0; column <= state.ChartMaxColumn; ++column) {
            const QRgb pixel = cells.pixel(column, row);
            if (state.DensityMatrix[row][column] > 0) {
                ++counted;
                EXPECT_EQ(qAlpha(pixel), 255);
                EXPECT_EQ(pixel | 0xFF000000, renderer.ChartBitmap.pixel(column, row) | 0xFF000000);
            } else {
                ++clear;
                EXPECT_EQ(qAlpha(pixel), 0);
            }
        }
    EXPECT_GT(counted, 100);
    EXPECT_GT(clear, counted);
}

TEST(ChartSvg, TheDrawingFollowsThePictureShown)
{
    TAssetGroup group;
    MakeFourAssets(group);
    TParameters params;
    TOptimizationRunState state;
    LoadImageBasicParameters_Markowitz(state, group, 300, 200);
    TChartRenderer renderer;
    renderer.ClearImageAndDrawBasicFeatures(state, params, QSize(300, 200));
    EXPECT_TRUE(renderer.PictureSvg(QStringLiteral("t")).isNull());  // nothing shown yet

    renderer.ShowChartBitmap();
    const TSvgLook empty = Read(renderer.PictureSvg(QStringLiteral("t")));
    EXPECT_EQ(empty.Width, QStringLiteral("300"));
    EXPECT_EQ(empty.Texts.size(), 2 * ChartGridLineCount);
    EXPECT_TRUE(empty.Images.isEmpty());

    // Marks drawn over the picture are in its drawing, not in the raster's.
    renderer.DrawIndividualAssetMarks(state, group);
    EXPECT_EQ(Read(renderer.PictureSvg(QStringLiteral("t"))).Texts.size(), 2 * ChartGridLineCount + group.FCount);
    renderer.ShowChartBitmap();
    EXPECT_EQ(Read(renderer.PictureSvg(QStringLiteral("t"))).Texts.size(), 2 * ChartGridLineCount);

    // A picture kept and shown again brings its drawing along.
    renderer.DrawIndividualAssetMarks(state, group);
    const TChartRenderer::TShownPicture kept = renderer.ShownPicture();
    renderer.ClearPicture();
    EXPECT_TRUE(renderer.PictureSvg(QStringLiteral("t")).isNull());
    renderer.Show(kept);
    EXPECT_EQ(Read(renderer.PictureSvg(QStringLiteral("t"))).Texts.size(), 2 * ChartGridLineCount + group.FCount);
}
