// Time of the whole exact long-only frontier (checks, critical line walk, tangency portfolio) for
// a group of daily prices from a three-factor model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;

namespace {

// Uniform in [-1, 1) from the program's generator; a sum of three is close enough to normal.
double Noise() { return (pelmora::RandomValue() + pelmora::RandomValue() + pelmora::RandomValue() - 1.5) * 1.15; }

// n assets over t days: returns = drift + betas x (market, sector, rates) + specific noise, with
// drifts that rise with the market beta, so that many assets take turns on the frontier.
std::unique_ptr<TAssetGroup> FactorModelGroup(int32_t n, int32_t t)
{
    auto group = std::make_unique<TAssetGroup>();
    group->SetAssetCount(n);
    group->SetObservationsLength(t);
    pelmora::SetRandomSeed(20240611u);
    const std::size_t count = std::size_t(n);
    std::vector<double> market(count), sector(count), rates(count), drift(count), specific(count), price(count, 100.0);
    for (std::size_t i = 0; i < count; ++i) {
        market[i] = 0.3 + 1.2 * pelmora::RandomValue();
        sector[i] = Noise() * 0.6;
        rates[i] = Noise() * 0.4;
        specific[i] = 0.004 + 0.012 * pelmora::RandomValue();
        drift[i] = 1e-4 + 4e-4 * market[i] * pelmora::RandomValue();
    }
    for (int32_t day = 0; day < t; ++day) {
        group->FDates.FData[day][0] = 40000 + day;
        const double m = 0.009 * Noise(), s = 0.006 * Noise(), r = 0.004 * Noise();
        for (std::size_t i = 0; i < count; ++i) {
            const double ret = drift[i] + market[i] * m + sector[i] * s + rates[i] * r + specific[i] * Noise();
            price[i] *= 1 + ret;
            group->Item(int32_t(i)).FPrices.FData[day][0] = price[i];
        }
    }
    for (int32_t i = 0; i < n; ++i)
        group->Item(i).FName = "Asset " + std::to_string(i + 1);
    group->CalculateReturnsFromPrices();
    group->CalculateMeansCorrelationsAndCovariances();
    return group;
}

void BM_ExactFrontier(benchmark::State& state)
{
    const auto group = FactorModelGroup(int32_t(state.range(0)), int32_t(state.range(1)));
    TParameters params;
    params.FRiskFreeRate = 2.0;
    std::size_t turningPoints = 0;
    for (auto _ : state) {
        const pelmora::TExactFrontier frontier = pelmora::ExactFrontier(*group, params);
        if (!frontier.Ok()) {
            state.SkipWithError(frontier.Error.c_str());
            break;
        }
        turningPoints = frontier.TurningPoints.size();
        benchmark::DoNotOptimize(frontier.MinVariance.StdDev);
    }
    state.counters["turningPoints"] = double(turningPoints);
}

}  // namespace

BENCHMARK(BM_ExactFrontier)->Args({200, 1000})->Args({1000, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
