#include "optimization/chart/core/Palette.h"

#include <cmath>

namespace pelmora {

namespace {

TRGBColor Rgb(int32_t r, int32_t g, int32_t b) { return {uint8_t(r), uint8_t(g), uint8_t(b)}; }

TRGBColor ColdToHot(double value)
{
    const int32_t e = value == 1.0 ? 64 : int32_t(64 * value + 1);
    if (e <= 8)
        return Rgb(0, 0, 16 * e + 127);
    if (e <= 24)
        return Rgb(0, 16 * (e - 8) - 1, 255);
    if (e <= 40)
        return Rgb(16 * (e - 24) - 1, 255, 255 - 16 * (e - 25));
    if (e <= 56)
        return Rgb(255, 255 - 16 * (e - 41), 0);
    return Rgb(255 - 16 * (e - 57), 0, 0);
}

}  // namespace

TRGBColor PaletteColor(int32_t palette, double value)
{
    if (!(value >= 0.0))  // also NaN
        value = 0.0;
    else if (value > 1.0)
        value = 1.0;

    const int32_t v = int32_t(255 * value);
    switch (palette) {
    case 2:
        return Rgb(v, v, v);
    case 3:
        return Rgb(v, 0, 0);
    case 4:
        return Rgb(0, v, 0);
    case 5:
        return Rgb(0, 0, v);
    default:
        return ColdToHot(value);
    }
}

}  // namespace pelmora
