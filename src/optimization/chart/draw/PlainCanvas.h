#pragma once
// Plain raster drawing on a QImage, without antialiasing and on whole pixels: the operations the
// chart's empty frame, density and frontier dots are drawn with. Pixels outside the raster are
// dropped. Text is smoothed as its font asks.
//
// Given a painter on a vector drawing of the raster, each operation draws its like there too:
// the same shape at the same place, as a line, a rectangle, a circle or text.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace pelmora {

class TPlainCanvas {
public:
    explicit TPlainCanvas(QImage& image, QPainter* vectors = nullptr) : FImage(image), FVectors(vectors) {}

    void SetPixel(int x, int y, QRgb color);
    // Fills the pixels left <= x < right, top <= y < bottom.
    void FillRect(int left, int top, int right, int bottom, QRgb color);
    // A one-pixel border along the inside of the rectangle (right and bottom exclusive).
    void FrameRect(int left, int top, int right, int bottom, QRgb color);
    // A dotted line one pixel wide from (x0, y0) towards (x1, y1), the end point excluded. Along
    // the line the pixels are on and off in turn, starting with the first one on; the pixels in
    // between are left as they are (nothing fills the gaps).
    void DottedLine(int x0, int y0, int x1, int y1, QRgb color);
    // A circle in the box left <= x < right, top <= y < bottom (a square), outlined by a pen of
    // the given width centred on its edge and filled inside the outline. Pixel centres decide:
    // the edge passes through the centres of the box's outer pixels, a pixel is the pen's when its
    // centre lies within half the pen width of the edge, and the brush's when it lies further in.
    void Circle(int left, int top, int right, int bottom, int penWidth, QRgb pen, QRgb brush);

    // Text width and height in a font: the advance of the text and the font's line height.
    QSize TextExtent(const QString& text, const QFont& font) const;
    // Text with its top-left corner at (x, y), on an opaque box of its extent in the brush colour.
    void TextOutOpaque(int x, int y, const QString& text, const QFont& font, QRgb color, QRgb brush);

private:
    QImage& FImage;
    QPainter* FVectors;
};

}  // namespace pelmora
