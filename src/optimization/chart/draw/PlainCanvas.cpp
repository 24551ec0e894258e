/*
 * Draws pixel-exact shapes and text on a QImage and, when FVectors is set, repeats each call on
 * that painter so a vector drawing matches the raster. Raster writes are clipped to the image,
 * while vector lines are shifted by half a pixel to run through pixel centres.
 */
#include "optimization/chart/draw/PlainCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace pelmora {

void TPlainCanvas::SetPixel(int x, int y, QRgb color)
{
    // Out-of-range points are dropped silently, so shapes may extend past the image's edges.
    if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height())
        return;
    reinterpret_cast<QRgb*>(FImage.scanLine(y))[x] = color;
}

namespace {
// A pen one pixel wide for the vector drawing, its ends cut square at the end points.
QPen HairPen(QRgb color)
{
    QPen pen{QColor(color), 1.0};
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
}  // namespace

void TPlainCanvas::FillRect(int left, int top, int right, int bottom, QRgb color)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    // If right ends up left of left after clamping, the std::max below makes each row's fill empty
    // instead of running backwards.
    right = std::min(right, FImage.width());
    bottom = std::min(bottom, FImage.height());
    if (FVectors && right > left && bottom > top)
        FVectors->fillRect(QRectF(left, top, right - left, bottom - top), QColor(color));
    for (int y = top; y < bottom; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
        std::fill(line + left, line + std::max(left, right), color);
    }
}

void TPlainCanvas::FrameRect(int left, int top, int right, int bottom, QRgb color)
{
    if (right <= left || bottom <= top)
        return;
    if (FVectors) {
        // The line runs through the centres of the border's pixels.
        FVectors->setPen(HairPen(color));
        FVectors->setBrush(Qt::NoBrush);
        FVectors->drawRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    }
    // The vector frame is already one rectangle, so the four edge fills run with FVectors cleared
    // and do not also add four filled strips.
    QPainter* vectors = std::exchange(FVectors, nullptr);
    FillRect(left, top, right, top + 1, color);
    FillRect(left, bottom - 1, right, bottom, color);
    FillRect(left, top, left + 1, bottom, color);
    FillRect(right - 1, top, right, bottom, color);
    FVectors = vectors;
}

void TPlainCanvas::DottedLine(int x0, int y0, int x1, int y1, QRgb color)
{
    if (FVectors && (x0 != x1 || y0 != y1)) {
        // Dashes one pixel long with gaps of one, from the start pixel's near edge to the end
        // pixel's (the end excluded), through the centres of the pixels.
        const QPointF from(x0 + 0.5, y0 + 0.5), to(x1 + 0.5, y1 + 0.5);
        const QPointF d = to - from;
        // Half a pixel along the longer axis. A line from (0, 5) to (10, 5) gives from = (0.5,
        // 5.5), d = (10, 0) and half = (0.5, 0), so the dashes run from x = 0 to x = 10.
        const QPointF half = d / (2 * std::max(std::abs(d.x()), std::abs(d.y())));
        QPen pen = HairPen(color);
        pen.setDashPattern({1.0, 1.0});
        FVectors->setPen(pen);
        FVectors->setBrush(Qt::NoBrush);
        FVectors->drawLine(QLineF(from - half, to - half));
    }
    // Bresenham's walk from the start to the pixel before the end.
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // Every other pixel is set: from (0, 5) to (10, 5) it sets x = 0, 2, 4, 6 and 8, and never the
    // end pixel.
    bool on = true;
    int x = x0;
    int y = y0;
    while (x != x1 || y != y1) {
        if (on)
            SetPixel(x, y, color);
        on = !on;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void TPlainCanvas::Circle(int left, int top, int right, int bottom, int penWidth, QRgb pen, QRgb brush)
{
    // For a 4 x 4 box from 8 to 12, cx is 9.5 and the radius is 1.5. The pen ring |d - 1.5| <= 1.5
    // then takes every pixel within 3 of the centre.
    const double cx = (left + right - 1) / 2.0;
    const double cy = (top + bottom - 1) / 2.0;
    const double radius = (std::min(right - left, bottom - top) - 1) / 2.0;
    if (radius < 0)
        return;
    if (FVectors) {
        FVectors->setPen(QPen(QColor(pen), penWidth));
        FVectors->setBrush(QColor(brush));
        // The vector centre leaves out the -1, because in vector coordinates pixel centres sit at
        // half-integers.
        FVectors->drawEllipse(QPointF((left + right) / 2.0, (top + bottom) / 2.0), radius, radius);
    }
    const double half = penWidth / 2.0;
    // The scan covers the box grown by reach on every side, so the outer half of a wide pen is
    // reached.
    const int reach = penWidth / 2 + 1;
    for (int y = top - reach; y < bottom + reach; ++y)
        for (int x = left - reach; x < right + reach; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (std::abs(d - radius) <= half)
                SetPixel(x, y, pen);
            else if (d < radius)
                SetPixel(x, y, brush);
        }
}

QSize TPlainCanvas::TextExtent(const QString& text, const QFont& font) const
{
    const QFontMetrics fm(font, &FImage);
    return {fm.horizontalAdvance(text), fm.height()};
}

void TPlainCanvas::TextOutOpaque(int x, int y, const QString& text, const QFont& font, QRgb color, QRgb brush)
{
    const QFontMetrics fm(font, &FImage);
    if (FVectors) {
        FVectors->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), QColor(brush));
        FVectors->setFont(font);
        FVectors->setPen(QColor(color));
        FVectors->drawText(QPoint(x, y + fm.ascent()), text);
    }
    QPainter painter(&FImage);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, font.styleStrategy() != QFont::NoAntialias);
    // The box is the text's advance by the font's height, filled first so the text reads over
    // whatever lay beneath.
    painter.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), QColor(brush));
    painter.setFont(font);
    painter.setPen(QColor(color));
    painter.drawText(QPoint(x, y + fm.ascent()), text);
}

}  // namespace pelmora
