#pragma once
// The evaluation of a block of simulation turns, many portfolios at once: for each turn its
// weights, return, standard deviation, Sharpe ratio and density cell, each lane of a vector
// register following exactly the sequential loop's order of operations, so that every result
// has the same bits.
//
// One kernel per instruction set, each in a file of its own that is built for that set
// (SimulationKernelSse2.cpp, SimulationKernelAvx2.cpp, SimulationKernelAvx512.cpp); the kernel
// table (SimulationKernel.cpp) says which processor feature each needs, and the engine takes the
// one the processor check chooses. This header holds plain data only, so that it can be read by
// files built for different processors.
//
// Vector code in this program follows one rule. A kernel whose results must have the same bits
// on every processor is written once (a body included by one file per instruction set, or
// written for the narrowest set), built in a translation unit of its own with that set's -m flag,
// listed in a table with the feature it needs, and chosen at run time by ProcessorHas
// (model/ProcessorFeatures.h); an environment variable can force any version the processor has,
// so that the tests run every version on one machine. Such a unit keeps everything but its entry
// points in an unnamed namespace and instantiates nothing from a library, so that no inline
// function built for a wider set can stand in for the baseline's. `target_clones` is not used
// for them: a clone cannot be forced, so the baseline version would go untested wherever the
// wider one runs, and the clones share the inline functions of their file. It suits only code
// whose result does not depend on which clone runs and that need not be tested clone by clone;
// there is no such code in the program today. The pairwise statistics' kernels
// (model/PairwiseKernel.h) follow the same rule.
#include <cstddef>
#include <cstdint>

#include "model/ProcessorFeatures.h"

namespace pelmora {

// The largest number of portfolios a kernel evaluates side by side; the working space of a
// block holds this many columns.
constexpr int32_t KernelTileWidth = 32;

// The vector instruction sets a block can be evaluated with.
enum class TSimulationKernel { Sse2, Avx2, Avx512 };

// A kernel's working space with n assets: each array has rows of KernelTileWidth entries (a
// kernel uses its own tile width, at most that, as the row length) and starts on a 64-byte
// boundary. The engine allocates it (TKernelScratchSpace, BlockPipeline.h).
struct TKernelScratch {
    double* Weights = nullptr;      // n rows: weight i of the tile's portfolio k in row i, column k
    double* KeptWeights = nullptr;  // n rows: a portfolio's weights that can change its variance
    int32_t* KeptAssets = nullptr;  // n rows: their asset numbers (AbsorbedTerms.h)
    uint64_t* KeptBits = nullptr;   // (n + 63) / 64 rows: which assets each portfolio keeps
};

// What every turn of a run reads: the asset statistics and the chart geometry.
struct TKernelModel {
    int32_t Count = 0;              // assets n
    const double* Means = nullptr;  // mean daily return of asset i at Means[i * MeanStride]
    std::ptrdiff_t MeanStride = 1;
    const double* Covariances = nullptr;  // S_ij at Covariances[i * CovarianceStride + j]
    std::ptrdiff_t CovarianceStride = 0;
    double RfDaily = 0.0;
    double ChartMinY = 0.0;
    double ChartInvRangeY = 0.0;
    double RowScale = 0.0;  // ChartMaxRow as a double
    double PixelsPerUnitX = 0.0;
    int32_t MaxRow = 0;
    int32_t MaxColumn = 0;
    // The variance may leave out the terms below the diagonal that cannot change it
    // (AbsorbedTerms.h): only when every mean and every S_ij, j <= i, is finite.
    bool SkipAbsorbedTerms = false;
    double LargestCovariance = 0.0;    // the largest |S_ij|, j < i
    bool NegativeCovariances = false;  // some S_ij < 0, j < i
    // With SkipAbsorbedTerms, the diagonal may leave out (w_i w_i) S_ii for w_i below TinyWeight
    // once its partial sum has reached DiagonalFloor.
    double TinyWeight = 0.0;
    double DiagonalFloor = 0.0;
    // Random weights: every draw below ZeroPowerDraw has the power +0.
    double ZeroPowerDraw = 0.0;
    // Random weights: draw i (1 ... n) of a portfolio is state * DrawMultiplier[i - 1] +
    // DrawIncrement[i - 1] (mod 2^32) from the generator state before its first draw.
    const uint32_t* DrawMultiplier = nullptr;
    const uint32_t* DrawIncrement = nullptr;
};

// Writes the weights of `count` consecutive turns of a block, from its turn `first` on: weight i
// of turn first + k at out[i * width + k].
using TWeightSource = void (*)(void* context, int32_t first, int32_t count, double* out, int32_t width);

struct TKernelBlock {
    int32_t Count = 0;  // turns in the block
    // Random portfolios: the generator state before the draws of turn k is Seeds[k].
    const uint32_t* Seeds = nullptr;
    // Otherwise the weights come from here.
    TWeightSource Weights = nullptr;
    void* WeightContext = nullptr;
    TKernelScratch Scratch;
    // Set (to non-zero) when the block's results are no longer wanted; read between tiles.
    const int* Abandon = nullptr;

    // Results of turn k.
    double* Return = nullptr;
    double* StdDev = nullptr;
    double* Sharpe = nullptr;
    int32_t* Row = nullptr;
    int32_t* Column = nullptr;
    // The first turn that the sequential loop would not evaluate with plain finite arithmetic: a
    // weight sum whose reciprocal is infinite, a return, variance or Sharpe ratio that is NaN or
    // infinite, a variance that is not positive, a NaN pixel coordinate. Count when there is
    // none. The kernel may stop at the tile that holds it; the results from it on are undefined.
    int32_t FirstHazard = 0;
    // Tiles whose variances left out the terms that cannot change them, and tiles where that
    // could not be shown for every portfolio, so that their variances were summed again in full.
    int32_t SkippingTiles = 0;
    int32_t ResummedTiles = 0;
};

using TKernelFunction = void (*)(const TKernelModel& model, TKernelBlock& block);

void SimulationKernelSse2(const TKernelModel& model, TKernelBlock& block);
void SimulationKernelAvx2(const TKernelModel& model, TKernelBlock& block);
void SimulationKernelAvx512(const TKernelModel& model, TKernelBlock& block);

// Two sums over the variance's terms of the weights w (model.Count of them, the statistics of the
// model), the diagonal's (w_i w_i) S_ii and the lower triangle's 2 w_i w_j S_ij, j < i: Sum, the
// terms themselves, and Magnitude, their magnitudes. Taken in whatever order is fastest, each
// term through at most 2n + 32 roundings (products and additions); the caller bounds the error.
// Rows whose weight is 0 are passed over.
struct TRoughVariance {
    double Sum = 0.0;
    double Magnitude = 0.0;
};
using TRoughVarianceFunction = TRoughVariance (*)(const TKernelModel& model, const double* w);

TRoughVariance RoughVarianceSse2(const TKernelModel& model, const double* w);
TRoughVariance RoughVarianceAvx2(const TKernelModel& model, const double* w);
TRoughVariance RoughVarianceAvx512(const TKernelModel& model, const double* w);

// One row of the kernel table.
struct TSimulationKernelEntry {
    TSimulationKernel Kernel;
    const char* Name;           // as PELMORA_SIMULATION_KERNEL names it
    TProcessorFeature Feature;  // what the processor must have to run it
    TKernelFunction Evaluate;
    TRoughVarianceFunction RoughVariance;
};
const TSimulationKernelEntry& SimulationKernelEntry(TSimulationKernel kernel);

}  // namespace pelmora
