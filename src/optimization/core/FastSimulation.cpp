#include "optimization/core/FastSimulation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "model/Random.h"
#include "optimization/core/AbsorbedTerms.h"
#include "optimization/core/ExhaustiveWalk.h"
#include "optimization/core/FastRefinement.h"
#include "optimization/core/FeasibleAreaSimulation.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/core/SimulationKernel.h"
#include "optimization/core/WeightGenerators.h"

namespace pelmora {

// ---------------------------------------------------------------------------------------------
// Kernels

std::vector<TSimulationKernel> AllSimulationKernels()
{
    return {TSimulationKernel::Sse2, TSimulationKernel::Avx2, TSimulationKernel::Avx512};
}

const char* SimulationKernelName(TSimulationKernel kernel)
{
    switch (kernel) {
    case TSimulationKernel::Sse2:
        return "sse2";
    case TSimulationKernel::Avx2:
        return "avx2";
    case TSimulationKernel::Avx512:
        return "avx512";
    }
    return "";
}

std::optional<TSimulationKernel> SimulationKernelNamed(const char* name)
{
    for (const TSimulationKernel kernel : AllSimulationKernels())
        if (name && std::strcmp(name, SimulationKernelName(kernel)) == 0)
            return kernel;
    return std::nullopt;
}

bool SimulationKernelSupported(TSimulationKernel kernel)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    switch (kernel) {
    case TSimulationKernel::Sse2:
        return __builtin_cpu_supports("sse2");
    case TSimulationKernel::Avx2:
        return __builtin_cpu_supports("avx2");
    case TSimulationKernel::Avx512:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    // Elsewhere the narrowest kernel is plain vector code for any processor.
    return kernel == TSimulationKernel::Sse2;
#endif
}

TSimulationKernel DefaultSimulationKernel()
{
    static const TSimulationKernel chosen = [] {
        const auto named = SimulationKernelNamed(std::getenv("PELMORA_SIMULATION_KERNEL"));
        if (named && SimulationKernelSupported(*named))
            return *named;
        TSimulationKernel widest = TSimulationKernel::Sse2;
        for (const TSimulationKernel kernel : AllSimulationKernels())
            if (SimulationKernelSupported(kernel))
                widest = kernel;
        return widest;
    }();
    return chosen;
}

namespace {

TKernelFunction KernelFunction(TSimulationKernel kernel)
{
    switch (kernel) {
    case TSimulationKernel::Avx512:
        return SimulationKernelAvx512;
    case TSimulationKernel::Avx2:
        return SimulationKernelAvx2;
    case TSimulationKernel::Sse2:
        break;
    }
    return SimulationKernelSse2;
}

TRoughVarianceFunction RoughVarianceFunction(TSimulationKernel kernel)
{
    switch (kernel) {
    case TSimulationKernel::Avx512:
        return RoughVarianceAvx512;
    case TSimulationKernel::Avx2:
        return RoughVarianceAvx2;
    case TSimulationKernel::Sse2:
        break;
    }
    return RoughVarianceSse2;
}

// ---------------------------------------------------------------------------------------------
// Blocks of turns

constexpr int32_t MaxBlockTurns = 16384;

// About 2^23 multiplications per block: small enough that a Stop ends the workers at once and a
// few blocks in flight take little memory, large enough that handing them over costs nothing.
int32_t BlockTurnsFor(int32_t n)
{
    const double perTurn = 0.5 * double(n) * double(n + 1) + 16.0 * n + 64.0;
    const double turns = std::min(8388608.0 / perTurn, double(MaxBlockTurns));
    return std::max(int32_t(turns) / KernelTileWidth * KernelTileWidth, KernelTileWidth);
}

// The number of draws the run has taken before turn t (from 1) starts: n per turn and 2n per
// refinement after every 200th turn.
uint64_t DrawsBeforeTurn(int64_t turn, int32_t n)
{
    const uint64_t before = uint64_t(turn - 1);
    return before * uint64_t(n) + 2 * uint64_t(n) * (before / uint64_t(RefinementInterval));
}

// What every worker reads, fixed for the run.
struct TRunInputs {
    TKernelModel Model;
    std::vector<uint32_t> DrawMultiplier, DrawIncrement;
    TKernelFunction Kernel = nullptr;
    TRoughVarianceFunction RoughVariance = nullptr;
    bool Random = false;
    uint32_t StartSeed = 0;       // the generator's state before the first turn
    TRandomJump TurnDraws;        // n draws
    TRandomJump RefinementDraws;  // 2n draws
};

// A turn that may improve an optimum: its risk (or Sharpe ratio) beats every earlier turn's of
// the block. Any other turn of the block cannot, since an optimum only ever gets better.
struct TRecord {
    int32_t Turn = 0;  // within the block
    double Return = 0.0;
    double StdDev = 0.0;
    double Sharpe = 0.0;
};

struct TBlock {
    int64_t Index = -1;
    bool Ready = false;
    int64_t FirstTurn = 0;  // number of its first turn, from 1
    int32_t Count = 0;
    TExhaustivePosition Start;  // the composition its first turn evaluates
    int32_t FirstHazard = 0;
    int32_t SkippingTiles = 0, ResummedTiles = 0;
    std::vector<uint32_t> Cell;  // turn k's density cell: row * columns + column
    // The records of the turns before FirstHazard, each list ending with one at Turn = Count.
    std::vector<TRecord> StdDevRecords, SharpeRecords;
};

// A worker's own space: the kernel's weight scratch and results, and an exhaustive generator.
struct TWorkerSpace {
    TWorkerSpace(int32_t n, int32_t blockTurns)
        : Return(std::size_t(blockTurns)), StdDev(std::size_t(blockTurns)), Sharpe(std::size_t(blockTurns)),
          Row(std::size_t(blockTurns)), Column(std::size_t(blockTurns)), FScratch(KernelScratchDoubles(n) + 8, 0.0)
    {
        Generator.CurrentWeights.assign(std::size_t(n), 0.0);
        Generator.ExhaustiveCounts.assign(std::size_t(n), 0);
    }
    std::vector<double> Return, StdDev, Sharpe;
    std::vector<int32_t> Row, Column;
    double* Scratch()
    {
        const auto address = reinterpret_cast<std::uintptr_t>(FScratch.data());
        return FScratch.data() + ((64 - address % 64) % 64) / sizeof(double);
    }
    TOptimizationRunState Generator;
    std::vector<uint32_t> Seeds;

