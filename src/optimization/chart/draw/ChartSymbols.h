#pragma once
// The symbols of the feasible-area chart, drawn alike on the chart and wherever they are
// explained or repeated (the legend strip below the chart, the tab "Frontier weights").
#include <QColor>
#include <QPolygonF>

class QPainter;

namespace pelmora {

// The exact long-only frontier: a hue that no palette has (they run blue - cyan - yellow - red,
// grey, and black to pure red, green or blue), far from the red of the short-sales frontier and
// brighter than the purple allocation line. The white halo keeps it apart from a dark edge of
// the density; the black outline keeps its marks apart from the line and a light density.
inline const QColor ExactFrontierColor(0xFF, 0x00, 0xFF);
inline const QColor ExactFrontierHalo(0xFF, 0xFF, 0xFF, 230);
inline const QColor ExactMarkOutline(0, 0, 0);
inline constexpr double ExactFrontierWidth = 2.5;
inline constexpr double ExactFrontierHaloWidth = 5.5;

// The capital allocation line, its two marks and "Rf"; and the asset marks.
inline const QColor AllocationLineColor(0x80, 0, 0x80, 150);
inline const QColor AllocationMarkOutline(0x80, 0, 0x80, 255);
inline const QColor AssetMarkFill(0xFF, 0, 0, 200);

// A diamond (a square on its corner) around (x, y), `radius` from the centre to each corner.
QPolygonF Diamond(double x, double y, double radius);
// A five-pointed star around (x, y) with one point straight up.
QPolygonF Star(double x, double y, double outer, double inner);
// The exact minimum-variance portfolio's diamond and the exact maximum-Sharpe portfolio's star,
// at their size on the chart.
QPolygonF MinimumVarianceDiamond(double x, double y);
QPolygonF MaximumSharpeStar(double x, double y);
// A mark of the exact frontier: a white halo, then the shape in the frontier colour outlined
// in black.
void ExactMark(QPainter& painter, const QPolygonF& shape);

}  // namespace pelmora
