/*
 * Checks that the floating-point helpers throw typed exceptions with fixed messages where plain
 * arithmetic would yield infinity or NaN. The cases are division by zero, 0/0 or inf/inf,
 * overflow, negative square roots, and truncation outside int32. A quiet NaN passed to division or
 * square root comes back as NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/FloatErrors.h"

using namespace pelmora;

TEST(FloatErrors, DivisionFaultsCarryTheirFixedMessages)
{
    EXPECT_EQ(FDiv(1.0, 4.0), 0.25);
    EXPECT_TRUE(std::isnan(FDiv(std::nan(""), 0.0)));  // a quiet NaN passes through
    try {
        FDiv(1.0, 0.0);
        FAIL();
    } catch (const EZeroDivide& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    try {
        FDiv(0.0, 0.0);
        FAIL();
    } catch (const EInvalidOp& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    try {
        FDiv(1e300, 1e-300);
        FAIL();
    } catch (const EOverflow& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    // Negative zero is a zero divisor too, whatever the signs.
    EXPECT_THROW(FDiv(-2.0, -0.0), EZeroDivide);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(FDiv(inf, inf), EInvalidOp);
}

TEST(FloatErrors, SquareRootTruncationAndComparison)
{
    EXPECT_EQ(FSqrt(4.0), 2.0);
    EXPECT_THROW(FSqrt(-1e-300), EInvalidOp);
    EXPECT_TRUE(std::isnan(FSqrt(std::nan(""))));
    // Truncation goes toward zero. 2147483647.5 still fits the largest int32, while 3e9 does not
    // and throws.
    EXPECT_EQ(FTrunc(-2.9), -2);
    EXPECT_EQ(FTrunc(2147483647.5), 2147483647);
    EXPECT_THROW(FTrunc(std::nan("")), EInvalidOp);
    EXPECT_THROW(FTrunc(3e9), EInvalidOp);
    // Any comparison involving NaN is rejected.
    EXPECT_THROW(CheckOrdered(1.0, std::nan("")), EInvalidOp);
    EXPECT_NO_THROW(CheckOrdered(1.0, 2.0));
    EXPECT_THROW(CheckFinite(std::numeric_limits<double>::infinity()), EOverflow);
}
