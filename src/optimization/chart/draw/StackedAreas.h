#pragma once
// Weights as stacked areas, one band per asset, and the legend of their colours: the weights of a
// portfolio over time in the backtest and the weights along the exact frontier.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

class QPainter;

namespace pelmora {

// The colour of band i of n: hues around the circle, neighbours told apart by saturation and
// value as well.
QColor StackedAreaColor(std::size_t i, std::size_t n);

// Fills the band between a bottom and a top edge over `count` positions; at(k, top) gives the
// point of position k on the top edge or on the bottom one.
void FillStackedBand(QPainter& painter, std::size_t count, const std::function<QPointF(std::size_t, bool)>& at,
                     const QColor& color);

struct TSwatch {
    QColor Color;
    QString Text;
};

// The swatches one under the other in a column `width` wide from `top`, as many as fit above
// `bottom`, texts elided in the middle; returns how many were drawn.
std::size_t DrawSwatchLegend(QPainter& painter, QPointF top, double width, double bottom,
                             const std::vector<TSwatch>& swatches);

}  // namespace pelmora
