#include "optimization/chart/draw/PictureSvg.h"

#include <QBuffer>
#include <QImage>

namespace pelmora {

QByteArray PictureAsSvg(const QImage& picture, const QString& title)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QByteArray width = QByteArray::number(picture.width());
    const QByteArray height = QByteArray::number(picture.height());
    QByteArray svg;
    svg.reserve(png.size() * 4 / 3 + 512);
    svg +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\""
        " width=\"" +
        width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + ' ' + height + "\">\n";
    svg += "<title>" + title.toHtmlEscaped().toUtf8() + "</title>\n";
    // Scaled by a viewer, the cells stay sharp squares as in the window.
    svg += "<image x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height +
           "\" image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\" preserveAspectRatio=\"none\""
           " xlink:href=\"data:image/png;base64,";
    svg += png.toBase64();
    svg += "\"/>\n</svg>\n";
    return svg;
}

}  // namespace pelmora
