/*
 * Builds the polygons for the exact frontier's marks and paints each mark with a white halo and a
 * black outline.
 */
#include "optimization/chart/draw/ChartSymbols.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace pelmora {

QPolygonF Diamond(double x, double y, double radius)
{
    return QPolygonF({QPointF(x, y - radius), QPointF(x + radius, y), QPointF(x, y + radius), QPointF(x - radius, y)});
}

QPolygonF Star(double x, double y, double outer, double inner)
{
    QPolygonF star;
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 ? inner : outer;
        // Ten corners, alternating outer and inner, 36 degrees apart. Using sin for x and -cos for
        // y puts k = 0 straight up, since y grows downwards.
        const double angle = std::numbers::pi * k / 5;
        star << QPointF(x + r * std::sin(angle), y - r * std::cos(angle));
    }
    return star;
}

QPolygonF MinimumVarianceDiamond(double x, double y) { return Diamond(x, y, 6.0); }

QPolygonF MaximumSharpeStar(double x, double y) { return Star(x, y, 8.5, 3.6); }

void ExactMark(QPainter& painter, const QPolygonF& shape)
{
    painter.setBrush(Qt::NoBrush);
    // The halo is drawn unfilled first, so 2 pixels of white surround the mark once the filled
    // shape is painted over it.
    painter.setPen(QPen(ExactFrontierHalo, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolygon(shape);
    painter.setBrush(ExactFrontierColor);
    painter.setPen(QPen(ExactMarkOutline, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolygon(shape);
}

}  // namespace pelmora
