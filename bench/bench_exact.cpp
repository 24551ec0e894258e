// Time of the whole exact long-only frontier (checks, critical line walk, tangency portfolio) for
// a group of daily prices from a three-factor model, for independent returns (about one turning
// point per asset), and within weight limits (at most 5 % per asset, five groups); and the peak
// of the memory it takes beyond its inputs (peakMB, where the system tells it). Time is the
// clock's; CPU counts every thread's, the check that runs beside the walk's included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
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

// n assets over t days of independent returns: drifts and risks differ, nothing is shared.
std::unique_ptr<TAssetGroup> IndependentGroup(int32_t n, int32_t t)
{
    auto group = std::make_unique<TAssetGroup>();
    group->SetAssetCount(n);
    group->SetObservationsLength(t);
    pelmora::SetRandomSeed(20261217u);
    const std::size_t count = std::size_t(n);
    std::vector<double> drift(count), risk(count), price(count, 100.0);
    for (std::size_t i = 0; i < count; ++i) {
        risk[i] = 0.005 + 0.02 * pelmora::RandomValue();
        drift[i] = 2e-4 * pelmora::RandomValue() + 0.02 * risk[i] * pelmora::RandomValue();
    }
    for (int32_t day = 0; day < t; ++day) {
        group->FDates.FData[day][0] = 40000 + day;
        for (std::size_t i = 0; i < count; ++i) {
            price[i] *= 1 + drift[i] + risk[i] * Noise();
            group->Item(int32_t(i)).FPrices.FData[day][0] = price[i];
        }
    }
    for (int32_t i = 0; i < n; ++i)
        group->Item(i).FName = "Asset " + std::to_string(i + 1);
    group->CalculateReturnsFromPrices();
    group->CalculateMeansCorrelationsAndCovariances();
    return group;
}

// At most 5 % per asset; five groups of consecutive assets (a fifth of them each) with limits
// 10-30 %, 5-25 %, 0-20 %, 15-40 % and 0-35 %.
TWeightLimits FivePercentFiveGroups(int32_t n)
{
    TWeightLimits limits = UnlimitedWeights(std::size_t(n));
    const double bounds[5][2] = {{0.10, 0.30}, {0.05, 0.25}, {0.0, 0.20}, {0.15, 0.40}, {0.0, 0.35}};
    for (int g = 0; g < 5; ++g)
        limits.Groups.push_back({"Group " + std::to_string(g + 1), bounds[g][0], bounds[g][1]});
    for (int32_t i = 0; i < n; ++i) {
        limits.Max[std::size_t(i)] = 0.05;
        limits.Group[std::size_t(i)] = int32_t(5 * int64_t(i) / n);
    }
    return limits;
}

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 where there is none.
long StatusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Arguments: assets, days, data (0 factor model, 1 independent returns), limits (0 none, 1 the
// five per cent and five groups above).
void BM_ExactFrontier(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    const auto group = state.range(2) == 0 ? FactorModelGroup(n, int32_t(state.range(1)))
                                           : IndependentGroup(n, int32_t(state.range(1)));
    const TWeightLimits limits = state.range(3) == 0 ? UnlimitedWeights(std::size_t(n)) : FivePercentFiveGroups(n);
    TParameters params;
    params.FRiskFreeRate = 2.0;
    std::size_t turningPoints = 0;
    // The peak of resident memory from here on, beyond the inputs: writing 5 to clear_refs starts
    // the peak afresh.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    for (auto _ : state) {
        const pelmora::TExactFrontier frontier = pelmora::ExactFrontier(*group, params, limits);
        if (!frontier.Ok()) {
            state.SkipWithError(frontier.Error.c_str());
            break;
        }
        turningPoints = frontier.TurningPoints.size();
        benchmark::DoNotOptimize(frontier.MinVariance.StdDev);
    }
    state.counters["turningPoints"] = double(turningPoints);
    if (const long peak = StatusKb("VmHWM:"); peak > 0 && before > 0)
        state.counters["peakMB"] = double(peak - before) / 1024.0;
}

}  // namespace

BENCHMARK(BM_ExactFrontier)
    ->ArgNames({"assets", "days", "independent", "limits"})
    ->Args({200, 1000, 0, 0})
    ->Args({1000, 2000, 0, 0})
    ->Args({200, 1000, 0, 1})
    ->Args({1000, 2000, 0, 1})
    ->Args({1000, 5000, 1, 0})
    ->Args({2000, 5000, 1, 0})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
