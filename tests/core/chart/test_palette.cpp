#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "optimization/chart/core/Palette.h"

using namespace pelmora;

namespace {

struct TPaletteCase {
    int32_t Palette;
    double Value;
    TRGBColor Expected;
};

}  // namespace

// Failure messages show colours as (R, G, B); found by argument lookup, so it lives beside the type.
void PrintTo(const TRGBColor& c, std::ostream* os)
{
    *os << "(" << int(c.R) << ", " << int(c.G) << ", " << int(c.B) << ")";
}

TEST(PaletteColor, GivesTheColourOfEachRampAtItsLevels)
{
    // A cell of 25 portfolios between DensityMin 1 and DensityMax 100 on the square-root scale.
    const double t = (std::sqrt(25.0) - std::sqrt(1.0)) / (std::sqrt(100.0) - std::sqrt(1.0));
    ASSERT_EQ(t, 4.0 / 9.0);

    const TPaletteCase cases[] = {
        {1, t, {79, 255, 191}},  // level 29
        {2, t, {113, 113, 113}},    {3, t, {113, 0, 0}},   {4, t, {0, 113, 0}},
        {5, t, {0, 0, 113}},        {1, 0.0, {0, 0, 143}},  // level 1
        {1, 1.0, {143, 0, 0}},                              // level 64
        {1, 0.125, {0, 15, 255}},                           // level 9
        {1, 0.12, {0, 0, 255}},                             // level 8, the last of dark blue
        {1, 0.375, {15, 255, 255}},                         // level 25, cyan
        {1, 0.625, {255, 255, 0}},                          // level 41, yellow
        {1, 0.86, {255, 15, 0}},                            // level 56
        {1, 0.875, {255, 0, 0}},                            // level 57, red
        {1, 0.99, {143, 0, 0}},                             // Trunc(64 * 0.99 + 1) = 64
        {2, 1.0, {255, 255, 255}},  {2, 0.0, {0, 0, 0}},
    };
    for (const TPaletteCase& c : cases)
        EXPECT_EQ(PaletteColor(c.Palette, c.Value), c.Expected) << "palette " << c.Palette << " value " << c.Value;
}

TEST(PaletteColor, ClampsValuesOutsideTheUnitRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int32_t palette = 1; palette <= 5; ++palette) {
        EXPECT_EQ(PaletteColor(palette, nan), PaletteColor(palette, 0.0)) << palette;
        EXPECT_EQ(PaletteColor(palette, -0.5), PaletteColor(palette, 0.0)) << palette;
        EXPECT_EQ(PaletteColor(palette, -inf), PaletteColor(palette, 0.0)) << palette;
        EXPECT_EQ(PaletteColor(palette, 1.7), PaletteColor(palette, 1.0)) << palette;
        EXPECT_EQ(PaletteColor(palette, inf), PaletteColor(palette, 1.0)) << palette;
    }
}

TEST(PaletteColor, UnknownPaletteNumbersDrawWithTheDefaultPalette)
{
    for (int32_t palette : {0, -1, 6, 1000})
        for (double v : {0.0, 0.3, 4.0 / 9.0, 1.0})
            EXPECT_EQ(PaletteColor(palette, v), PaletteColor(1, v)) << palette << " " << v;
}

TEST(PaletteColor, ColdToHotRampHasNoJumpsBetweenNeighbouringLevels)
{
    // From one of the 64 levels to the next no channel moves by more than 16.
    TRGBColor previous = PaletteColor(1, 0.0);
    for (int level = 2; level <= 64; ++level) {
        const TRGBColor c = PaletteColor(1, (level - 1) / 64.0);
        EXPECT_LE(std::abs(int(c.R) - int(previous.R)), 16) << "level " << level;
        EXPECT_LE(std::abs(int(c.G) - int(previous.G)), 16) << "level " << level;
        EXPECT_LE(std::abs(int(c.B) - int(previous.B)), 16) << "level " << level;
        previous = c;
    }
}
