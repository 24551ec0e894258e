// The fast engine against the sequential loop: for every case, each kernel the processor has
// must leave exactly the state the loop leaves, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/FloatErrors.h"
#include "model/Random.h"
#include "optimization/RunTestSupport.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/core/ExhaustiveWalk.h"
#include "optimization/core/FastSimulation.h"
#include "optimization/core/FeasibleAreaSimulation.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/core/WeightGenerators.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// The fake host, keeping the density counts as the run leaves them: at the final picture, or,
// after an error, when the end steps set the button back (before the matrix is released).
class TRecordingHost : public TFakeRunHost {
public:
    using TFakeRunHost::TFakeRunHost;
    std::vector<int32_t> Final;
    void SetButtonCaption(const std::string& caption) override
    {
        TFakeRunHost::SetButtonCaption(caption);
        if (caption == "Start simulation" && Final.empty())
            Final = State.DensityMatrix.Cells();
    }
    void CopyDensityMatrixToImage() override
    {
        TFakeRunHost::CopyDensityMatrixToImage();
        if (!State.SimulationRunning)
            Final = State.DensityMatrix.Cells();
    }
};

// Everything a run leaves behind that the two engines must agree on.
struct TOutcome {
    pelmora::TFastSimulationReport Report;
    std::string Error;
    int64_t Turns = 0;
    int64_t PortfoliosAnalyzed = 0;
    int32_t DensityMin = 0, DensityMax = 0, ExhaustiveSteps = 0;
    uint32_t Seed = 0;
    std::vector<int32_t> Density;
    std::vector<uint64_t> Optima;  // the six optimum fields, weights included, as bits
};

struct TCase {
    const char* Name;
    int32_t Assets;
    int32_t ChartType;  // 1 exhaustive, 2 random
    uint32_t Seed;
    int32_t Width, Height;
    int64_t Turns;
    int32_t BlockTurns = 0;  // 0: the engine's own choice
    int32_t Workers = 0;
    // Changes to the statistics that make the run meet a fault or a non-finite value.
    void (*Spoil)(TAssetGroup&) = nullptr;
    int64_t ThrowAtTurn = 0;                  // the host raises an error of its own after this turn
    int32_t HandOverEvery = 0;                // blocks handed to the sequential loop whole
    void (*Reshape)(TAssetGroup&) = nullptr;  // changes to the statistics that are no fault
    // The statistics; SyntheticGroup when not given.
    std::unique_ptr<TAssetGroup> (*Statistics)(int32_t n, uint32_t salt) = nullptr;
    // Whether the workers' variances must have left terms out, and must have met portfolios
    // where that could not be shown to change nothing.
    bool LeavesTermsOut = false;
    bool Resums = false;
};

TOutcome RunOnce(const TCase& c, std::optional<TSimulationKernel> kernel)
{
    auto group = c.Statistics ? c.Statistics(c.Assets, c.Seed) : SyntheticGroup(c.Assets, c.Seed);
    if (c.Spoil)
        c.Spoil(*group);
    if (c.Reshape)
        c.Reshape(*group);
    TOptimizationRunState state;
    TParameters params;
    TRecordingHost host(state);
    host.Width = c.Width;
    host.Height = c.Height;
    host.ChartType = c.ChartType;
    host.StopAfterTurns = c.Turns;
    if (c.ThrowAtTurn > 0)
        host.OnTurn = [&host, &c] {
            if (host.Turns == c.ThrowAtTurn)
                throw std::runtime_error("host failure");
        };
    pelmora::SetRandomSeed(c.Seed);

    TOutcome out;
    try {
        if (kernel) {
            TFastSimulationOptions options;
            options.Kernel = kernel;
            options.BlockTurns = c.BlockTurns;
            options.Workers = c.Workers;
            options.Report = &out.Report;
            options.HandOverEvery = c.HandOverEvery;
            pelmora::FastFeasibleAreaSimulation(state, *group, params, host, options);
        } else {
            FeasibleArea_Markowitz_DrawingSequence(state, *group, params, host);
        }
    } catch (const std::exception& e) {
        out.Error = e.what();
    }
    out.Turns = host.Turns;
    out.PortfoliosAnalyzed = state.PortfoliosAnalyzed;
    out.DensityMin = state.DensityMin;
    out.DensityMax = state.DensityMax;
    out.ExhaustiveSteps = state.ExhaustiveSteps;
    out.Seed = pelmora::RandomSeed();
    out.Density = host.Final;
    const TAssetGroup& g = *group;
    out.Optima = {Bits(g.SharpeOptimum), Bits(g.SharpeOptimumReturn), Bits(g.SharpeOptimumStdDev),
                  Bits(g.StdDevOptimum)};
    for (uint64_t b : Bits(g.SharpeOptimumWeights))
        out.Optima.push_back(b);
    for (uint64_t b : Bits(g.StdDevOptimumWeights))
        out.Optima.push_back(b);
    return out;
}

