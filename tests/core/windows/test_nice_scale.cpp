// The price chart's value axis: round steps, and the whole range widened to them.
#include <gtest/gtest.h>

#include "windows/core/NiceScale.h"

using namespace pelmora;

TEST(NiceScale, StepsAreOneTwoOrFiveTimesAPowerOfTen)
{
    const struct {
        double Span;
        int Intervals;
        double Step;
    } cases[] = {
        {60, 6, 10},   {100, 5, 20},  {100, 6, 20}, {7.3, 6, 2}, {0.0042, 6, 0.001},
        {51.2, 6, 10}, {1e6, 6, 2e5}, {25.6, 6, 5}, {1, 6, 0.2}, {0, 6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Span);
        EXPECT_DOUBLE_EQ(NiceStep(c.Span, c.Intervals), c.Step);
    }
}

TEST(NiceScale, TheWholeRangeIsWidenedToWholeSteps)
{
    const struct {
        double Min, Max;
        double NiceMin, NiceMax, Step;
    } cases[] = {
        {21.3, 78.9, 20, 80, 10}, {20, 80, 20, 80, 10}, {99.5, 1234.5, 0, 1500, 500},
        {10, 13.2, 10, 14, 1},    {5, 5, 4, 6, 0.5},    {-3.2, 4.1, -4, 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Min);
        const TNiceScale s = NiceScale(c.Min, c.Max, 6);
        EXPECT_DOUBLE_EQ(s.Min, c.NiceMin);
        EXPECT_DOUBLE_EQ(s.Max, c.NiceMax);
        EXPECT_DOUBLE_EQ(s.Step, c.Step);
        EXPECT_LE((s.Max - s.Min) / s.Step, 6.000001);
        // The same data give the same scale every time.
        const TNiceScale again = NiceScale(c.Min, c.Max, 6);
        EXPECT_EQ(again.Min, s.Min);
        EXPECT_EQ(again.Max, s.Max);
    }
}

TEST(NiceScale, DecimalsShowEveryMultipleOfTheStep)
{
    EXPECT_EQ(StepDecimals(20), 0);
    EXPECT_EQ(StepDecimals(5), 0);
    EXPECT_EQ(StepDecimals(0.5), 1);
    EXPECT_EQ(StepDecimals(0.25), 2);
    EXPECT_EQ(StepDecimals(0.05), 2);
    EXPECT_EQ(StepDecimals(0.001), 3);
}
