#pragma once
// A drawing made with QPainter as an SVG document whose size is given in pixels, so that a viewer
// opens it as large as the chart is on the screen ("Save chart as…" in SVG).
#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace pelmora {

// An SVG document of `size` pixels titled `title`, with what `paint` draws.
QByteArray DrawingAsSvg(QSize size, const QString& title, const std::function<void(QPainter&)>& paint);

}  // namespace pelmora