void ExpectSame(const TOutcome& fast, const TOutcome& reference)
{
    EXPECT_EQ(fast.Error, reference.Error);
    EXPECT_EQ(fast.Turns, reference.Turns);
    EXPECT_EQ(fast.PortfoliosAnalyzed, reference.PortfoliosAnalyzed);
    EXPECT_EQ(fast.DensityMin, reference.DensityMin);
    EXPECT_EQ(fast.DensityMax, reference.DensityMax);
    EXPECT_EQ(fast.ExhaustiveSteps, reference.ExhaustiveSteps);
    EXPECT_EQ(fast.Seed, reference.Seed);
    EXPECT_EQ(fast.Optima, reference.Optima);
    ASSERT_EQ(fast.Density.size(), reference.Density.size());
    EXPECT_TRUE(fast.Density == reference.Density) << "the density matrices differ";
}

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();

const std::vector<TCase>& Cases()
{
    static const std::vector<TCase> cases = {
        // Both generators at every size, over refinements and block ends.
        {"2 assets exhaustive", 2, 1, 1u, 754, 406, 5000},
        {"2 assets random", 2, 2, 2u, 754, 406, 5000},
        {"3 assets exhaustive, many levels", 3, 1, 3u, 754, 406, 3001, 64},
        {"3 assets random, small blocks", 3, 2, 4u, 101, 57, 3001, 64},
        {"12 assets exhaustive over a level change", 12, 1, 5u, 754, 406, 10000},
        {"12 assets random", 12, 2, 6u, 754, 406, 20000},
        {"12 assets random, blocks of 200", 12, 2, 7u, 754, 406, 4000, 200},
        {"12 assets random, a block not a multiple of the tile", 12, 2, 8u, 333, 211, 4123, 50},
        {"12 assets random, one worker", 12, 2, 9u, 754, 406, 7777, 96, 1},
        {"12 assets exhaustive, three workers", 12, 1, 10u, 754, 406, 9999, 64, 3},
        {"40 assets exhaustive", 40, 1, 11u, 754, 406, 3000},
        {"40 assets random", 40, 2, 12u, 754, 406, 3000, 96},
        {"200 assets exhaustive", 200, 1, 13u, 754, 406, 1000},
        {"200 assets random", 200, 2, 14u, 754, 406, 1201, 32},
        // Images down to a single pixel, odd widths.
        {"1 x 1 image random", 12, 2, 15u, 1, 1, 3000},
        {"1 x 1 image exhaustive", 3, 1, 16u, 1, 1, 3000},
        {"odd width", 12, 2, 17u, 7, 3, 3000, 64},
        // Turn counts on and beside the refinement and block boundaries.
        {"one turn", 12, 2, 18u, 754, 406, 1},
        {"199 turns", 12, 2, 19u, 754, 406, 199, 64},
        {"200 turns", 12, 2, 20u, 754, 406, 200, 64},
        {"201 turns", 12, 2, 21u, 754, 406, 201, 64},
        {"a whole number of blocks", 12, 1, 22u, 754, 406, 640, 64},
        {"one block and one turn", 3, 2, 23u, 754, 406, 65, 64},
        // Faults: the same error at the same turn, with the same state left behind.
        {"zero-variance asset, exhaustive", 3, 1, 24u, 754, 406, 100000, 64, 0,
         [](TAssetGroup& g) {
             for (int32_t j = 0; j < g.FCount; ++j)
                 g.FCovariances.FData[0][j] = g.FCovariances.FData[j][0] = 0.0;
         }},
        {"zero-variance asset, exhaustive, after refinements and levels", 12, 1, 25u, 754, 406, 100000, 0, 0,
         [](TAssetGroup& g) {
             for (int32_t j = 0; j < g.FCount; ++j)
                 g.FCovariances.FData[0][j] = g.FCovariances.FData[j][0] = 0.0;
         }},
        {"NaN covariance met mid-block", 3, 1, 26u, 754, 406, 100000, 64, 0,
         [](TAssetGroup& g) { g.FCovariances.FData[2][1] = NaN; }},
        {"NaN mean", 12, 2, 27u, 754, 406, 1000, 0, 0, [](TAssetGroup& g) { g.FMeanReturns.FData[5][0] = NaN; }},
        {"not positive semi-definite", 2, 2, 28u, 754, 406, 1000, 0, 0,
         [](TAssetGroup& g) { g.FCovariances.FData[1][0] = -0.5; }},
        // An infinite variance lands on no pixel: infinity times 0 pixels per unit.
        {"infinite covariance", 3, 2, 29u, 754, 406, 3000, 64, 0,
         [](TAssetGroup& g) { g.FCovariances.FData[2][1] = Infinity; }},
        // An error of the host's own in the middle of a block.
        {"host error", 12, 2, 31u, 754, 406, 5000, 64, 0, nullptr, 1234},
        {"host error, exhaustive", 12, 1, 32u, 754, 406, 5000, 64, 0, nullptr, 1234},
        // Blocks handed to the sequential loop and taken back, across refinements and levels.
        {"handed over and back, random", 12, 2, 34u, 754, 406, 3000, 64, 0, nullptr, 0, 3},
        {"handed over and back, exhaustive", 3, 1, 35u, 754, 406, 3000, 96, 0, nullptr, 0, 2},
        {"handed over and back, 200 assets", 200, 2, 36u, 754, 406, 700, 64, 0, nullptr, 0, 2},
        // Returns that cancel to exactly 0 on the way.
        {"returns that cancel", 20, 1, 37u, 754, 406, 3000, 0, 0, nullptr, 0, 0,
         [](TAssetGroup& g) {
             for (int32_t i = 0; i < g.FCount; ++i)
                 g.FMeanReturns.FData[i][0] = i % 2 == 0 ? 0.001 : -0.001;
         }},
        // Weights far into the subnormal range: u^200 and u^500 of small draws, and powers that
        // underflow to 0.
        {"200 assets, tiny weights", 200, 2, 38u, 754, 406, 800, 64},
        {.Name = "500 assets random",
         .Assets = 500,
         .ChartType = 2,
         .Seed = 39u,
         .Width = 754,
         .Height = 406,
         .Turns = 1300,
         .LeavesTermsOut = true},
        {.Name = "500 assets exhaustive",
         .Assets = 500,
         .ChartType = 1,
         .Seed = 40u,
         .Width = 754,
         .Height = 406,
         .Turns = 1300,
         .LeavesTermsOut = true},
        // Many refinements, whose neighbours have many small weights.
        {.Name = "200 assets random, many refinements",
         .Assets = 200,
         .ChartType = 2,
         .Seed = 41u,
         .Width = 333,
         .Height = 211,
         .Turns = 8000,
         .LeavesTermsOut = true},
        {.Name = "200 assets exhaustive, many refinements",
         .Assets = 200,
         .ChartType = 1,
         .Seed = 42u,
         .Width = 754,
         .Height = 406,
         .Turns = 8000,
         .LeavesTermsOut = true},
        // Variances that come near zero through large negative terms below the diagonal: the
        // terms left out cannot be shown harmless, and the tile is summed again in full.
        {.Name = "40 assets exhaustive, opposed pairs",
         .Assets = 40,
         .ChartType = 1,
         .Seed = 43u,
         .Width = 754,
         .Height = 406,
         .Turns = 3000,
         .Statistics = OpposedPairsGroup,
         .LeavesTermsOut = true,
         .Resums = true},
        {.Name = "200 assets random, opposed pairs",
         .Assets = 200,
         .ChartType = 2,
         .Seed = 44u,
         .Width = 754,
         .Height = 406,
         .Turns = 1500,
         .Statistics = OpposedPairsGroup,
         .LeavesTermsOut = true},
        // What the loop never reads (above the diagonal) must not matter, whatever is left out.
        {.Name = "200 assets, NaN and infinity above the diagonal",
         .Assets = 200,
         .ChartType = 2,
         .Seed = 45u,
         .Width = 754,
         .Height = 406,
         .Turns = 1500,
         .Reshape =
             [](TAssetGroup& g) {
                 g.FCovariances.FData[3][150] = NaN;
                 g.FCovariances.FData[0][199] = Infinity;
                 g.FCovariances.FData[198][199] = -Infinity;
             },
         .LeavesTermsOut = true},
        {"infinite covariance, 40 assets", 40, 2, 46u, 754, 406, 3000, 0, 0,
         [](TAssetGroup& g) { g.FCovariances.FData[30][10] = Infinity; }},
        // One asset: both fail at the chart bounds.
        {"one asset", 1, 2, 33u, 754, 406, 100},
    };
    return cases;
}

