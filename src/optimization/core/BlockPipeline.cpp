#include "optimization/core/BlockPipeline.h"

#include <algorithm>
#include <cstdint>

#include "optimization/core/FeasibleAreaSimulation.h"
#include "optimization/core/WeightGenerators.h"

namespace pelmora {

namespace {

constexpr int32_t MaxBlockTurns = 16384;

// The number of draws the run has taken before turn t (from 1) starts: n per turn and 2n per
// refinement after every 200th turn.
uint64_t DrawsBeforeTurn(int64_t turn, int32_t n)
{
    const uint64_t before = uint64_t(turn - 1);
    return before * uint64_t(n) + 2 * uint64_t(n) * (before / uint64_t(RefinementInterval));
}

// `doubles` rounded up to whole 64-byte cache lines.
constexpr std::size_t Aligned(std::size_t doubles) { return (doubles + 7) / 8 * 8; }

}  // namespace

// About 2^23 multiplications per block: small enough that a Stop ends the workers at once and a
// few blocks in flight take little memory, large enough that handing them over costs nothing.
int32_t BlockTurnsFor(int32_t n)
{
    const double perTurn = 0.5 * double(n) * double(n + 1) + 16.0 * n + 64.0;
    const double turns = std::min(8388608.0 / perTurn, double(MaxBlockTurns));
    return std::max(int32_t(turns) / KernelTileWidth * KernelTileWidth, KernelTileWidth);
}

TKernelScratchSpace::TKernelScratchSpace(int32_t n)
{
    const std::size_t cells = std::size_t(std::max(n, 1)) * KernelTileWidth;
    const std::size_t words = std::size_t((std::max(n, 1) + 63) / 64) * KernelTileWidth;
    // In doubles, each array rounded up to whole cache lines: weights, kept weights, kept asset
    // numbers (two to a double), kept bits (one to a double).
    const std::size_t weights = Aligned(cells), keptAssets = Aligned((cells + 1) / 2), keptBits = Aligned(words);
    FStorage.assign(2 * weights + keptAssets + keptBits + 8, 0.0);
    const auto address = reinterpret_cast<std::uintptr_t>(FStorage.data());
    double* base = FStorage.data() + ((64 - address % 64) % 64) / sizeof(double);
    FScratch.Weights = base;
    FScratch.KeptWeights = base + weights;
    FScratch.KeptAssets = reinterpret_cast<int32_t*>(base + 2 * weights);
    FScratch.KeptBits = reinterpret_cast<uint64_t*>(base + 2 * weights + keptAssets);
}

TWorkerSpace::TWorkerSpace(int32_t n, int32_t blockTurns)
    : Return(std::size_t(blockTurns)), StdDev(std::size_t(blockTurns)), Sharpe(std::size_t(blockTurns)),
      Row(std::size_t(blockTurns)), Column(std::size_t(blockTurns)), Scratch(n)
{
    Generator.CurrentWeights.assign(std::size_t(n), 0.0);
    Generator.ExhaustiveCounts.assign(std::size_t(n), 0);
}

TKernelBlock TWorkerSpace::Job(int32_t count)
{
    TKernelBlock job;
    job.Count = count;
    job.Scratch = Scratch.Scratch();
    job.Return = Return.data();
    job.StdDev = StdDev.data();
    job.Sharpe = Sharpe.data();
    job.Row = Row.data();
    job.Column = Column.data();
    return job;
}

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

TBlockPipeline::TBlockPipeline(const TRunInputs& inputs, int32_t workers, int32_t blockTurns, int32_t handOverEvery)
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

TBlock* TBlockPipeline::Next(std::chrono::milliseconds wait)
{
    std::unique_lock lock(FMutex);
    TBlock& block = Slot(FNextApply);
    const auto ready = [&] { return block.Ready && block.Index == FNextApply; };
    if (!FReadyCondition.wait_for(lock, wait, [&] { return ready() || FLiveWorkers == 0; }) || !ready())
        return nullptr;
    return &block;
}

bool TBlockPipeline::Working()
{
    const std::lock_guard lock(FMutex);
    return FLiveWorkers > 0;
}

void TBlockPipeline::Release(TBlock& block)
{
    {
        const std::lock_guard lock(FMutex);
        block.Ready = false;
        block.Index = -1;
        ++FNextApply;
    }
    FFreeCondition.notify_all();
}

void TBlockPipeline::Shutdown()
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

void TBlockPipeline::Work()
{
    Evaluating();
    {
        const std::lock_guard lock(FMutex);
        --FLiveWorkers;
    }
    FReadyCondition.notify_one();
}

void TBlockPipeline::Evaluating()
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

void TBlockPipeline::Evaluate(TBlock& block, TWorkerSpace& space) noexcept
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

// What the applying thread reads of the kernel's results: the cell of every turn and the turns
// that may improve an optimum.
void TBlockPipeline::Summarise(TBlock& block, const TWorkerSpace& space)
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

}  // namespace pelmora
