#pragma once
// A raster picture as an SVG drawing: the picture itself, pixel for pixel, as a PNG in an image
// of the picture's size. The chart keeps a drawing of its own (TChartRenderer::PictureSvg); this
// serves a picture that has none.
#include <QByteArray>
#include <QString>

class QImage;

namespace pelmora {

// An SVG 1.1 document of the picture's size in pixels, titled `title`.
QByteArray PictureAsSvg(const QImage& picture, const QString& title);

}  // namespace pelmora