// The loop's outcome of every case, taken once.
const std::vector<TOutcome>& ReferenceOutcomes()
{
    static const std::vector<TOutcome> outcomes = [] {
        std::vector<TOutcome> all;
        for (const TCase& c : Cases())
            all.push_back(RunOnce(c, std::nullopt));
        return all;
    }();
    return outcomes;
}

class FastSimulation : public ::testing::TestWithParam<TSimulationKernel> {};

TEST_P(FastSimulation, LeavesExactlyWhatTheSequentialLoopLeaves)
{
    const TSimulationKernel kernel = GetParam();
    if (!pelmora::SimulationKernelSupported(kernel))
        GTEST_SKIP() << "this processor cannot run the " << pelmora::SimulationKernelName(kernel) << " kernel";
    for (std::size_t k = 0; k < Cases().size(); ++k) {
        const TCase& c = Cases()[k];
        SCOPED_TRACE(c.Name);
        const TOutcome& reference = ReferenceOutcomes()[k];
        const TOutcome fast = RunOnce(c, kernel);
        ExpectSame(fast, reference);
        if (c.LeavesTermsOut) {
            EXPECT_GT(fast.Report.SkippingTiles, 0);
        }
        if (c.Resums) {
            EXPECT_GT(fast.Report.ResummedTiles, 0);
        }
        // Refinements with many assets mostly get by with bounds on the neighbours' variances.
        if (c.LeavesTermsOut && c.Turns >= 4000) {
            EXPECT_GT(fast.Report.BoundedNeighbours, fast.Report.SummedNeighbours);
            EXPECT_GT(fast.Report.SummedNeighbours, 0);
        }
        // Only turns that are not plain finite arithmetic go to the sequential loop.
        if (c.Spoil || c.HandOverEvery > 0) {
            EXPECT_GT(fast.Report.SequentialTurns, 0);
        } else if (c.Assets > 1) {
            EXPECT_EQ(fast.Report.SequentialTurns, 0);
        }
        // Every turn made is counted, the one that raised an error included.
        const int64_t made = fast.Report.FastTurns + fast.Report.SequentialTurns;
        const bool failedInATurn = !fast.Error.empty() && c.ThrowAtTurn == 0 && c.Assets > 1;
        EXPECT_EQ(made, fast.Turns + (failedInATurn ? 1 : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FastSimulation, ::testing::ValuesIn(pelmora::AllSimulationKernels()),
                         [](const ::testing::TestParamInfo<TSimulationKernel>& info) {
                             return std::string(pelmora::SimulationKernelName(info.param));
                         });

// Each kernel against the loop's arithmetic, turn by turn: every portfolio's return, risk, Sharpe
// ratio and cell, which a run's final state shows only in part (most turns change no optimum,
// and a variance one unit in the last place off seldom moves a pixel).
TEST_P(FastSimulation, EveryTurnHasTheLoopsBits)
{
    const TSimulationKernel kernel = GetParam();
    if (!pelmora::SimulationKernelSupported(kernel))
        GTEST_SKIP() << "this processor cannot run the " << pelmora::SimulationKernelName(kernel) << " kernel";
    struct TTurnCase {
        const char* Name;
        int32_t Assets;
        int32_t ChartType;
        int32_t Turns;
        std::unique_ptr<TAssetGroup> (*Statistics)(int32_t n, uint32_t salt);
        bool LeavesTermsOut;  // with 40 random weights most are kept, and wide tiles sum in full
        bool Resums;
    } const cases[] = {
        {"40 assets random", 40, 2, 3000, SyntheticGroup, false, false},
        {"200 assets random", 200, 2, 3000, SyntheticGroup, true, false},
        {"500 assets random", 500, 2, 800, SyntheticGroup, true, false},
        {"200 assets exhaustive", 200, 1, 3000, SyntheticGroup, true, false},
        {"200 assets random, opposed pairs", 200, 2, 3000, OpposedPairsGroup, true, false},
        {"40 assets exhaustive, opposed pairs", 40, 1, 3000, OpposedPairsGroup, true, true},
    };
    for (const TTurnCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto group = c.Statistics(c.Assets, 50u);
        TOptimizationRunState state;
        pelmora::LoadImageBasicParameters_Markowitz(state, *group, 754, 406);
        const double rf = pelmora::DailyRiskFreeRate(TParameters());
        const uint32_t seed = 51u;
        const TPortfolioValues values =
            pelmora::EvaluatePortfolios(kernel, *group, state, rf, c.ChartType, seed, c.Turns);
        ASSERT_EQ(values.FirstHazard, c.Turns);
        if (c.LeavesTermsOut) {
            EXPECT_GT(values.SkippingTiles, 0);
        }
        if (c.Resums) {
            EXPECT_GT(values.ResummedTiles, 0);
        }

        const TPortfolioModel model(*group);
        TOptimizationRunState generator;
        generator.CurrentWeights.assign(std::size_t(c.Assets), 0.0);
        generator.ExhaustiveCounts.assign(std::size_t(c.Assets), 0);
        generator.ExhaustiveSteps = 5;
        pelmora::LoadExhaustiveWeights0(generator);
        pelmora::SetRandomSeed(seed);
        const auto cell = [](double x, int32_t last) { return !(x > 0.0) ? 0 : x >= double(last) ? last : int32_t(x); };
        for (int32_t k = 0; k < c.Turns; ++k) {
            if (c.ChartType == ChartTypeRandom)
                pelmora::LoadRandomWeights1(generator);
            else
                pelmora::LoadNextExhaustiveWeights(generator);
            const double* w = generator.CurrentWeights.data();
            const double ret = model.Return(w);
            const double sd = std::sqrt(model.Variance(w));
            const std::size_t t = std::size_t(k);
            ASSERT_EQ(Bits(values.Return[t]), Bits(ret)) << "turn " << k;
            ASSERT_EQ(Bits(values.StdDev[t]), Bits(sd)) << "turn " << k;
            ASSERT_EQ(Bits(values.Sharpe[t]), Bits((ret - rf) / sd)) << "turn " << k;
            ASSERT_EQ(values.Row[t],
                      cell((1.0 - (ret - state.ChartMinY) * state.ChartInvRangeY) * double(state.ChartMaxRow),
                           state.ChartMaxRow))
                << "turn " << k;
            ASSERT_EQ(values.Column[t], cell(sd * state.ChartPixelsPerUnitX, state.ChartMaxColumn)) << "turn " << k;
        }
    }
}

TEST(FastSimulationRun, FaultCasesReallyFault)
{
    // The fault cases of the table end with the errors they are meant to raise.
    for (std::size_t k = 0; k < Cases().size(); ++k) {
        const TOutcome& outcome = ReferenceOutcomes()[k];
        const std::string name = Cases()[k].Name;
        if (name.find("zero-variance") == 0) {
            EXPECT_EQ(outcome.Error, "Floating point division by zero") << name;
        } else if (name.find("NaN") == 0 || name.find("infinite") == 0 || name == "not positive semi-definite") {
            EXPECT_EQ(outcome.Error, "Invalid floating point operation") << name;
        } else if (name.find("host error") == 0) {
            EXPECT_EQ(outcome.Error, "host failure") << name;
        } else if (name != "one asset") {
            EXPECT_EQ(outcome.Error, "") << name;
        }
    }
}

TEST(FastSimulationRun, EveryRefreshShowsWholeTurnsAndAStopEndsTheRun)
{
    auto group = SyntheticGroup(12, 40u);
    TOptimizationRunState state;
    TParameters params;
    TFakeRunHost host(state);
    host.TickStep = 1;  // every clock reading 1 ms later: a refresh after every 501 readings
    host.StopAfterTurns = std::numeric_limits<int64_t>::max();
    int refreshes = 0;
    host.OnRefresh = [&] {
        if (!state.SimulationRunning)
            return;
        const int64_t turns = host.LastTotal();
        EXPECT_EQ(state.PortfoliosAnalyzed, turns + 2 * (turns / 200));
        int32_t busiest = 0;
        for (int32_t count : host.LastMatrix)
            busiest = std::max(busiest, count);
        EXPECT_EQ(state.DensityMax, busiest);
        // The Stop click, seen by the message pump of the fifth refresh.
        if (++refreshes == 5)
            state.SimulationRunning = false;
    };
    pelmora::SetRandomSeed(41u);
    TFastSimulationOptions options;
    options.BlockTurns = 64;
    pelmora::FastFeasibleAreaSimulation(state, *group, params, host, options);
    EXPECT_EQ(refreshes, 5);
    EXPECT_FALSE(state.SimulationRunning);
    EXPECT_EQ(host.Captions.back(), "Start simulation");
    // Every turn the run made is counted, and only those.
    EXPECT_EQ(host.LastTotal(), host.Turns);
    EXPECT_EQ(state.PortfoliosAnalyzed, host.Turns + 2 * (host.Turns / 200));
}

TEST(FastSimulationRun, KernelsHaveNamesAndTheDefaultRunsHere)
{
    for (const TSimulationKernel kernel : pelmora::AllSimulationKernels())
        EXPECT_EQ(pelmora::SimulationKernelNamed(pelmora::SimulationKernelName(kernel)), kernel);
    EXPECT_FALSE(pelmora::SimulationKernelNamed("mmx").has_value());
    EXPECT_FALSE(pelmora::SimulationKernelNamed(nullptr).has_value());
    EXPECT_TRUE(pelmora::SimulationKernelSupported(pelmora::DefaultSimulationKernel()));
}

TEST(ExhaustiveWalk, RanksFollowTheGeneratorsOwnOrder)
{
    for (int32_t n : {2, 3, 4, 6}) {
        for (int32_t level : {1, 2, 5, 7}) {
            SCOPED_TRACE("n = " + std::to_string(n) + ", level = " + std::to_string(level));
            TOptimizationRunState state;
            state.CurrentWeights.assign(std::size_t(n), 0.0);
            state.ExhaustiveCounts.assign(std::size_t(n), 0);
            state.ExhaustiveSteps = level;
            LoadExhaustiveWeights0(state);
            std::vector<int32_t> counts(state.ExhaustiveCounts.size());
            uint64_t rank = 0;
            for (;;) {
                pelmora::ExhaustiveComposition(n, level, rank, counts.data());
                ASSERT_EQ(counts, state.ExhaustiveCounts) << "rank " << rank;
                ++rank;
                if (!LoadExhaustiveWeights1(state))
                    break;
            }
            pelmora::ExhaustiveComposition(n, level, rank, counts.data());
            EXPECT_EQ(counts, state.ExhaustiveCounts);  // the last one, (0, ..., 0, N)
            EXPECT_EQ(rank + 1, pelmora::ExhaustiveLevelSize(n, level));
        }
    }
    EXPECT_EQ(pelmora::ExhaustiveLevelSize(12, 5), 4368u);
    EXPECT_EQ(pelmora::ExhaustiveLevelSize(200, 5), 2802350040u);
    EXPECT_EQ(pelmora::ExhaustiveLevelSize(200, 40), std::numeric_limits<uint64_t>::max());
}

TEST(ExhaustiveWalk, AJumpLandsWhereTheTurnsLead)
{
    // The walk against the generator's own turns, and a jump against single steps.
    for (int32_t n : {2, 3, 5}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        TOptimizationRunState state;
        state.CurrentWeights.assign(std::size_t(n), 0.0);
        state.ExhaustiveCounts.assign(std::size_t(n), 0);
        state.ExhaustiveSteps = 5;
        LoadExhaustiveWeights0(state);
        pelmora::TExhaustiveWalk walk(n, {});
        TOptimizationRunState rebuilt;
        rebuilt.CurrentWeights.assign(std::size_t(n), 0.0);
        rebuilt.ExhaustiveCounts.assign(std::size_t(n), 0);
        for (int turn = 1; turn <= 2000; ++turn) {
            pelmora::LoadNextExhaustiveWeights(state);
            walk.Next();
            pelmora::LoadExhaustiveWeightsAt(rebuilt, walk.Position());
            ASSERT_EQ(rebuilt.ExhaustiveCounts, state.ExhaustiveCounts) << "turn " << turn;
            ASSERT_EQ(rebuilt.ExhaustiveSteps, state.ExhaustiveSteps);
            ASSERT_EQ(rebuilt.CurrentWeights, state.CurrentWeights);
        }
        pelmora::TExhaustiveWalk jumped(n, {});
        jumped.Advance(2000);
        EXPECT_EQ(jumped.Position().Level, walk.Position().Level);
        EXPECT_EQ(jumped.Position().Rank, walk.Position().Rank);
    }
}

TEST(RandomJump, EqualsDrawingThatManyValues)
{
    for (uint64_t draws : {0ull, 1ull, 2ull, 12ull, 2400ull, 1000003ull}) {
        pelmora::SetRandomSeed(987654321u);
        for (uint64_t k = 0; k < draws; ++k)
            pelmora::RandomValue();
        EXPECT_EQ(pelmora::RandomJump(draws)(987654321u), pelmora::RandomSeed()) << draws;
    }
    // The sequence repeats after 2^32 draws.
    EXPECT_EQ(pelmora::RandomJump(uint64_t(1) << 32)(12345u), 12345u);
}

}  // namespace
