#pragma once
// The mean-variance feasible-area simulation: until it is stopped, one long-only portfolio per
// loop turn, counted into the density matrix at its (risk, return) pixel, with the two optima
// tracked in the asset group, the refinement every 200 turns and a refresh of the window every
// 500 ms.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/core/RunHost.h"
#include "optimization/core/RunState.h"

namespace pelmora {

// The whole run; returns when it has ended. Does nothing when a run is in progress already. The
// end steps (flag cleared, button "Start simulation", status emptied, arrays released, results
// table rebuilt) also run when an error escapes; the error then goes on to the caller.
void FeasibleArea_Markowitz_DrawingSequence(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params,
                                            TRunHost& host);

// The progress line: "12,345 portfolios analyzed (4,938 per second)" for 12345 portfolios in
// 2500 ms. Raises EZeroDivide when no millisecond has passed.
std::string SimulationStatusText(int64_t portfoliosAnalyzed, uint32_t elapsedMilliseconds);

// True when more than 500 ms have passed from `last` to `now` on the wrapping 32-bit tick counter.
inline bool RefreshIsDue(uint32_t now, uint32_t last) { return uint32_t(now - last) > 500u; }

// Turns between two refinements of the optima.
constexpr int32_t RefinementInterval = 200;

// One run between its start and its end steps: what every loop turn reads, fetched once at the
// start, and the counters the turns keep. The sequential loop and the fast engine
// (FastSimulation.h) share it, so that both start, count, refine and refresh alike.
class TSimulationRun {
public:
    // The start of the run: button caption, chart bounds from the image size, density matrix and
    // weight arrays allocated, optima reset, refresh clock, daily risk-free rate, chart type,
    // counters and the first exhaustive composition. Raises what the bounds or the rate raise.
    TSimulationRun(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params, TRunHost& host);

    // One loop turn without its refresh: new weights, return, risk, the two optima, the density
    // count, and the refinement after every 200th turn.
    void Turn();
    // The refinement of the optima after every 200th turn: counter back to 0, one call of
    // Refinement, its two portfolios counted.
    void Refine();
    // The periodic refresh when more than 500 ms have passed since the last one: status text,
    // redraw, pending user input.
    void RefreshIfDue();
    // After the loop: waits for a redraw in progress, then draws the final picture.
    void DrawFinalPicture();

    // One more portfolio in the density cell: the count stops at the largest Integer, and
    // DensityMax / DensityMin follow the cell's new count.
    static void CountPortfolio(TOptimizationRunState& state, int32_t row, int32_t column)
    {
        CountInCell(state, state.DensityMatrix[row][column]);
    }
    static void CountInCell(TOptimizationRunState& state, int32_t& cell)
    {
        if (cell != std::numeric_limits<int32_t>::max())
            ++cell;
        const int32_t v = cell;
        if (v > state.DensityMax)
            state.DensityMax = v;
        if (v < state.DensityMin)
            state.DensityMin = v;
    }

    TOptimizationRunState& State;
    TAssetGroup& Group;
    const TParameters& Params;
    TRunHost& Host;
    int32_t ChartType = 0;  // ChartTypeExhaustive or ChartTypeRandom
    double RfDaily = 0.0;
    int32_t RefinementCounter = 0;
    // TryToImproveOptimums0, or what the fast engine puts in its place, with the same results.
    std::function<void(TOptimizationRunState&, TAssetGroup&, const TParameters&)> Refinement;

private:
    TPortfolioModel FModel;
    uint32_t FLastRefresh = 0;
    uint32_t FRunStart = 0;
};

// The sequential loop: turn after turn, each followed by the refresh when it is due and by the
// host's AfterTurn, until state.SimulationRunning is cleared.
void RunSequentialTurns(TSimulationRun& run);

// A whole run around `loop`, which turns until state.SimulationRunning is cleared: nothing when a
// run is in progress already; otherwise the start steps, the loop, the final picture, and the end
// steps (flag cleared, button "Start simulation", status emptied, arrays released, results table
// rebuilt), also when an error escapes, which then goes on to the caller.
void RunSimulation(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params, TRunHost& host,
                   const std::function<void(TSimulationRun&)>& loop);

}  // namespace pelmora
