/*
 * Checks the weight generators that feed the simulation: IntegerPower, LoadRandomWeights1, and the
 * exhaustive walk that LoadExhaustiveWeights0 starts and LoadExhaustiveWeights1 advances. StateFor
 * sizes CurrentWeights and ExhaustiveCounts to the asset count and sets the level, which each
 * generator reads. The random tests recompute the generator's sequence seed * 134775813 + 1
 * themselves, so they can compare draws and weights bit for bit.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "model/FloatErrors.h"
#include "model/Random.h"
#include "optimization/core/WeightGenerators.h"

using namespace pelmora;

namespace {
TOptimizationRunState StateFor(int32_t n, int32_t steps)
{
    TOptimizationRunState state;
    state.CurrentWeights.assign(std::size_t(n), 0.0);
    state.ExhaustiveCounts.assign(std::size_t(n), 0);
    state.ExhaustiveSteps = steps;
    return state;
}
}  // namespace

// IntegerPower must match binary squaring bit for bit, as u4 * (u4 * u4) for 12 shows. (2^-32)^32
// = 2^-1024 is a subnormal, while (2^-32)^40 = 2^-1280 lies below the smallest subnormal 2^-1074
// and becomes zero.
TEST(WeightGenerators, IntegerPowerSquaresFromTheRight)
{
    const double u = 0.7312345678901234;
    const double u2 = u * u;
    const double u4 = u2 * u2;
    EXPECT_EQ(IntegerPower(u, 0), 1.0);
    EXPECT_EQ(IntegerPower(u, 1), u);
    EXPECT_EQ(IntegerPower(u, 5), u * u4);
    EXPECT_EQ(IntegerPower(u, 12), u4 * (u4 * u4));
    EXPECT_EQ(IntegerPower(u, 3), u * u2);
    // Tiny values underflow as the hardware gives them, to subnormals and then zero.
    EXPECT_GT(IntegerPower(std::ldexp(1.0, -32), 32), 0.0);
    EXPECT_EQ(IntegerPower(std::ldexp(1.0, -32), 40), 0.0);
}

// Each call advances the seed exactly once per asset. For every n from 1 to 200 the weights stay
// in [0, 1] and sum to 1 within 1e-12.
TEST(WeightGenerators, RandomWeightsAreLongOnlyAndUseOneDrawPerAsset)
{
    for (int32_t n : {1, 2, 12, 200}) {
        auto state = StateFor(n, 5);
        pelmora::SetRandomSeed(20240611u);
        uint32_t expectedSeed = 20240611u;
        for (int call = 0; call < 50; ++call) {
            LoadRandomWeights1(state);
            for (int32_t i = 0; i < n; ++i)
                expectedSeed = expectedSeed * 134775813u + 1u;
            ASSERT_EQ(pelmora::RandomSeed(), expectedSeed);
            double sum = 0;
            for (double w : state.CurrentWeights) {
                ASSERT_GE(w, 0.0);
                ASSERT_LE(w, 1.0);
                sum += w;
            }
            ASSERT_NEAR(sum, 1.0, 1e-12) << n;
        }
    }
}

// Each weight is u^3 with u = seed / 2^32, multiplied by the reciprocal of the sum. The test
// multiplies by f rather than dividing each power, since only that order reproduces the results
// exactly.
TEST(WeightGenerators, RandomWeightsAreThePowersTimesOneOverTheSum)
{
    auto state = StateFor(3, 5);
    pelmora::SetRandomSeed(7u);
    std::array<double, 3> powered{};
    uint32_t seed = 7u;
    double sum = 0.0;
    for (double& p : powered) {
        seed = seed * 134775813u + 1u;
        const double u = double(seed) / 4294967296.0;
        p = u * (u * u);
        sum = sum + p;
    }
    const double f = 1.0 / sum;
    LoadRandomWeights1(state);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(state.CurrentWeights[i], powered[i] * f);
}

TEST(WeightGenerators, RandomWeightsSummingToZeroAreADivisionByZero)
{
    // The seed whose next draw is exactly 0: seed * 134775813 + 1 = 0 (mod 2^32).
    uint32_t inverse = 1;  // 134775813 * inverse = 1 (mod 2^32), by Newton's iteration
    // Since 134775813 is odd, 1 is right in the lowest bit; each Newton step doubles the correct
    // bits, so 1, 2, 4, 8, 16 becomes 32 after five steps.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 134775813u * inverse;
    // Seed = -inverse gives seed * 134775813 + 1 = -1 + 1 = 0, so the single asset's only draw is
    // 0 and its sum is 0.
    pelmora::SetRandomSeed((0u - 1u) * inverse);
    auto single = StateFor(1, 5);
    EXPECT_THROW(LoadRandomWeights1(single), EZeroDivide);
}

// The walk starts with every unit on the first asset. Each step moves one unit onward like an
// odometer, and the step that reaches (0, 0, 2) returns false.
TEST(WeightGenerators, ExhaustiveOrderForThreeAssetsAtTwoSteps)
{
    auto state = StateFor(3, 2);
    LoadExhaustiveWeights0(state);
    EXPECT_EQ(state.ExhaustiveCounts, (std::vector<int32_t>{2, 0, 0}));
    EXPECT_EQ(state.CurrentWeights, (std::vector<double>{1.0, 0.0, 0.0}));

    const std::vector<std::vector<int32_t>> expected = {{1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}};
    for (std::size_t step = 0; step < expected.size(); ++step) {
        const bool more = LoadExhaustiveWeights1(state);
        EXPECT_EQ(state.ExhaustiveCounts, expected[step]) << step;
        EXPECT_EQ(more, step + 1 < expected.size()) << step;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(state.CurrentWeights[i], expected[step][i] / 2.0);
    }
}

// A level has C(N + n - 1, n - 1) compositions of N into n non-negative parts. The start plus each
// true step must hit that count, for example 21 for 3 assets at N = 5.
TEST(WeightGenerators, ExhaustiveLevelHasBinomialManyCompositions)
{
    for (int32_t n : {2, 3, 4, 6}) {
        for (int32_t N : {5, 7}) {
            auto state = StateFor(n, N);
            LoadExhaustiveWeights0(state);
            int64_t count = 1;
            while (LoadExhaustiveWeights1(state)) {
                ++count;
                ASSERT_EQ(std::accumulate(state.ExhaustiveCounts.begin(), state.ExhaustiveCounts.end(), 0), N);
            }
            ++count;
            // C(N + n - 1, n - 1)
            int64_t binomial = 1;
            for (int32_t k = 1; k <= n - 1; ++k)
                binomial = binomial * (N + k) / k;
            EXPECT_EQ(count, binomial) << n << " assets, N = " << N;
        }
    }
}

TEST(WeightGenerators, ExhaustiveEndsStayInsideTheArray)
{
    // A single asset: the level has only (N) and its end is reported at once.
    auto single = StateFor(1, 5);
    LoadExhaustiveWeights0(single);
    EXPECT_FALSE(LoadExhaustiveWeights1(single));
    EXPECT_EQ(single.ExhaustiveCounts, (std::vector<int32_t>{5}));
    EXPECT_EQ(single.CurrentWeights, (std::vector<double>{1.0}));

    // Called again at (0, ..., 0, N) the generator stays there.
    auto two = StateFor(2, 5);
    two.ExhaustiveCounts = {0, 5};
    EXPECT_FALSE(LoadExhaustiveWeights1(two));
    EXPECT_EQ(two.ExhaustiveCounts, (std::vector<int32_t>{0, 5}));
}
