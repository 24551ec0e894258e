// Portfolios per second of the simulation with random weights, without drawing: a host whose
// clock never calls for a refresh and which stops the run after a fixed number of turns. The
// sequential loop (Reference) against the engine the window and pelmora-cli run (Fast), at 12
// and 200 assets, timed by the wall clock, since the engine works on all cores.
//
// bench/compare_numpy.py runs this and the same evaluation in numpy side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "optimization/core/FastSimulation.h"
#include "optimization/core/FeasibleAreaSimulation.h"

using namespace pelmora;

namespace {

// With PELMORA_BENCH_STATISTICS set to a folder, the statistics of the n assets go to
// statistics_<n>.txt there: n, the n means, the n x n covariances, one number a line, so that
// bench/compare_numpy.py evaluates the same portfolios' statistics.
void WriteStatistics(const TAssetGroup& group)
{
    const char* folder = std::getenv("PELMORA_BENCH_STATISTICS");
    if (!folder)
        return;
    const int32_t n = group.FCount;
    const std::string path = std::string(folder) + "/statistics_" + std::to_string(n) + ".txt";
    if (FILE* out = std::fopen(path.c_str(), "w")) {
        std::fprintf(out, "%d\n", n);
        for (int32_t i = 0; i < n; ++i)
            std::fprintf(out, "%.17g\n", group.FMeanReturns.FData[i][0]);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                std::fprintf(out, "%.17g\n", group.FCovariances.FData[i][j]);
        std::fclose(out);
    }
}

// n assets with 500 daily prices each, a random walk with a common factor, and their statistics.
std::unique_ptr<TAssetGroup> SyntheticGroup(int32_t n)
{
    auto group = std::make_unique<TAssetGroup>();
    group->SetAssetCount(n);
    group->SetObservationsLength(500);
    pelmora::SetRandomSeed(1234u);
    double market = 100.0;
    std::vector<double> prices(std::size_t(n), 100.0);
    for (int32_t t = 0; t < 500; ++t) {
        group->FDates.FData[t][0] = 40000 + t;
        const double common = (pelmora::RandomValue() - 0.5) * 0.02;
        market *= 1 + common;
        for (int32_t i = 0; i < n; ++i) {
            const double own = (pelmora::RandomValue() - 0.5) * 0.03 + 0.0002 * (i % 7);
            prices[std::size_t(i)] *= 1 + common * (0.5 + 0.1 * (i % 5)) + own;
            group->Item(i).FPrices.FData[t][0] = prices[std::size_t(i)];
        }
    }
    group->CalculateReturnsFromPrices();
    group->CalculateMeansCorrelationsAndCovariances();
    WriteStatistics(*group);
    return group;
}

class TCountingHost : public TRunHost {
public:
    TCountingHost(TOptimizationRunState& state, int64_t turns) : FState(state), FTurns(turns) {}
    uint32_t TickCount() override { return 0; }
    void SetButtonCaption(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void GetImageSize(int32_t& width, int32_t& height) override
    {
        width = 754;
        height = 406;
    }
    void CopyDensityMatrixToImage() override {}
    void ProcessMessages() override {}
    void CopyResultsToListView() override {}
    int32_t ChartTypeCode() override { return ChartTypeRandom; }
    void AfterTurn() override
    {
        if (--FTurns <= 0)
            FState.SimulationRunning = false;
    }

private:
    TOptimizationRunState& FState;
    int64_t FTurns;
};

enum class TEngine { Reference, Fast };

template <TEngine Engine>
void BM_RandomPortfolios(benchmark::State& bench)
{
    const int32_t n = int32_t(bench.range(0));
    const int64_t turns = bench.range(1);
    auto group = SyntheticGroup(n);
    TParameters params;
    TOptimizationRunState state;
    pelmora::SetRandomSeed(42u);
    int64_t portfolios = 0;
    for (auto _ : bench) {
        TCountingHost host(state, turns);
        if constexpr (Engine == TEngine::Fast)
            pelmora::FastFeasibleAreaSimulation(state, *group, params, host);
        else
            FeasibleArea_Markowitz_DrawingSequence(state, *group, params, host);
        benchmark::DoNotOptimize(group->SharpeOptimum);
        portfolios += state.PortfoliosAnalyzed;
    }
    bench.SetItemsProcessed(portfolios);
    bench.counters["portfolios/s"] = benchmark::Counter(double(portfolios), benchmark::Counter::kIsRate);
    if constexpr (Engine == TEngine::Fast)
        bench.SetLabel(pelmora::SimulationKernelName(pelmora::DefaultSimulationKernel()));
}

void BM_Reference(benchmark::State& bench) { BM_RandomPortfolios<TEngine::Reference>(bench); }
void BM_Fast(benchmark::State& bench) { BM_RandomPortfolios<TEngine::Fast>(bench); }

}  // namespace

BENCHMARK(BM_Reference)->Args({12, 1000000})->Args({200, 10000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fast)->Args({12, 20000000})->Args({200, 1000000})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
