// Time of a walk-forward backtest: 200 assets, daily prices on business days from a three-factor
// model, the first 3 years to estimate and the next 10 years to test, re-estimated every quarter
// on a rolling 3-year window (40 estimations: the purchase and 39 quarter ends). Each estimation
// computes the statistics of its window as an import does and the exact frontier on them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backtest/core/Backtest.h"
#include "model/CalendarDays.h"
#include "model/Random.h"

using namespace pelmora;

namespace {

double Noise() { return (pelmora::RandomValue() + pelmora::RandomValue() + pelmora::RandomValue() - 1.5) * 1.15; }

// n assets on the business days from 4 January 2010 to the end of `years` years.
TBacktestData FactorModelPrices(std::size_t n, int years)
{
    TBacktestData data;
    pelmora::SetRandomSeed(20241217u);
    std::vector<double> market(n), sector(n), drift(n), specific(n), price(n, 100.0);
    for (std::size_t i = 0; i < n; ++i) {
        market[i] = 0.3 + 1.2 * pelmora::RandomValue();
        sector[i] = Noise() * 0.6;
        specific[i] = 0.004 + 0.012 * pelmora::RandomValue();
        drift[i] = 1e-4 + 4e-4 * market[i] * pelmora::RandomValue();
        data.Names.push_back("Asset " + std::to_string(i + 1));
    }
    data.Prices.resize(n);
    const double last = DayNumberOfDate(2010 + years - 1, 12, 31);
    for (double day = DayNumberOfDate(2010, 1, 4); day <= last; day += 1.0) {
        if ((int64_t(day) + 5) % 7 >= 5)
            continue;  // Saturday or Sunday
        data.Dates.push_back(day);
        const double m = 0.009 * Noise(), s = 0.006 * Noise();
        for (std::size_t i = 0; i < n; ++i) {
            price[i] *= 1 + drift[i] + market[i] * m + sector[i] * s + specific[i] * Noise();
            data.Prices[i].push_back(price[i]);
        }
    }
    return data;
}

void BM_WalkForwardQuarterly(benchmark::State& state)
{
    const TBacktestData data = FactorModelPrices(std::size_t(state.range(0)), 13);
    TBacktestSettings settings;
    settings.EstimateFrom = DayNumberOfDate(2010, 1, 1);
    settings.EstimateTo = DayNumberOfDate(2012, 12, 31);
    settings.TestFrom = DayNumberOfDate(2013, 1, 1);
    settings.TestTo = DayNumberOfDate(2022, 12, 31);
    settings.Rebalance = TRebalanceRule::Quarterly;
    settings.RollingMonths = 36;
    settings.Parameters.FRiskFreeRate = 2.0;
    settings.Parameters.FDaysPerYear = 252;
    int32_t estimations = 0;
    std::size_t notes = 0;
    for (auto _ : state) {
        const TBacktestResult result = RunBacktest(data, settings);
        if (!result.Ok()) {
            state.SkipWithError(result.Error.c_str());
            return;
        }
        estimations = result.Estimations;
        notes = result.Notes.size();
        benchmark::DoNotOptimize(result.Portfolios.front().Values.back());
    }
    state.counters["dates"] = double(data.Dates.size());
    state.counters["estimations"] = estimations;
    state.counters["notes"] = double(notes);
}

}  // namespace

BENCHMARK(BM_WalkForwardQuarterly)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
