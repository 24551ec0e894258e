#pragma once
// The simulation run as the window and pelmora-cli run it: the sequential loop's results bit for
// bit (optima and their weights, density counts, DensityMin / DensityMax, PortfoliosAnalyzed,
// ExhaustiveSteps, the random generator's state, and the same error at the same turn), several
// times faster.
//
// Worker threads, one per processor core, evaluate blocks of turns: the weights (random draws
// taken straight from their place in the generator's sequence, or exhaustive compositions found
// by their rank), return, standard deviation, Sharpe ratio and pixel, many portfolios at once in
// vector registers. The calling thread applies the blocks in turn order exactly as the loop does
// (optima, density counts, the refinement every 200 turns, the host's AfterTurn), refreshes the
// window every 500 ms, and hands any turn that is not plain finite arithmetic to the sequential
// loop, which then raises its error with the same state.
#include <cstdint>
#include <optional>
#include <vector>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/core/RunHost.h"
#include "optimization/core/RunState.h"
#include "optimization/core/SimulationKernel.h"

namespace pelmora {

// Every kernel, narrowest first.
std::vector<TSimulationKernel> AllSimulationKernels();
// "sse2", "avx2", "avx512".
const char* SimulationKernelName(TSimulationKernel kernel);
// The kernel of that name, if there is one.
std::optional<TSimulationKernel> SimulationKernelNamed(const char* name);
// Whether this processor and its operating system can run the kernel.
bool SimulationKernelSupported(TSimulationKernel kernel);
// The kernel runs use: the one named by the environment variable PELMORA_SIMULATION_KERNEL when
// the processor can run it, otherwise the widest one it can.
TSimulationKernel DefaultSimulationKernel();

// How a run's turns were evaluated.
struct TFastSimulationReport {
    int64_t FastTurns = 0;        // from the workers' blocks
    int64_t SequentialTurns = 0;  // handed to the sequential loop
    // Of the workers' tiles of portfolios applied: those whose variances left out the terms too
    // small to change them, and those summed again in full because that could not be shown.
    int64_t SkippingTiles = 0;
    int64_t ResummedTiles = 0;
    // The refinement's neighbours shown not to beat their optimum from bounds on their variance,
    // and those whose variance was summed (FastRefinement.h).
    int64_t BoundedNeighbours = 0;
    int64_t SummedNeighbours = 0;
};

struct TFastSimulationOptions {
    std::optional<TSimulationKernel> Kernel;  // DefaultSimulationKernel() when empty
    int32_t Workers = 0;                      // threads evaluating blocks; 0: one per processor core
    int32_t BlockTurns = 0;                   // turns per block; 0: chosen by the asset count
    TFastSimulationReport* Report = nullptr;  // filled in when given
    // For tests: every HandOverEvery-th block goes to the sequential loop whole, as a block with
    // a fault does, so that the change from one to the other and back can be checked.
    int32_t HandOverEvery = 0;
};

// The whole run, as FeasibleArea_Markowitz_DrawingSequence does it and with its results. Host
// calls differ only in timing: the clock is read and the refresh done between blocks and while
// waiting for one (the refresh still every 500 ms and between whole turns), AfterTurn after
// every turn. CurrentWeights and ExhaustiveCounts are not kept turn by turn while the run lasts.
void FastFeasibleAreaSimulation(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params,
                                TRunHost& host, const TFastSimulationOptions& options = {});

// For tests: what a worker computes for `count` consecutive turns, as `kernel` evaluates them, of
// a run over `group` with the chart geometry of `state` and the daily risk-free rate `rfDaily`:
// random portfolios drawn from the generator state `seed` on (n draws each, no refinement in
// between), or the exhaustive generator's compositions from a run's first turn on.
struct TPortfolioValues {
    std::vector<double> Return, StdDev, Sharpe;
    std::vector<int32_t> Row, Column;
    int32_t FirstHazard = 0;  // results from here on are undefined
    int32_t SkippingTiles = 0, ResummedTiles = 0;
};
TPortfolioValues EvaluatePortfolios(TSimulationKernel kernel, const TAssetGroup& group,
                                    const TOptimizationRunState& state, double rfDaily, int32_t chartType,
                                    uint32_t seed, int32_t count);

}  // namespace pelmora
