#include "optimization/core/ExhaustiveWalk.h"

#include <algorithm>
#include <limits>

#include "optimization/core/WeightGenerators.h"

namespace pelmora {

namespace {
constexpr uint64_t Saturated = std::numeric_limits<uint64_t>::max();

// C(m, k), or Saturated when it exceeds 2^63.
uint64_t Binomial(uint64_t m, uint64_t k)
{
    if (k > m)
        return 0;
    k = std::min(k, m - k);
    unsigned __int128 c = 1;
    // C(m - k + i, i) grows with i, so once past the limit it stays there.
    for (uint64_t i = 1; i <= k; ++i) {
        c = c * (m - k + i) / i;
        if (c > (unsigned __int128)(uint64_t(1) << 63))
            return Saturated;
    }
    return uint64_t(c);
}

// Compositions of `total` into `parts` parts.
uint64_t Compositions(uint64_t total, uint64_t parts) { return Binomial(total + parts - 1, parts - 1); }
}  // namespace

uint64_t ExhaustiveLevelSize(int32_t n, int32_t level)
{
    if (n < 1 || level < 0)
        return 0;
    return Compositions(uint64_t(level), uint64_t(n));
}

void ExhaustiveComposition(int32_t n, int32_t level, uint64_t rank, int32_t* counts)
{
    // A level is ordered by k_{n-1} first, then k_{n-2}, ... k_1, each ascending; k_0 takes the
    // rest. Count off the compositions that come before, from the last position to the second.
    int64_t rest = level;
    for (int32_t p = n - 1; p >= 1; --p) {
        int64_t v = 0;
        while (v < rest) {
            const uint64_t before = Compositions(uint64_t(rest - v), uint64_t(p));
            if (rank < before)
                break;
            rank -= before;
            ++v;
        }
        counts[p] = int32_t(v);
        rest -= v;
    }
    if (n >= 1)
        counts[0] = int32_t(rest);
}

void LoadExhaustiveWeightsAt(TOptimizationRunState& state, TExhaustivePosition position)
{
    const int32_t n = int32_t(state.ExhaustiveCounts.size());
    state.ExhaustiveSteps = position.Level;
    if (position.Rank == 0) {
        LoadExhaustiveWeights0(state);
        return;
    }
    // The generator's own step from the composition before writes the weights as it does.
    ExhaustiveComposition(n, position.Level, position.Rank - 1, state.ExhaustiveCounts.data());
    LoadExhaustiveWeights1(state);
}

namespace {
uint64_t LastEvaluatedRank(int32_t n, int32_t level)
{
    const uint64_t size = ExhaustiveLevelSize(n, level);
    return size == Saturated ? Saturated : size - 2;
}
}  // namespace

TExhaustiveWalk::TExhaustiveWalk(int32_t n, TExhaustivePosition start)
    : FCount(n), FPosition(start), FLastRank(LastEvaluatedRank(n, start.Level))
{}

void TExhaustiveWalk::NextLevel()
{
    ++FPosition.Level;
    FPosition.Rank = 0;
    FLastRank = LastEvaluatedRank(FCount, FPosition.Level);
}

void TExhaustiveWalk::Advance(uint64_t turns)
{
    while (turns > 0) {
        const uint64_t left = FLastRank - FPosition.Rank;  // turns left in this level
        if (turns <= left) {
            FPosition.Rank += turns;
            return;
        }
        turns -= left + 1;
        NextLevel();
    }
}

}  // namespace pelmora
