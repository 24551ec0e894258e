/*
 * Wraps the whole raster as one image element in a fresh vector drawing, and returns that
 * drawing's SVG at the picture's size.
 */
#include "optimization/chart/draw/PictureSvg.h"

#include <QImage>

#include "optimization/chart/draw/VectorDrawing.h"

namespace pelmora {

QByteArray PictureAsSvg(const QImage& picture, const QString& title)
{
    TVectorDrawing drawing;
    drawing.AddImage(QRectF(0, 0, picture.width(), picture.height()), picture);
    return drawing.Svg(picture.size(), title);
}

}  // namespace pelmora