    // A kernel's job of `count` turns with its results here.
    TKernelBlock Job(int32_t count)
    {
        TKernelBlock job;
        job.Count = count;
        job.Scratch = Scratch();
        job.Return = Return.data();
        job.StdDev = StdDev.data();
        job.Sharpe = Sharpe.data();
        job.Row = Row.data();
        job.Column = Column.data();
        return job;
    }

private:
    std::vector<double> FScratch;
};

// The exhaustive weights of a block, turn after turn from its first, by the generator's own steps.
// A composition of N has at most N non-zero counts: the weights start from zeros, and only the
// others are written, k_i / N as the generator writes them.
void ExhaustiveWeights(void* context, int32_t first, int32_t count, double* out, int32_t width)
{
    TOptimizationRunState& generator = *static_cast<TOptimizationRunState*>(context);
    const int32_t* counts = generator.ExhaustiveCounts.data();
    const std::size_t n = generator.ExhaustiveCounts.size();
    std::fill(out, out + n * std::size_t(width), 0.0);
    for (int32_t k = 0; k < count; ++k) {
        if (first + k > 0)  // the generator holds the block's first composition already
            NextExhaustiveCounts(generator);
        const double N = generator.ExhaustiveSteps;
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            if ((counts[i] | counts[i + 1] | counts[i + 2] | counts[i + 3]) == 0)
                continue;
            for (std::size_t j = i; j < i + 4; ++j)
                if (counts[j] != 0)
                    out[j * std::size_t(width) + std::size_t(k)] = double(counts[j]) / N;
        }
        for (; i < n; ++i)
            if (counts[i] != 0)
                out[i * std::size_t(width) + std::size_t(k)] = double(counts[i]) / N;
    }
}

// Worker threads that evaluate the blocks ahead of the applying thread, in a ring of a few
// slots: block b uses slot b mod slots, taken only once block b - slots has been applied.
class TBlockPipeline {
public:
    TBlockPipeline(const TRunInputs& inputs, int32_t workers, int32_t blockTurns, int32_t handOverEvery)
        : FInputs(inputs), FBlockTurns(blockTurns), FHandOverEvery(handOverEvery), FSlots(std::size_t(2 * workers + 2)),
          FNextStart(inputs.Model.Count, TExhaustivePosition{})
    {
        FNextStart.Advance(1);
        for (TBlock& block : FSlots) {
            block.Cell.resize(std::size_t(blockTurns));
            block.StdDevRecords.reserve(64);
            block.SharpeRecords.reserve(64);
        }
        // A thread that cannot be started leaves the work to the others; with none at all the
        // pipeline reports that it is not working and the sequential loop takes over.
        for (int32_t w = 0; w < workers; ++w) {
            try {
                FThreads.emplace_back([this] { Work(); });
                const std::lock_guard lock(FMutex);
                ++FLiveWorkers;
            } catch (...) {
                break;
            }
        }
    }
    ~TBlockPipeline() { Shutdown(); }
    TBlockPipeline(const TBlockPipeline&) = delete;
    TBlockPipeline& operator=(const TBlockPipeline&) = delete;

