// Time of the statistics a load computes: means, covariances and pairwise correlations, and the
// data-health report: its findings over the prices, and its statistics part with the symmetric
// eigen-solve, which stops at kMaxEigenAssets assets. The CPU time is the whole process's, every
// thread's included: on a busy machine it says more than the time on the clock.
#include <benchmark/benchmark.h>

#include <cmath>

#include "model/AssetGroup.h"
#include "model/DataHealth.h"
#include "model/Random.h"

using namespace pelmora;

namespace {
void FillRandomWalks(TAssetGroup& group, int32_t assets, int32_t observations)
{
    group.SetAssetCount(assets);
    group.SetObservationsLength(observations);
    pelmora::SetRandomSeed(12345);
    for (int32_t t = 0; t < observations; ++t)
        group.FDates.FData[t][0] = 40000.0 + t;
    for (int32_t i = 0; i < assets; ++i) {
        double price = 100.0;
        for (int32_t t = 0; t < observations; ++t) {
            price *= 1.0 + (pelmora::RandomValue() - 0.5) * 0.04;
            group.Item(i).FPrices.FData[t][0] = price;
        }
    }
    group.CalculateReturnsFromPrices();
}

void BM_MeansCorrelationsAndCovariances(benchmark::State& state)
{
    TAssetGroup group;
    FillRandomWalks(group, int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        group.CalculateMeansCorrelationsAndCovariances();
        benchmark::DoNotOptimize(group.FCorrelations.FData[0][1]);
    }
}

void BM_HealthOfPrices(benchmark::State& state)
{
    TAssetGroup group;
    FillRandomWalks(group, int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExaminePrices(group).CommonPeriod.FirstRow);
}

void BM_HealthOfStatistics(benchmark::State& state)
{
    TAssetGroup group;
    FillRandomWalks(group, int32_t(state.range(0)), int32_t(state.range(1)));
    group.CalculateMeansCorrelationsAndCovariances();
    TDataHealthReport report = ExaminePrices(group);
    for (auto _ : state) {
        ExamineStatistics(report, group, false);
        benchmark::DoNotOptimize(report.Covariance.SmallestEigenvalue);
    }
}
}  // namespace

BENCHMARK(BM_MeansCorrelationsAndCovariances)
    ->Args({1000, 5000})
    ->Args({500, 2500})
    ->Args({200, 5000})
    ->Args({1000, 750})
    ->Args({4000, 750})
    ->Args({4000, 3})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HealthOfPrices)->Args({200, 5000})->Args({1000, 2000})->Args({16000, 250})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HealthOfStatistics)->Args({200, 5000})->Args({1000, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
