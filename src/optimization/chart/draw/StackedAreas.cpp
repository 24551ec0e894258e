/*
 * Colours for stacked bands, the filling of one band from a caller's point function, and a legend
 * of colour swatches, each drawn directly with a QPainter.
 */
#include "optimization/chart/draw/StackedAreas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

namespace pelmora {

QColor StackedAreaColor(std::size_t i, std::size_t n)
{
    // Hue i*360/n plus 17 on odd bands, with saturation and value cycling with i; for i = 1 and n
    // = 4 this gives hue 107, saturation 185 and value 210.
    return QColor::fromHsv(int((i * 360) / std::max<std::size_t>(n, 1) + (i % 2) * 17) % 360, 150 + int(i % 3) * 35,
                           235 - int(i % 4) * 25);
}

void FillStackedBand(QPainter& painter, std::size_t count, const std::function<QPointF(std::size_t, bool)>& at,
                     const QColor& color)
{
    QPolygonF polygon;
    for (std::size_t k = 0; k < count; ++k)
        polygon << at(k, true);
    // The bottom edge runs backwards so that the outline goes round the band once.
    for (std::size_t k = count; k-- > 0;)
        polygon << at(k, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(polygon);
}

std::size_t DrawSwatchLegend(QPainter& painter, QPointF top, double width, double bottom,
                             const std::vector<TSwatch>& swatches)
{
    const QFontMetrics metrics(painter.font());
    double y = top.y();
    std::size_t drawn = 0;
    for (const TSwatch& swatch : swatches) {
        // A swatch is drawn only if its whole line fits, so the drawn ones are always the first of
        // the list.
        if (y + metrics.height() > bottom)
            break;
        painter.fillRect(QRectF(top.x(), y + 2, 12, metrics.height() - 4), swatch.Color);
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(QPointF(top.x() + 18, y + metrics.ascent()),
                         metrics.elidedText(swatch.Text, Qt::ElideMiddle, int(width) - 20));
        y += metrics.height() + 2;
        ++drawn;
    }
    return drawn;
}

}  // namespace pelmora
