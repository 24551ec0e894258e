// The chart as an SVG drawing holds the very picture, pixel for pixel.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QRegularExpression>

#include "optimization/chart/draw/PictureSvg.h"

using namespace pelmora;

TEST(PictureSvg, HoldsThePicturePixelForPixelAtItsSize)
{
    QImage picture(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 30, y * 50, (x * y) % 256));
    const QByteArray svg = PictureAsSvg(picture, QStringLiteral("Risk & return <1>"));

    EXPECT_TRUE(svg.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    EXPECT_TRUE(svg.contains(" width=\"7\" height=\"5\" viewBox=\"0 0 7 5\""));
    EXPECT_TRUE(svg.contains("<title>Risk &amp; return &lt;1&gt;</title>"));
    const QRegularExpression data(QStringLiteral("xlink:href=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
    const QRegularExpressionMatch match = data.match(QString::fromLatin1(svg));
    ASSERT_TRUE(match.hasMatch());
    const QImage back = QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
}
