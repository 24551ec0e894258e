#pragma once
// The weight vectors of the simulated portfolios, written into state.CurrentWeights: random
// long-only portfolios, or the exhaustive walk through every portfolio whose weights are
// multiples of 1/N, one grid after the other. The asset count is the length of the arrays
// the run allocated; nothing here allocates.
#include <cstdint>

#include "optimization/core/RunState.h"

namespace pelmora {

// u^n by repeated squaring, right to left, as the random generator raises its draws.
double IntegerPower(double u, int32_t n);

// Fills CurrentWeights with u_i^n for n consecutive draws of the process-wide generator,
// normalised by f = 1/sum. Raises EZeroDivide when every term is 0.
void LoadRandomWeights1(TOptimizationRunState& state);

// The first composition of level N = ExhaustiveSteps: (N, 0, ..., 0), weights k_i / N.
void LoadExhaustiveWeights0(TOptimizationRunState& state);

// Steps to the next composition of the current level and writes its weights. False when the new
// composition is the last one of the level, (0, ..., 0, N). With a single asset the level has
// only (N), so the end is reported at once. Called again at the last composition it stays
// there and returns False.
bool LoadExhaustiveWeights1(TOptimizationRunState& state);

// The exhaustive generator's step in one loop turn: the next composition of the level; when that
// is the level's last one, (0, ..., 0, N), the first composition of the next level instead
// (ExhaustiveSteps + 1, stopping at the largest Integer).
void LoadNextExhaustiveWeights(TOptimizationRunState& state);

// The same steps on ExhaustiveCounts and ExhaustiveSteps alone, leaving CurrentWeights as they
// are, for a caller that writes only the weights it needs (each is k_i / N).
bool StepExhaustiveCounts(TOptimizationRunState& state);
void NextExhaustiveCounts(TOptimizationRunState& state);
}  // namespace pelmora
