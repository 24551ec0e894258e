/*
 * Runs FeasibleArea_Markowitz_DrawingSequence against a fake host and checks what the run leaves
 * behind. The host records turns, refreshes, message pumps, captions, status texts and the last
 * density matrix it was given, and can stop the loop after StopAfterTurns or call hooks on each
 * turn and refresh. Each TestRun holds one run's state, parameters, host and asset group; after Go
 * the tests read the host's records, the run state and the optima written back into the group.
 * With ChartType 1 the weights come from the exhaustive walk over compositions; the random runs
 * use the global seed, so SetRandomSeed must come before Go.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "RunTestSupport.h"
#include "model/FloatErrors.h"
#include "model/NumberFormat.h"
#include "model/Random.h"
#include "optimization/core/FeasibleAreaSimulation.h"
#include "optimization/core/PortfolioMath.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {
// Members initialize in declaration order, so state exists before host is built from it; moving
// host above state would hand it an unconstructed object.
struct TestRun {
    TOptimizationRunState state;
    TParameters params;
    TFakeRunHost host{state};
    std::unique_ptr<TAssetGroup> group;

    // A zero risk-free rate makes each Sharpe ratio plain return over standard deviation, as the
    // worked numbers below assume: 0.0012 / 0.018 = 0.0667.
    explicit TestRun(std::unique_ptr<TAssetGroup> g) : group(std::move(g)) { params.FRiskFreeRate = 0.0; }
    // Runs synchronously and returns only when the host stops it or an error escapes.
    void Go() { FeasibleArea_Markowitz_DrawingSequence(state, *group, params, host); }
};
}  // namespace

// A single turn fills exactly one cell. Being the only portfolio seen, (0.8, 0.2) is both the
// minimum-risk and the maximum-Sharpe optimum.
TEST(Simulation, WorkedExampleFallsOnRow300Column440AndMakesBothOptima)
{
    // Two assets, exhaustive: the first turn evaluates (0.8, 0.2).
    TestRun run(TwoAssetExample());
    run.host.ChartType = 1;
    run.host.StopAfterTurns = 1;
    run.Go();

    EXPECT_EQ(run.state.PortfoliosAnalyzed, 1);
    ASSERT_EQ(run.host.LastRows, 406);
    ASSERT_EQ(run.host.LastColumns, 754);
    EXPECT_EQ(run.host.LastCell(300, 440), 1);
    EXPECT_EQ(run.host.LastTotal(), 1);
    // With one filled cell the smallest and largest density are both 1.
    EXPECT_EQ(run.state.DensityMin, 1);
    EXPECT_EQ(run.state.DensityMax, 1);

    const TAssetGroup& g = *run.group;
    EXPECT_NEAR(g.SharpeOptimumReturn, 0.0012, 1e-15);
    EXPECT_NEAR(g.SharpeOptimumStdDev, 0.018, 1e-15);
    EXPECT_NEAR(g.SharpeOptimum, 0.0667, 5e-5);
    // The minimum-risk optimum is stored as its standard deviation, here the same portfolio's
    // 0.018.
    EXPECT_EQ(g.StdDevOptimum, g.SharpeOptimumStdDev);
    EXPECT_EQ(g.SharpeOptimumWeights, (std::vector<double>{0.8, 0.2}));
    EXPECT_EQ(g.StdDevOptimumWeights, (std::vector<double>{0.8, 0.2}));
}

// DailyRiskFreeRate compounds the annual percentage down to one day: (1 + 2/100)^(1/360) - 1 =
// 0.000055009.
TEST(Simulation, DailyRiskFreeRateAndItsSharpeRatio)
{
    TParameters params;
    params.FRiskFreeRate = 2.0;
    params.FDaysPerYear = 360;
    EXPECT_NEAR(DailyRiskFreeRate(params), 0.000055009, 5e-10);
    // Exact equality fixes the formula to std::pow of 1 + rate/100 with exponent 1/days.
    EXPECT_EQ(DailyRiskFreeRate(params), std::pow(1.02, 1.0 / 360) - 1);

    // 0.0636 matches (0.0012 - 0.000055) / 0.018, the first test's portfolio with the daily rate
    // subtracted.
    TestRun run(TwoAssetExample());
    run.params = params;
    run.host.ChartType = 1;
    run.Go();
    EXPECT_NEAR(run.group->SharpeOptimum, 0.0636, 5e-5);
}

// Math faults in the rate formula come out as the project's float exception types, not as NaN or
// infinity.
TEST(Simulation, RiskFreeRateFaults)
{
    TParameters params;
    params.FDaysPerYear = 0;
    EXPECT_THROW(DailyRiskFreeRate(params), EZeroDivide);
    params.FDaysPerYear = 360;
    params.FRiskFreeRate = -150;  // a negative base with the exponent 1/360
    EXPECT_THROW(DailyRiskFreeRate(params), EInvalidOp);
    params.FDaysPerYear = -2;
    params.FRiskFreeRate = -100;  // 0^(-1/2)
    EXPECT_THROW(DailyRiskFreeRate(params), EZeroDivide);
    params.FDaysPerYear = 1;
    params.FRiskFreeRate = -300;  // (-2)^1 is defined
    // 1 - 300/100 = -2, and (-2)^1 - 1 = -3.
    EXPECT_EQ(DailyRiskFreeRate(params), -3.0);
}

// OnTurn runs after the turn is counted, so the value at index k is the count after turn k + 1. It
// jumps by 3 at turn 200 and again at turn 400: each 200th turn adds its own portfolio and two
// refinement portfolios.
TEST(Simulation, EveryTwoHundredthTurnAddsTheTwoRefinementPortfolios)
{
    TestRun run(TwoAssetExample());
    pelmora::SetRandomSeed(99u);
    std::vector<int32_t> analyzed;
    run.host.OnTurn = [&] { analyzed.push_back(run.state.PortfoliosAnalyzed); };
    run.host.StopAfterTurns = 401;
    run.Go();
    EXPECT_EQ(analyzed[198], 199);
    EXPECT_EQ(analyzed[199], 202);
    EXPECT_EQ(analyzed[200], 203);
    EXPECT_EQ(analyzed[399], 404);
    EXPECT_EQ(analyzed[400], 405);
    EXPECT_EQ(run.host.LastTotal(), 401);  // the refinement portfolios are not counted in the matrix
}

// At level N the first asset's weight steps down by 1/N and the level ends before (0, 1). Level 5
// yields four compositions starting at 0.8; levels 6 and 7 start at 1.0.
TEST(Simulation, TwoAssetsExhaustiveSkipTheLastCompositionOfEachLevel)
{
    TestRun run(TwoAssetExample());
    run.host.ChartType = 1;
    std::vector<double> first;
    std::vector<int32_t> steps;
    run.host.OnTurn = [&] {
        first.push_back(run.state.CurrentWeights[0]);
        steps.push_back(run.state.ExhaustiveSteps);
    };
    // Four turns finish level 5, then all of levels 6 and 7.
    run.host.StopAfterTurns = 4 + 6 + 7;
    run.Go();
    const std::vector<double> expected = {0.8, 0.6,     0.4,     0.2,                        // level 5
                                          1.0, 5 / 6.0, 4 / 6.0, 3 / 6.0, 2 / 6.0, 1 / 6.0,  // level 6
                                          1.0, 6 / 7.0, 5 / 7.0, 4 / 7.0, 3 / 7.0, 2 / 7.0, 1 / 7.0};
    EXPECT_EQ(first, expected);
    // ExhaustiveSteps rises by one when a level runs out, so the fifth turn is the first at level
    // 6.
    EXPECT_EQ(steps.front(), 5);
    EXPECT_EQ(steps[4], 6);
    EXPECT_EQ(steps.back(), 7);
    // (0, 1) was never evaluated: nothing lies at the second asset's own risk and return.
    for (double w : first)
        EXPECT_NE(w, 0.0);
}

TEST(Simulation, TiesDoNotReplaceAnOptimum)
{
    // Assets A and B alike: (0.6, 0.4, 0) and (0.4, 0.6, 0) have exactly the same risk and
    // Sharpe ratio; the first one found stays.
    TestRun run(MakeGroup({0.001, 0.001, 0.002}, {0.0004, 0, 0, 0, 0.0004, 0, 0, 0, 0.01}));
    run.host.ChartType = 1;
    run.host.StopAfterTurns = 4;  // (4,1,0) (3,2,0) (2,3,0) (1,4,0)
    std::vector<double> sds;
    run.Go();
    EXPECT_EQ(run.group->StdDevOptimumWeights, (std::vector<double>{0.6, 0.4, 0.0}));
    EXPECT_EQ(run.group->SharpeOptimumWeights, (std::vector<double>{0.6, 0.4, 0.0}));
}

// At every intermediate refresh the matrix total equals the turns done, so no count drawn between
// refreshes is lost.
TEST(Simulation, NoCountIsLostAtAnyRefresh)
{
    TestRun run(
        MakeGroup({0.0004, 0.0009, 0.0002, 0.0006}, {0.0004, 0.0001, 0.00005, 0.0, 0.0001, 0.0009, 0.0, 0.0001, 0.00005,
                                                     0.0, 0.0001, 0.00002, 0.0, 0.0001, 0.00002, 0.0003}));
    pelmora::SetRandomSeed(4242u);
    run.host.TickStep = 3;  // a refresh every 168 turns or so
    run.host.StopAfterTurns = 5000;
    int checked = 0;
    run.host.OnRefresh = [&] {
        if (!run.state.SimulationRunning)
            return;  // the final picture is checked below
        // Host.Turns does not yet include the turn whose refresh is running, hence the + 1.
        const int64_t turnsSoFar = run.host.Turns + 1;
        EXPECT_EQ(run.host.LastTotal(), turnsSoFar);
        // For example, at 450 turns: 450 + 2 * (450 / 200) = 454.
        EXPECT_EQ(run.state.PortfoliosAnalyzed, turnsSoFar + 2 * (turnsSoFar / 200));
        // Many cells are still empty, so a minimum of 1 means empty cells are left out of
        // DensityMin.
        EXPECT_EQ(run.state.DensityMin, 1);
        int32_t busiest = 0;
        for (int32_t c : run.host.LastMatrix)
            busiest = std::max(busiest, c);
        // DensityMax must match the busiest cell exactly, not a bound on it.
        EXPECT_EQ(run.state.DensityMax, busiest);
        ++checked;
    };
    run.Go();
    EXPECT_GT(checked, 20);
    EXPECT_EQ(run.host.LastTotal(), 5000);
    // Only intermediate refreshes pump messages; the final one does not, so the pumps equal the
    // checked refreshes.
    EXPECT_EQ(run.host.MessagePumps, checked);
}

// RefreshIsDue(now, last) works on the unsigned difference, so elapsed time stays right after the
// 32-bit tick counter wraps.
TEST(Simulation, RefreshAfterMoreThan500MillisecondsAcrossTheTickWrap)
{
    // A refresh is due only when strictly more than 500 ms have passed.
    EXPECT_FALSE(RefreshIsDue(500, 0));
    EXPECT_TRUE(RefreshIsDue(501, 0));
    // 0x100 + 100 = 356 ms, counted modulo 2^32.
    EXPECT_FALSE(RefreshIsDue(100, 0xFFFFFF00u));  // 356 ms across the wrap
    EXPECT_TRUE(RefreshIsDue(300, 0xFFFFFF00u));   // 556 ms

    // A run that starts 1 s before the counter wraps: TickCount is read at the start (twice)
    // and once per turn, 100 ms apart.
    TestRun run(TwoAssetExample());
    // The start is 1000 ms before the wrap, so 20 turns of 100 ms each cross it.
    run.host.Tick = 0xFFFFFFFFu - 999u;
    run.host.TickStep = 100;
    run.host.StopAfterTurns = 20;
    run.Go();
    // Last refresh time t0, run start t0 + 100; turn k reads t0 + 100 (k + 1). Refreshes at
    // turns 5, 11, 17 (600 ms after the previous one each).
    ASSERT_EQ(run.host.Statuses.size(), 4u);                                   // three refreshes and the emptied label
    EXPECT_EQ(run.host.Statuses[0], "5 portfolios analyzed (10 per second)");  // 500 ms since the start
    // 11 portfolios over 1100 ms since the start still average 10 per second.
    EXPECT_EQ(run.host.Statuses[1], "11 portfolios analyzed (10 per second)");
    EXPECT_EQ(run.host.Statuses[2], "17 portfolios analyzed (10 per second)");
    EXPECT_EQ(run.host.Statuses[3], "");
    EXPECT_EQ(run.host.MessagePumps, 3);
    EXPECT_EQ(run.host.Refreshes, 4);  // three periodic, one final
}

// SimulationStatusText(count, ms) prints count and count * 1000 / ms with the current locale's
// grouping: 12345 * 1000 / 2500 = 4938.
TEST(Simulation, StatusTextUsesTheLocaleAndTheAverageRate)
{
    EXPECT_EQ(SimulationStatusText(12345, 2500), "12,345 portfolios analyzed (4,938 per second)");
    // The format settings are global, so they are saved and put back for the tests that follow.
    const auto saved = pelmora::FormatSettings();
    pelmora::SetFormatSettings(pelmora::TFormatSettings::German());
    EXPECT_EQ(SimulationStatusText(1234567, 1000), "1.234.567 portfolios analyzed (1.234.567 per second)");
    pelmora::SetFormatSettings(saved);
    EXPECT_THROW(SimulationStatusText(10, 0), EZeroDivide);
    // Counts beyond 32 bits, as a long run reaches them.
    EXPECT_EQ(SimulationStatusText(6000000000, 2000), "6,000,000,000 portfolios analyzed (3,000,000,000 per second)");
}

// Clearing SimulationRunning inside the second pump lets the loop finish that turn and then run
// its end steps. Those steps put the caption back to Start, free the matrix, weights and counts,
// and rebuild the results once.
TEST(Simulation, StopEndsTheLoopAfterTheTurnThatSawIt)
{
    // The window's Stop click arrives in the message pump of a refresh.
    class TStopHost : public TFakeRunHost {
    public:
        using TFakeRunHost::TFakeRunHost;
        void ProcessMessages() override
        {
            TFakeRunHost::ProcessMessages();
            if (MessagePumps == 2)
                State.SimulationRunning = false;
        }
    };
    TOptimizationRunState state;
    TParameters params;
    auto group = TwoAssetExample();
    TStopHost host(state);
    host.TickStep = 100;
    host.StopAfterTurns = std::numeric_limits<int64_t>::max();
    FeasibleArea_Markowitz_DrawingSequence(state, *group, params, host);
    EXPECT_EQ(host.Turns, 11);
    EXPECT_EQ(host.Captions, (std::vector<std::string>{"Stop simulation", "Start simulation"}));
    EXPECT_TRUE(state.DensityMatrix.Empty());
    EXPECT_TRUE(state.CurrentWeights.empty());
    EXPECT_TRUE(state.ExhaustiveCounts.empty());
    EXPECT_EQ(host.ResultsRebuilds, 1);
}

// A start while SimulationRunning is set returns at once: no caption change, no results rebuild,
// and the flag stays set.
TEST(Simulation, ASecondStartDuringARunDoesNothing)
{
    TestRun run(TwoAssetExample());
    run.state.SimulationRunning = true;
    run.Go();
    EXPECT_TRUE(run.host.Captions.empty());
    EXPECT_EQ(run.host.ResultsRebuilds, 0);
    EXPECT_TRUE(run.state.SimulationRunning);
}

namespace {
// One input set that must make the run throw an EMathError with the given message. The optimaReset
// field says whether the run overwrites the preset optima before failing.
struct FaultCase {
    const char* name;
    std::vector<double> means;
    std::vector<double> cov;
    int32_t chartType;
    int32_t daysPerYear;
    const char* message;
    bool optimaReset;  // the fault comes after the optima were reset
};
}  // namespace

// Whether a fault arises inside the turns or before them, the end state is the same and the error
// still reaches the caller. That state is: flag cleared, Start caption, empty status, freed
// buffers, and exactly one results rebuild.
TEST(Simulation, ErrorsRunTheEndStepsAndReachTheCaller)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<FaultCase> cases = {
        // (6, 0) at level 6 holds only the constant asset: sd = 0 in the Sharpe ratio.
        {"constant asset", {0.001, 0.002}, {0.0, 0.0, 0.0, 0.0004}, 1, 360, "Floating point division by zero", true},
        // Its return equals the risk-free rate: 0 / 0.
        {"constant asset at the risk-free rate",
         {0.0, 0.002},
         {0.0, 0.0, 0.0, 0.0004},
         1,
         360,
         "Invalid floating point operation",
         true},
        // Not positive semi-definite: a negative variance.
        {"negative variance",
         {0.001, 0.002},
         {0.0004, -0.002, -0.002, 0.0004},
         1,
         360,
         "Invalid floating point operation",
         true},
        // A NaN covariance passes the chart bounds but not the comparison.
        {"NaN covariance",
         {0.001, 0.002},
         {0.0004, nan, nan, 0.0009},
         1,
         360,
         "Invalid floating point operation",
         true},
        {"zero days per year",
         {0.001, 0.002},
         {0.0004, 0.0001, 0.0001, 0.0009},
         2,
         0,
         "Floating point division by zero",
         true},
        // All means equal: the chart bounds fail before the optima are touched.
        {"equal means",
         {0.001, 0.001},
         {0.0004, 0.0001, 0.0001, 0.0009},
         2,
         360,
         "Floating point division by zero",
         false},
        {"single asset", {0.001}, {0.0004}, 1, 360, "Floating point division by zero", false},
        {"all variances zero", {0.001, 0.002}, {0.0, 0.0, 0.0, 0.0}, 2, 360, "Floating point division by zero", false},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRun run(MakeGroup(c.means, c.cov));
        run.params.FDaysPerYear = c.daysPerYear;
        run.host.ChartType = c.chartType;
        run.host.TickStep = 1;
        run.host.StopAfterTurns = 100000;
        // Sentinel values show whether the run touched the optima before the fault.
        run.group->SharpeOptimum = 0.5;
        run.group->StdDevOptimum = 0.25;
        run.group->SharpeOptimumWeights.assign(c.means.size(), 0.125);
        try {
            run.Go();
            ADD_FAILURE() << "no error";
        } catch (const EMathError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(run.state.SimulationRunning);
        ASSERT_FALSE(run.host.Captions.empty());
        EXPECT_EQ(run.host.Captions.back(), "Start simulation");
        ASSERT_FALSE(run.host.Statuses.empty());
        EXPECT_EQ(run.host.Statuses.back(), "");
        EXPECT_TRUE(run.state.DensityMatrix.Empty());
        EXPECT_TRUE(run.state.CurrentWeights.empty());
        EXPECT_TRUE(run.state.ExhaustiveCounts.empty());
        EXPECT_EQ(run.host.ResultsRebuilds, 1);
        // Faults in the chart bounds come before any turn or message pump, so the sentinels
        // survive unchanged.
        if (c.optimaReset) {
            EXPECT_NE(run.group->SharpeOptimum, 0.5);
        } else {
            EXPECT_EQ(run.group->SharpeOptimum, 0.5);
            EXPECT_EQ(run.group->StdDevOptimum, 0.25);
            EXPECT_EQ(run.group->SharpeOptimumWeights, std::vector<double>(c.means.size(), 0.125));
            EXPECT_EQ(run.host.MessagePumps, 0);
            EXPECT_EQ(run.host.Turns, 0);
        }
    }
}

TEST(Simulation, AnImageWithoutPixelsIsADivisionByZero)
{
    // A zero or negative width or height gives no pixels to map the chart onto and raises
    // EZeroDivide; the end steps still rebuild the results once.
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{0, 406}, {754, 0}, {-5, -5}}) {
        TestRun run(TwoAssetExample());
        run.host.Width = w;
        run.host.Height = h;
        EXPECT_THROW(run.Go(), EZeroDivide) << w << " x " << h;
        EXPECT_EQ(run.host.ResultsRebuilds, 1);
    }
}

// Equal means would make the run fail with a division by zero, as in the fault table. The
// runtime_error thrown by the list-view copy in the end steps is what reaches the caller, and the
// flag still ends false.
TEST(Simulation, AnErrorInTheEndStepsReplacesTheRunsError)
{
    class TFailingHost : public TFakeRunHost {
    public:
        using TFakeRunHost::TFakeRunHost;
        void CopyResultsToListView() override { throw std::runtime_error("table"); }
    };
    TOptimizationRunState state;
    TParameters params;
    auto group = MakeGroup({0.001, 0.001}, {0.0004, 0.0, 0.0, 0.0004});
    TFailingHost host(state);
    EXPECT_THROW(FeasibleArea_Markowitz_DrawingSequence(state, *group, params, host), std::runtime_error);
    EXPECT_FALSE(state.SimulationRunning);
}

// The same seed gives the same density matrix and Sharpe weights; a different seed changes the
// matrix.
TEST(Simulation, RandomRunsAreReproducibleFromTheSeed)
{
    auto once = [](uint32_t seed) {
        TestRun run(TwoAssetExample());
        pelmora::SetRandomSeed(seed);
        run.host.StopAfterTurns = 1000;
        run.Go();
        return std::make_pair(run.host.LastMatrix, run.group->SharpeOptimumWeights);
    };
    EXPECT_EQ(once(5u), once(5u));
    EXPECT_NE(once(5u).first, once(6u).first);
}

// PortfoliosAnalyzed is wide enough to pass 2^31 - 1. Density cells instead stop at INT32_MAX; a
// wrap would show as a negative count.
TEST(Simulation, ThePortfolioCountGoesPast2To31WhileTheCellsSaturate)
{
    TestRun run(TwoAssetExample());
    run.host.StopAfterTurns = 201;
    run.host.OnTurn = [&] {
        // The hook acts once, on the turn where the host's counter reads 1, after the matrix has
        // been built.
        if (run.host.Turns != 1)
            return;
        // As if the run had gone on for a long time: the count just below 2^31, the cells at
        // the limit of their 32 bits.
        run.state.PortfoliosAnalyzed = std::numeric_limits<int32_t>::max() - 1;
        for (int32_t r = 0; r < run.state.DensityMatrix.RowCount(); ++r)
            for (int32_t c = 0; c < run.state.DensityMatrix.ColumnCount(); ++c)
                run.state.DensityMatrix[r][c] = std::numeric_limits<int32_t>::max() - 1;
    };
    run.Go();
    // 200 more turns and the refinement's two portfolios after turn 200.
    EXPECT_EQ(run.state.PortfoliosAnalyzed, int64_t(std::numeric_limits<int32_t>::max()) - 1 + 202);
    // Every cell started at INT32_MAX - 1, so any hit reaches the limit, and further hits stay
    // there.
    EXPECT_EQ(run.state.DensityMax, std::numeric_limits<int32_t>::max());
    for (int32_t count : run.host.LastMatrix)
        ASSERT_GE(count, std::numeric_limits<int32_t>::max() - 1);
}