    // The next block in turn order once it is evaluated; nullptr when it is not within `wait`.
    TBlock* Next(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(FMutex);
        TBlock& block = Slot(FNextApply);
        const auto ready = [&] { return block.Ready && block.Index == FNextApply; };
        if (!FReadyCondition.wait_for(lock, wait, [&] { return ready() || FLiveWorkers == 0; }) || !ready())
            return nullptr;
        return &block;
    }

    // False once no worker thread is left to evaluate blocks.
    bool Working()
    {
        const std::lock_guard lock(FMutex);
        return FLiveWorkers > 0;
    }

    // The applied block's slot goes to a later block.
    void Release(TBlock& block)
    {
        {
            const std::lock_guard lock(FMutex);
            block.Ready = false;
            block.Index = -1;
            ++FNextApply;
        }
        FFreeCondition.notify_all();
    }

private:
    TBlock& Slot(int64_t index) { return FSlots[std::size_t(index % int64_t(FSlots.size()))]; }

    void Shutdown()
    {
        {
            const std::lock_guard lock(FMutex);
            FStopping = true;
        }
        __atomic_store_n(&FAbandon, 1, __ATOMIC_RELAXED);
        FFreeCondition.notify_all();
        for (std::thread& thread : FThreads)
            if (thread.joinable())
                thread.join();
    }

    void Work()
    {
        Evaluating();
        {
            const std::lock_guard lock(FMutex);
            --FLiveWorkers;
        }
        FReadyCondition.notify_one();
    }

    void Evaluating()
    {
        try {
            TWorkerSpace space(FInputs.Model.Count, FBlockTurns);
            for (;;) {
                TBlock* block = nullptr;
                {
                    std::unique_lock lock(FMutex);
                    FFreeCondition.wait(lock,
                                        [&] { return FStopping || FNextClaim < FNextApply + int64_t(FSlots.size()); });
                    if (FStopping)
                        return;
                    block = &Slot(FNextClaim);
                    block->Index = FNextClaim++;
                    block->FirstTurn = FNextTurn;
                    block->Count = FBlockTurns;
                    FNextTurn += FBlockTurns;
                    if (!FInputs.Random) {
                        block->Start = FNextStart.Position();
                        FNextStart.Advance(uint64_t(FBlockTurns));
                    }
                }
                Evaluate(*block, space);
                {
                    const std::lock_guard lock(FMutex);
                    block->Ready = true;
                }
                FReadyCondition.notify_one();
            }
        } catch (...) {
            // Without working space this thread gives up and leaves the blocks to the others.
        }
    }

