#pragma once
// Library-wide set-up of the chart drawing: the fonts it ships.
//
// The program asks for "Arial Narrow" (axis labels), "Arial" (asset numbers, "Rf", "ORP") and
// "Tahoma" (its windows). The library carries stand-ins for them, compiled in as resources:
// Liberation Sans Narrow, Liberation Sans (same widths as the first two) and DejaVu Sans
// Condensed, whose texts are within a pixel or two as wide as Tahoma's at 8 points and whose
// bold face is plainly bold at that size (the left stem of a bold "H" 1.9 pixels wide against
// 1.0 for the regular one), so that the chart looks the same whatever fonts the machine has.
#include <QString>

namespace pelmora {

// Loads the bundled fonts into the application's font database once and maps the three family
// names above onto them where the machine lacks them. Needs a QGuiApplication; call it on the
// user-interface thread after creating the application (further calls do nothing). The chart
// drawing calls it itself before it first draws text.
void EnsureChartFonts();

// The family the chart actually draws with for a family the program asks for: the bundled
// stand-in for "Arial Narrow", "Arial" and "Tahoma", whatever the machine has installed, so the
// chart does not change from machine to machine; any other name unchanged.
QString ChartFontFamily(const QString& requested);

}  // namespace pelmora
