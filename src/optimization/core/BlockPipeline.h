#pragma once
// The workers of the fast engine (FastSimulation.h): threads that evaluate blocks of turns with a
// simulation kernel ahead of the thread that applies them in turn order, and the working space
// each of them keeps.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "model/Random.h"
#include "optimization/core/ExhaustiveWalk.h"
#include "optimization/core/RunState.h"
#include "optimization/core/SimulationKernel.h"

namespace pelmora {

// Turns per block for n assets: about 2^23 multiplications, a multiple of KernelTileWidth.
int32_t BlockTurnsFor(int32_t n);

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

// The arrays of a TKernelScratch for n assets, each on a 64-byte boundary.
class TKernelScratchSpace {
public:
    explicit TKernelScratchSpace(int32_t n);
    const TKernelScratch& Scratch() const { return FScratch; }

private:
    std::vector<double> FStorage;
    TKernelScratch FScratch;
};

// A worker's own space: the kernel's scratch and results, and an exhaustive generator.
struct TWorkerSpace {
    TWorkerSpace(int32_t n, int32_t blockTurns);
    std::vector<double> Return, StdDev, Sharpe;
    std::vector<int32_t> Row, Column;
    TKernelScratchSpace Scratch;
    TOptimizationRunState Generator;
    std::vector<uint32_t> Seeds;

    // A kernel's job of `count` turns with its results here.
    TKernelBlock Job(int32_t count);
};

// The exhaustive weights of a block (a TWeightSource over the TOptimizationRunState in
// `context`, which holds the block's first composition), turn after turn by the generator's own
// steps.
void ExhaustiveWeights(void* context, int32_t first, int32_t count, double* out, int32_t width);

// Worker threads that evaluate the blocks ahead of the applying thread, in a ring of a few
// slots: block b uses slot b mod slots, taken only once block b - slots has been applied.
class TBlockPipeline {
public:
    // Every handOverEvery-th block (when positive) goes to the sequential loop whole.
    TBlockPipeline(const TRunInputs& inputs, int32_t workers, int32_t blockTurns, int32_t handOverEvery);
    ~TBlockPipeline() { Shutdown(); }
    TBlockPipeline(const TBlockPipeline&) = delete;
    TBlockPipeline& operator=(const TBlockPipeline&) = delete;

    // The next block in turn order once it is evaluated; nullptr when it is not within `wait`.
    TBlock* Next(std::chrono::milliseconds wait);
    // False once no worker thread is left to evaluate blocks.
    bool Working();
    // The applied block's slot goes to a later block.
    void Release(TBlock& block);

private:
    TBlock& Slot(int64_t index) { return FSlots[std::size_t(index % int64_t(FSlots.size()))]; }
    void Shutdown();
    void Work();
    void Evaluating();
    void Evaluate(TBlock& block, TWorkerSpace& space) noexcept;
    void Summarise(TBlock& block, const TWorkerSpace& space);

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

}  // namespace pelmora