    void Evaluate(TBlock& block, TWorkerSpace& space) noexcept
    {
        try {
            TKernelBlock job = space.Job(block.Count);
            job.Abandon = &FAbandon;
            if (FInputs.Random) {
                const int32_t n = FInputs.Model.Count;
                space.Seeds.resize(std::size_t(block.Count));
                uint32_t seed = RandomJump(DrawsBeforeTurn(block.FirstTurn, n))(FInputs.StartSeed);
                // Turns left until the next refinement, this one included.
                int32_t untilRefinement = RefinementInterval - int32_t((block.FirstTurn - 1) % RefinementInterval);
                for (int32_t k = 0; k < block.Count; ++k) {
                    space.Seeds[std::size_t(k)] = seed;
                    seed = FInputs.TurnDraws(seed);
                    if (--untilRefinement == 0) {
                        seed = FInputs.RefinementDraws(seed);
                        untilRefinement = RefinementInterval;
                    }
                }
                job.Seeds = space.Seeds.data();
            } else {
                LoadExhaustiveWeightsAt(space.Generator, block.Start);
                job.Weights = ExhaustiveWeights;
                job.WeightContext = &space.Generator;
            }
            FInputs.Kernel(FInputs.Model, job);
            block.FirstHazard = job.FirstHazard;
            block.SkippingTiles = job.SkippingTiles;
            block.ResummedTiles = job.ResummedTiles;
            if (FHandOverEvery > 0 && (block.Index + 1) % FHandOverEvery == 0)
                block.FirstHazard = 0;
            Summarise(block, space);
        } catch (...) {
            block.FirstHazard = 0;  // the sequential loop evaluates the whole block
            block.SkippingTiles = block.ResummedTiles = 0;
            block.StdDevRecords.assign(1, TRecord{block.Count});
            block.SharpeRecords.assign(1, TRecord{block.Count});
        }
    }

    // What the applying thread reads of the kernel's results: the cell of every turn and the
    // turns that may improve an optimum.
    void Summarise(TBlock& block, const TWorkerSpace& space)
    {
        const uint32_t columns = uint32_t(FInputs.Model.MaxColumn) + 1;
        block.StdDevRecords.clear();
        block.SharpeRecords.clear();
        double lowest = 0.0, highest = 0.0;
        for (int32_t k = 0; k < block.FirstHazard; ++k) {
            const std::size_t i = std::size_t(k);
            block.Cell[i] = uint32_t(space.Row[i]) * columns + uint32_t(space.Column[i]);
            const double sd = space.StdDev[i];
            const double sharpe = space.Sharpe[i];
            if (k == 0 || sd < lowest) {
                lowest = sd;
                block.StdDevRecords.push_back({k, space.Return[i], sd, sharpe});
            }
            if (k == 0 || sharpe > highest) {
                highest = sharpe;
                block.SharpeRecords.push_back({k, space.Return[i], sd, sharpe});
            }
        }
        block.StdDevRecords.push_back({block.Count});
        block.SharpeRecords.push_back({block.Count});
    }

    const TRunInputs& FInputs;
    const int32_t FBlockTurns;
    const int32_t FHandOverEvery;
    std::vector<TBlock> FSlots;
    std::vector<std::thread> FThreads;
    std::mutex FMutex;
    std::condition_variable FReadyCondition;  // a block became ready
    std::condition_variable FFreeCondition;   // a slot became free, or stopping
    bool FStopping = false;
    int32_t FLiveWorkers = 0;
    int FAbandon = 0;  // read by the kernels between tiles
    int64_t FNextClaim = 0;
    int64_t FNextApply = 0;
    int64_t FNextTurn = 1;
    TExhaustiveWalk FNextStart;  // the composition of turn FNextTurn
};

// ---------------------------------------------------------------------------------------------
// Applying the blocks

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
    inputs.Kernel = KernelFunction(kernel);
    inputs.RoughVariance = RoughVarianceFunction(kernel);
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
