#pragma once
// The feasible-area chart as an SVG drawing. The chart is a raster (one density cell a pixel,
// the marks drawn on it), so the drawing holds that very picture, pixel for pixel, as a PNG in an
// image the picture's size: the window's "Save chart as…" and pelmora-cli's --svg give the same
// picture as the copy to the clipboard and the PNG, and any SVG viewer shows it.
#include <QByteArray>
#include <QString>

class QImage;

namespace pelmora {

// An SVG 1.1 document of the picture's size in pixels, titled `title`.
QByteArray PictureAsSvg(const QImage& picture, const QString& title);

}  // namespace pelmora
