#include "optimization/core/FastSimulation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "model/Random.h"
#include "optimization/core/AbsorbedTerms.h"
#include "optimization/core/BlockPipeline.h"
#include "optimization/core/ExhaustiveWalk.h"
#include "optimization/core/FastRefinement.h"
#include "optimization/core/FeasibleAreaSimulation.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/core/SimulationKernel.h"
#include "optimization/core/WeightGenerators.h"

namespace pelmora {

namespace {

// Applies the workers' blocks on the run's thread, turn after turn, as the sequential loop would.
class TBlockApplier {
public:
    TBlockApplier(TSimulationRun& run, const TRunInputs& inputs)
        : FRun(run), FState(run.State), FGroup(run.Group), FHost(run.Host), FInputs(inputs), FCount(run.Group.FCount),
          FSeed(inputs.StartSeed), FWalk(FCount, TExhaustivePosition{}), FRefinement(run.Group, inputs.RoughVariance)
    {
        FRun.Refinement = [this](TOptimizationRunState& state, TAssetGroup& group, const TParameters& params) {
            FRefinement(state, group, params);
            Report.BoundedNeighbours = FRefinement.Bounded;
            Report.SummedNeighbours = FRefinement.Summed;
        };
        FWeights.CurrentWeights.assign(std::size_t(FCount), 0.0);
        FWeights.ExhaustiveCounts.assign(std::size_t(FCount), 0);
    }
    ~TBlockApplier() { FRun.Refinement = nullptr; }
    TBlockApplier(const TBlockApplier&) = delete;
    TBlockApplier& operator=(const TBlockApplier&) = delete;

    // Sets the generators where the sequential loop would have them after the turns applied.
    void HandOver()
    {
        SyncGenerator();
        if (!FInputs.Random)
            LoadExhaustiveWeightsAt(FState, FWalk.Position());
    }

    // Applies the block's turns in order; false once the run has been stopped.
    bool Apply(const TBlock& block)
    {
        int32_t* const cells = FState.DensityMatrix[0];
        // The density cells a block hits are scattered over a matrix larger than the caches:
        // ask for each one some turns before it is counted.
        constexpr int32_t Ahead = 32;
        const int32_t end = std::min(block.FirstHazard, block.Count);
        for (int32_t k = 0; k < std::min(Ahead, end); ++k)
            __builtin_prefetch(cells + block.Cell[std::size_t(k)], 1);
        Report.SkippingTiles += block.SkippingTiles;
        Report.ResummedTiles += block.ResummedTiles;
        const TRecord* nextStdDev = block.StdDevRecords.data();
        const TRecord* nextSharpe = block.SharpeRecords.data();
        for (int32_t k = 0; k < block.Count; ++k) {
            if (k == block.FirstHazard)
                return Hand(block, k);
            ++Report.FastTurns;
            if (k + Ahead < end)
                __builtin_prefetch(cells + block.Cell[std::size_t(k) + Ahead], 1);
            const TRecord* stdDev = nullptr;
            const TRecord* sharpe = nullptr;
            if (nextStdDev->Turn == k)
                stdDev = nextStdDev++;
            if (nextSharpe->Turn == k)
                sharpe = nextSharpe++;
            ApplyTurn(stdDev, sharpe, cells[block.Cell[std::size_t(k)]]);
            try {
                FHost.AfterTurn();
            } catch (...) {
                SyncGenerator();
                throw;
            }
            if (!FState.SimulationRunning) {
                SyncGenerator();
                return false;
            }
        }
        return true;
    }

    // Puts the process-wide generator where the sequential loop has it after the turns applied;
    // between blocks and before the host is called other than by AfterTurn.
    void SyncGenerator()
    {
        if (FInputs.Random)
            SetRandomSeed(FSeed);
    }

private:
    // One turn as TSimulationRun::Turn does it, with the values a worker computed. Only the
    // block's records can improve an optimum; the other turns lose both comparisons.
    void ApplyTurn(const TRecord* stdDev, const TRecord* sharpe, int32_t& cell)
    {
        FState.PortfoliosAnalyzed += 1;
        ++FRun.RefinementCounter;
        const uint32_t seedBefore = FSeed;
        if (FInputs.Random) {
            FSeed = FInputs.TurnDraws(FSeed);
        } else {
            FWalk.Next();
            FState.ExhaustiveSteps = FWalk.Position().Level;
        }

        if (stdDev || sharpe) {
            const TRecord& r = stdDev ? *stdDev : *sharpe;
            const double* w = nullptr;
            if (r.StdDev < FGroup.StdDevOptimum) {
                w = TurnWeights(seedBefore);
                OfferStdDevCandidate(FGroup, r.StdDev, w);
            }
            if (r.Sharpe > FGroup.SharpeOptimum) {
                if (!w)
                    w = TurnWeights(seedBefore);
                OfferSharpeCandidate(FGroup, r.Sharpe, r.Return, r.StdDev, w);
            }
        }
        TSimulationRun::CountInCell(FState, cell);

        if (FRun.RefinementCounter == RefinementInterval) {
            if (FInputs.Random)
                SetRandomSeed(FSeed);
            FRun.Refine();
            if (FInputs.Random)
                FSeed = RandomSeed();
        }
    }

