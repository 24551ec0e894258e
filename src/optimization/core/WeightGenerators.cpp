/*
 * Fills the run state's weight vector with one of two kinds of portfolio. The random kind raises
 * each draw to the asset count, then scales the weights to sum to 1. The exhaustive kind
 * enumerates integer compositions k of N = ExhaustiveSteps and writes k_i / N as the weights.
 * StepExhaustiveCounts advances k within a level, and NextExhaustiveCounts starts level N + 1 once
 * the last composition is reached.
 */
#include "optimization/core/WeightGenerators.h"

#include <cstddef>
#include <limits>

#include "model/FloatErrors.h"
#include "model/Random.h"

namespace pelmora {

// The bits of n are consumed low to high. For example, u = 0.5, n = 3 gives result 0.5, then base
// 0.25, then result 0.125. Any n <= 0 returns 1.
double IntegerPower(double u, int32_t n)
{
    double result = 1.0;
    double base = u;
    int32_t e = n;
    while (e > 0) {
        while ((e & 1) == 0) {
            e /= 2;
            base = base * base;
        }
        e -= 1;
        result = result * base;
    }
    return result;
}

void LoadRandomWeights1(TOptimizationRunState& state)
{
    double* w = state.CurrentWeights.data();
    const int32_t n = int32_t(state.CurrentWeights.size());
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        w[i] = IntegerPower(RandomValue(), n);
        sum = sum + w[i];
    }
    const double f = FDiv(1.0, sum);
    for (int32_t i = 0; i < n; ++i)
        w[i] = w[i] * f;
}

namespace {
void WriteExhaustiveWeights(TOptimizationRunState& state)
{
    const double N = state.ExhaustiveSteps;
    const int32_t* k = state.ExhaustiveCounts.data();
    double* w = state.CurrentWeights.data();
    const std::size_t n = state.ExhaustiveCounts.size();
    for (std::size_t i = 0; i < n; ++i)
        w[i] = double(k[i]) / N;
}
}  // namespace

namespace {
void FirstExhaustiveCounts(TOptimizationRunState& state)
{
    auto& k = state.ExhaustiveCounts;
    k[0] = state.ExhaustiveSteps;
    for (std::size_t i = 1; i < k.size(); ++i)
        k[i] = 0;
}
}  // namespace

void LoadExhaustiveWeights0(TOptimizationRunState& state)
{
    if (state.ExhaustiveCounts.empty())
        return;
    FirstExhaustiveCounts(state);
    WriteExhaustiveWeights(state);
}

bool StepExhaustiveCounts(TOptimizationRunState& state)
{
    auto& k = state.ExhaustiveCounts;
    const std::size_t n = k.size();
    if (n == 0)
        return false;
    if (n >= 2) {
        // With N = 2 and n = 3, the steps go (2,0,0), (1,1,0), (0,2,0), (1,0,1), (0,1,1), (0,0,2).
        // Moving one unit from k[0] to k[1] covers every step until k[0] is empty.
        if (k[0] > 0) {
            k[0] -= 1;
            k[1] += 1;
        } else {
            std::size_t i = 1;
            while (i < n && k[i] == 0)
                ++i;
            // At the last composition there is no next one inside this level: stay there.
            if (i + 1 < n) {
                k[i + 1] += 1;
                // One unit of the first nonzero count k[i] moves up to k[i+1], and the rest of
                // k[i] goes back to k[0].
                k[0] = k[i] - 1;
                for (std::size_t j = 1; j <= i; ++j)
                    k[j] = 0;
            }
        }
    }
    // With a single asset, k[0] already equals N, so this reports the end at once.
    return k[n - 1] != state.ExhaustiveSteps;
}

bool LoadExhaustiveWeights1(TOptimizationRunState& state)
{
    if (state.ExhaustiveCounts.empty())
        return false;
    const bool more = StepExhaustiveCounts(state);
    WriteExhaustiveWeights(state);
    return more;
}

void NextExhaustiveCounts(TOptimizationRunState& state)
{
    if (!StepExhaustiveCounts(state)) {
        // Stops at the largest int32_t, so the level never overflows.
        if (state.ExhaustiveSteps < std::numeric_limits<int32_t>::max())
            state.ExhaustiveSteps += 1;
        if (!state.ExhaustiveCounts.empty())
            FirstExhaustiveCounts(state);
    }
}

void LoadNextExhaustiveWeights(TOptimizationRunState& state)
{
    NextExhaustiveCounts(state);
    WriteExhaustiveWeights(state);
}
}  // namespace pelmora