    // The weights of the turn being applied, made again as the loop made them.
    const double* TurnWeights(uint32_t seedBefore)
    {
        if (FInputs.Random) {
            SetRandomSeed(seedBefore);
            LoadRandomWeights1(FWeights);  // leaves the generator where the turn leaves it
        } else {
            LoadExhaustiveWeightsAt(FWeights, FWalk.Position());
        }
        return FWeights.CurrentWeights.data();
    }

    // The sequential loop takes the rest of the block over from turn k.
    bool Hand(const TBlock& block, int32_t k)
    {
        HandOver();
        for (; k < block.Count; ++k) {
            ++Report.SequentialTurns;
            FRun.Turn();
            if (FInputs.Random)
                FSeed = RandomSeed();
            else
                FWalk.Next();
            FRun.RefreshIfDue();
            FHost.AfterTurn();
            if (!FState.SimulationRunning)
                return false;
        }
        return true;
    }

public:
    TFastSimulationReport Report;

private:
    TSimulationRun& FRun;
    TOptimizationRunState& FState;
    TAssetGroup& FGroup;
    TRunHost& FHost;
    const TRunInputs& FInputs;
    const int32_t FCount;
    uint32_t FSeed;                  // random: the generator's state before the next turn
    TExhaustiveWalk FWalk;           // exhaustive: the composition of the last turn applied
    TOptimizationRunState FWeights;  // where an optimum's weights are made again
    TFastRefinement FRefinement;
};

// What the workers of a run read: the statistics of `group`, the chart geometry of `state`, the
// generator `chartType` and the random generator's state `seed` before the first turn.
TRunInputs MakeInputs(const TAssetGroup& group, const TOptimizationRunState& state, double rfDaily, int32_t chartType,
                      uint32_t seed, TSimulationKernel kernel)
{
    const int32_t n = group.FCount;
    TRunInputs inputs;
    TKernelModel& m = inputs.Model;
    m.Count = n;
    m.Means = group.FMeanReturns.FData[0];
    m.MeanStride = group.FMeanReturns.FColumnCount;
    m.Covariances = group.FCovariances.FData[0];
    m.CovarianceStride = group.FCovariances.FColumnCount;
    m.RfDaily = rfDaily;
    m.ChartMinY = state.ChartMinY;
    m.ChartInvRangeY = state.ChartInvRangeY;
    m.RowScale = double(state.ChartMaxRow);
    m.PixelsPerUnitX = state.ChartPixelsPerUnitX;
    m.MaxRow = state.ChartMaxRow;
    m.MaxColumn = state.ChartMaxColumn;
    // Leaving out terms pays from a few dozen assets on; it needs finite statistics (a term with
    // a zero weight is then 0). AbsorbedTerms.h gives the reasoning behind the bounds set here.
    bool finite = true;
    double largestS = 0.0, largestDiagonal = 0.0;
    for (int32_t i = 0; i < n && finite; ++i) {
        finite = std::isfinite(m.Means[std::ptrdiff_t(i) * m.MeanStride]);
        for (int32_t j = 0; j <= i; ++j) {
            const double s = m.Covariances[std::ptrdiff_t(i) * m.CovarianceStride + j];
            finite = finite && std::isfinite(s);
            if (j < i) {
                largestS = std::max(largestS, std::fabs(s));
                m.NegativeCovariances = m.NegativeCovariances || s < 0.0;
            } else {
                largestDiagonal = std::max(largestDiagonal, std::fabs(s));
            }
        }
    }
    m.SkipAbsorbedTerms = finite && n > 16;
    m.LargestCovariance = largestS;
    // A diagonal term of a weight below 2^-500 is at most fl(2^-1000 max |S_ii|).
    m.TinyWeight = 0x1p-500;
    m.DiagonalFloor = AbsorbingFloor((m.TinyWeight * m.TinyWeight) * largestDiagonal);
    // A draw whose power underflows to +0: every smaller draw's does too (the power grows with
    // the draw), and the kernels need not take it.
    double zeroPowerDraw = std::exp2(-1075.0 / double(std::max(n, 1)));
    while (zeroPowerDraw > 0.0 && IntegerPower(zeroPowerDraw, n) != 0.0)
        zeroPowerDraw *= 0.99;
    m.ZeroPowerDraw = zeroPowerDraw;
    for (int32_t i = 1; i <= n; ++i) {
        const TRandomJump draws = RandomJump(uint64_t(i));
        inputs.DrawMultiplier.push_back(draws.Multiplier);
        inputs.DrawIncrement.push_back(draws.Increment);
    }
    m.DrawMultiplier = inputs.DrawMultiplier.data();
    m.DrawIncrement = inputs.DrawIncrement.data();
    const TSimulationKernelEntry& entry = SimulationKernelEntry(kernel);
    inputs.Kernel = entry.Evaluate;
    inputs.RoughVariance = entry.RoughVariance;
    inputs.Random = chartType == ChartTypeRandom;
    inputs.StartSeed = seed;
    inputs.TurnDraws = RandomJump(uint64_t(n));
    inputs.RefinementDraws = RandomJump(2 * uint64_t(n));
    return inputs;
}

void FastTurns(TSimulationRun& run, const TFastSimulationOptions& options)
{
    const int32_t n = run.Group.FCount;
    // One asset never gets past the chart bounds; a chart type without a generator leaves the
    // weights alone; the blocks number the density cells with 32 bits. The rest stays with the
    // sequential loop.
    const int64_t cells = int64_t(run.State.ChartMaxRow + 1) * int64_t(run.State.ChartMaxColumn + 1);
    if (n < 2 || (run.ChartType != ChartTypeExhaustive && run.ChartType != ChartTypeRandom) ||
        cells > int64_t(UINT32_MAX)) {
        RunSequentialTurns(run);
        return;
    }
    TSimulationKernel kernel = options.Kernel.value_or(DefaultSimulationKernel());
    if (!SimulationKernelSupported(kernel))
        kernel = DefaultSimulationKernel();
    const TRunInputs inputs = MakeInputs(run.Group, run.State, run.RfDaily, run.ChartType, RandomSeed(), kernel);
    const int32_t workers =
        options.Workers > 0 ? options.Workers : std::max(1, int32_t(std::thread::hardware_concurrency()));
    const int32_t blockTurns = options.BlockTurns > 0 ? options.BlockTurns : BlockTurnsFor(n);

    TBlockApplier applier(run, inputs);
    // The report is written however the run ends.
    struct TReportOnExit {
        const TFastSimulationReport& From;
        TFastSimulationReport* To;
        ~TReportOnExit()
        {
            if (To)
                *To = From;
        }
    } reportOnExit{applier.Report, options.Report};
    TBlockPipeline pipeline(inputs, workers, blockTurns, options.HandOverEvery);
    for (;;) {
        // While no block is ready the window still refreshes and sees a Stop click.
        if (TBlock* block = pipeline.Next(std::chrono::milliseconds(20))) {
            const bool goOn = applier.Apply(*block);
            pipeline.Release(*block);
            if (!goOn)
                return;
            applier.SyncGenerator();
        } else if (!pipeline.Working()) {
            applier.HandOver();
            RunSequentialTurns(run);
            return;
        }
        run.RefreshIfDue();
        if (!run.State.SimulationRunning)
            return;
    }
}

}  // namespace

void FastFeasibleAreaSimulation(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params,
                                TRunHost& host, const TFastSimulationOptions& options)
{
    RunSimulation(state, group, params, host, [&options](TSimulationRun& run) { FastTurns(run, options); });
}

TPortfolioValues EvaluatePortfolios(TSimulationKernel kernel, const TAssetGroup& group,
                                    const TOptimizationRunState& state, double rfDaily, int32_t chartType,
                                    uint32_t seed, int32_t count)
{
    const TRunInputs inputs = MakeInputs(group, state, rfDaily, chartType, seed, kernel);
    TWorkerSpace space(group.FCount, count);
    TKernelBlock job = space.Job(count);
    if (inputs.Random) {
        for (int32_t k = 0; k < count; ++k) {
            space.Seeds.push_back(seed);
            seed = inputs.TurnDraws(seed);
        }
        job.Seeds = space.Seeds.data();
    } else {
        TExhaustiveWalk walk(group.FCount, TExhaustivePosition{});
        walk.Next();
        LoadExhaustiveWeightsAt(space.Generator, walk.Position());
        job.Weights = ExhaustiveWeights;
        job.WeightContext = &space.Generator;
    }
    inputs.Kernel(inputs.Model, job);
    TPortfolioValues values;
    values.Return = space.Return;
    values.StdDev = space.StdDev;
    values.Sharpe = space.Sharpe;
    values.Row = space.Row;
    values.Column = space.Column;
    values.FirstHazard = job.FirstHazard;
    values.SkippingTiles = job.SkippingTiles;
    values.ResummedTiles = job.ResummedTiles;
    return values;
}

}  // namespace pelmora
