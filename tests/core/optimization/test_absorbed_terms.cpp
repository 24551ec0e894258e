// Leaving out the terms that cannot change a sum: the floor from which a term is absorbed, and
// the portfolio variance taken without such terms, which must keep the loop's bits whatever the
// weights and statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/Random.h"
#include "optimization/RunTestSupport.h"
#include "optimization/core/AbsorbedTerms.h"
#include "optimization/core/FastRefinement.h"
#include "optimization/core/FastSimulation.h"
#include "optimization/core/OptimumRefinement.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/core/WeightGenerators.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

TEST(AbsorbingFloor, IsThePowerOfTwoFromWhichATermCannotMoveASum)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct TCase {
        double Bound, Floor;
    } const cases[] = {
        {0.0, 0.0},              // zeros never change a sum
        {0x1p-60, 0x1p-5},       // 2^-60 * 2^54 = 2^-6, and the floor must lie above it
        {0x1.8p-60, 0x1p-5},     // 1.5 * 2^-6 < 2^-5
        {0x1p-53, 4.0},          // half the spacing above 1 is not enough
        {0x1p-1074, 0x1p-1019},  // the smallest subnormal
        {1e300, infinity},       // no double absorbs it
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AbsorbingFloor(c.Bound), c.Floor) << c.Bound;

    // The strict inequality matters: a term of exactly half the spacing ties, and the tie rounds
    // to the even neighbour, which moves a sum whose last bit is odd.
    const double odd = 1.0 + 0x1p-52;
    EXPECT_NE(odd + 0x1p-53, odd);
    EXPECT_EQ(4.0 + 0x1p-53, 4.0);
    EXPECT_EQ(std::nextafter(infinity, 0.0) + 0x1p-53, std::nextafter(infinity, 0.0));
    // From the floor on, any sum absorbs the bound, whatever its last bit.
    for (double x : {4.0, 4.0 + 0x1p-50, 7.999, 1e10})
        for (double t : {0x1p-53, -0x1p-53})
            EXPECT_EQ(x + t, x) << x;
}

// Weights of the kinds the engine evaluates: random powers u^n / sum, which span the subnormal
// range from a few hundred assets on; the refinement's neighbours of such a portfolio, half of
// whose zero weights turn positive; grid weights with few non-zero ones.
std::vector<double> RandomPortfolio(int32_t n, TTestDraws& draw)
{
    std::vector<double> w(std::size_t(n), 0.0);
    double sum = 0.0;
    for (double& x : w) {
        x = IntegerPower(draw(), n);
        sum = sum + x;
    }
    const double f = 1.0 / sum;
    for (double& x : w)
        x = x * f;
    return w;
}

std::vector<double> Neighbour(std::vector<double> w, TTestDraws& draw)
{
    double sum = 0.0;
    for (double& x : w) {
        x = std::min(1.0, std::max(0.0, x + (draw() / 50.0 - 0.01)));
        sum = sum + x;
    }
    for (double& x : w)
        x = x * (1.0 / sum);
    return w;
}

std::vector<double> GridPortfolio(int32_t n, int32_t level, TTestDraws& draw)
{
    std::vector<double> w(std::size_t(n), 0.0);
    for (int32_t k = 0; k < level; ++k)
        w[std::size_t(draw() * n)] += 1.0;
    for (double& x : w)
        x = x / double(level);
    return w;
}

struct TVarianceCase {
    std::string Name;
    std::unique_ptr<TAssetGroup> Group;
    std::vector<std::vector<double>> Portfolios;
    bool MustShorten = false;  // the cases where leaving terms out should be the rule
    bool MustResum = false;    // the cases where some sum must be taken again in full
};

std::vector<TVarianceCase> VarianceCases()
{
    std::vector<TVarianceCase> cases;
    auto add = [&cases](std::string name, std::unique_ptr<TAssetGroup> group, bool shorten, bool resum, auto&& make) {
        TVarianceCase c{std::move(name), std::move(group), {}, shorten, resum};
        TTestDraws draw(uint32_t(cases.size()) + 1u);
        for (int k = 0; k < 60; ++k)
            c.Portfolios.push_back(make(c.Group->FCount, draw));
        cases.push_back(std::move(c));
    };
    for (int32_t n : {40, 200, 500})
        add("random, " + std::to_string(n) + " assets", SyntheticGroup(n, uint32_t(n)), true, false, RandomPortfolio);
    add("refinement neighbours, 200 assets", SyntheticGroup(200, 7u), true, false,
        [](int32_t n, TTestDraws& draw) { return Neighbour(RandomPortfolio(n, draw), draw); });
    add("grid, 200 assets", SyntheticGroup(200, 8u), true, false,
        [](int32_t n, TTestDraws& draw) { return GridPortfolio(n, 7, draw); });
    // Pairs that cancel: the sum comes close to zero below the diagonal, and is taken again.
    add("opposed pairs", OpposedPairsGroup(40, 9u), false, true, [](int32_t n, TTestDraws& draw) {
        std::vector<double> w(std::size_t(n), 0.0);
        const std::size_t pair = std::size_t(draw() * (n / 2)) * 2;
        w[pair] = w[pair + 1] = 0.5;
        w[std::size_t(draw() * n)] += 1e-9;
        return w;
    });
    // What the loop never reads must not matter; what it reads it must see.
    auto upper = SyntheticGroup(200, 10u);
    upper->FCovariances.FData[3][150] = std::numeric_limits<double>::quiet_NaN();
    upper->FCovariances.FData[0][199] = std::numeric_limits<double>::infinity();
    add("NaN and infinity above the diagonal", std::move(upper), true, false, RandomPortfolio);
    auto lower = SyntheticGroup(200, 11u);
    lower->FCovariances.FData[150][3] = std::numeric_limits<double>::quiet_NaN();
    add("NaN below the diagonal", std::move(lower), false, false, RandomPortfolio);
    auto infinite = SyntheticGroup(200, 12u);
    infinite->FCovariances.FData[120][60] = -std::numeric_limits<double>::infinity();
    add("infinity below the diagonal", std::move(infinite), false, false, RandomPortfolio);
    auto diagonal = SyntheticGroup(200, 13u);
    for (int32_t i = 0; i < 200; ++i)
        for (int32_t j = 0; j < 200; ++j)
            if (i != j)
                diagonal->FCovariances.FData[i][j] = 0.0;
    add("no covariances below the diagonal", std::move(diagonal), true, false, RandomPortfolio);
    return cases;
}

TEST(SkippingVariance, GivesTheLoopsBitsForEveryKindOfPortfolio)
{
    for (TVarianceCase& c : VarianceCases()) {
        SCOPED_TRACE(c.Name);
        const TPortfolioModel model(*c.Group);
        TSkippingVariance variance(model);
        for (std::size_t k = 0; k < c.Portfolios.size(); ++k)
            ASSERT_EQ(Bits(variance(c.Portfolios[k].data())), Bits(model.Variance(c.Portfolios[k].data())))
                << "portfolio " << k;
        if (c.MustShorten) {
            EXPECT_GT(variance.Shortened, int64_t(c.Portfolios.size()) / 2);
        }
        if (c.MustResum) {
            EXPECT_GT(variance.Resummed, 0);
        }
    }
}

TEST(SkippingVariance, KeepsEveryTermThatCanMoveTheSum)
{
    // The largest weight 1 and a diagonal sum of 1 + 2^-52, whose last bit is odd; a second
    // weight 2^-53 against a covariance of -1/2 makes a term of -2^-53, exactly half the spacing
    // there, and the tie rounds the sum down to 1. A bound on the terms left out that were only a
    // little too generous would leave this one out. Other weights are far below any bound.
    const int32_t n = 20;
    std::vector<double> means(std::size_t(n), 0.001), cov(std::size_t(n * n), 0.0);
    for (int32_t i = 0; i < n; ++i)
        cov[std::size_t(i * n + i)] = 1.0;
    cov[0] = 1.0 + 0x1p-52;
    cov[std::size_t(1 * n + 0)] = cov[std::size_t(0 * n + 1)] = -0.5;
    for (int32_t i = 2; i < n; ++i)
        cov[std::size_t(i * n + 1)] = cov[std::size_t(1 * n + i)] = 0.25;
    const auto group = MakeGroup(means, cov);
    const TPortfolioModel model(*group);
    TSkippingVariance variance(model);
    std::vector<double> w(std::size_t(n), 1e-200);
    w[0] = 1.0;
    w[1] = 0x1p-53;
    EXPECT_EQ(model.Variance(w.data()), 1.0);
    EXPECT_EQ(Bits(variance(w.data())), Bits(1.0));
    EXPECT_EQ(variance.Shortened, 1);
}

// The refinement as the fast engine runs it against TryToImproveOptimums0, call after call from
// the same optima and generator state: the optimum fields, the work vector, the generator's
// state and any error must come out the same.
TEST(FastRefinement, MatchesTheRefinementCallForCall)
{
    struct TRefinementCase {
        std::string Name;
        std::function<std::unique_ptr<TAssetGroup>()> Statistics;
        TParameters Params;
        std::string Error;  // what the calls end with, if anything
    };
    TParameters noDays;
    noDays.FDaysPerYear = 0;
    const TRefinementCase cases[] = {
        {"200 assets", [] { return SyntheticGroup(200, 60u); }, TParameters(), ""},
        {"40 assets, opposed pairs", [] { return OpposedPairsGroup(40, 61u); }, TParameters(), ""},
        {"a year of no days", [] { return SyntheticGroup(30, 62u); }, noDays, "Floating point division by zero"},
        {"no risk at all",
         [] {
             auto group = SyntheticGroup(30, 63u);
             for (int32_t i = 0; i < 30; ++i)
                 for (int32_t j = 0; j < 30; ++j)
                     group->FCovariances.FData[i][j] = 0.0;
             return group;
         },
         TParameters(), "Floating point division by zero"},
        {"NaN covariance",
         [] {
             auto group = SyntheticGroup(200, 64u);
             group->FCovariances.FData[120][7] = std::numeric_limits<double>::quiet_NaN();
             return group;
         },
         TParameters(), "Invalid floating point operation"},
    };

    for (const TRefinementCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto reference = c.Statistics();
        const auto fastStatistics = c.Statistics();
        TAssetGroup& group = *reference;
        TAssetGroup& fastGroup = *fastStatistics;
        const int32_t n = group.FCount;
        // Both optima start at a random portfolio with the optimum values it would have.
        TTestDraws draw(65u);
        const std::vector<double> start = RandomPortfolio(n, draw);
        for (TAssetGroup* g : {&group, &fastGroup}) {
            g->SharpeOptimumWeights = g->StdDevOptimumWeights = start;
            g->SharpeOptimum = 0.05;
            g->StdDevOptimum = 0.02;
        }
        TOptimizationRunState state, fastState;
        const TSimulationKernel kernel = pelmora::DefaultSimulationKernel();
        TFastRefinement fast(fastGroup, pelmora::SimulationKernelEntry(kernel).RoughVariance);
        std::string error, fastError;
        for (int call = 0; call < 400 && error.empty(); ++call) {
            pelmora::SetRandomSeed(uint32_t(1000 + call));
            try {
                TryToImproveOptimums0(state, group, c.Params);
            } catch (const std::exception& e) {
                error = e.what();
            }
            const uint32_t seed = pelmora::RandomSeed();
            pelmora::SetRandomSeed(uint32_t(1000 + call));
            try {
                fast(fastState, fastGroup, c.Params);
            } catch (const std::exception& e) {
                fastError = e.what();
            }
            ASSERT_EQ(fastError, error) << "call " << call;
            ASSERT_EQ(pelmora::RandomSeed(), seed) << "call " << call;
            ASSERT_EQ(Bits(fastGroup.SharpeOptimum), Bits(group.SharpeOptimum)) << "call " << call;
            ASSERT_EQ(Bits(fastGroup.SharpeOptimumReturn), Bits(group.SharpeOptimumReturn)) << "call " << call;
            ASSERT_EQ(Bits(fastGroup.SharpeOptimumStdDev), Bits(group.SharpeOptimumStdDev)) << "call " << call;
            ASSERT_EQ(Bits(fastGroup.StdDevOptimum), Bits(group.StdDevOptimum)) << "call " << call;
            ASSERT_EQ(fastGroup.SharpeOptimumWeights, group.SharpeOptimumWeights) << "call " << call;
            ASSERT_EQ(fastGroup.StdDevOptimumWeights, group.StdDevOptimumWeights) << "call " << call;
            ASSERT_EQ(fastState.CurrentWeights, state.CurrentWeights) << "call " << call;
        }
        EXPECT_EQ(error, c.Error);
        if (c.Error.empty()) {
            EXPECT_GT(fast.Bounded, 0);
            EXPECT_GT(fast.Summed, 0);
        }
    }
}

// Neighbours that tie with their optimum, or beat it by one unit in the last place: only the
// loop's own sum can tell, and the bounds must not decide.
TEST(FastRefinement, LeavesTiesAndHairbreadthWinsToTheLoopsSum)
{
    const auto reference = SyntheticGroup(200, 66u);
    const auto fastStatistics = SyntheticGroup(200, 66u);
    TTestDraws draw(67u);
    const std::vector<double> start = RandomPortfolio(200, draw);
    const TParameters params;
    const uint32_t seed = 4242u;
    auto reset = [&start](TAssetGroup& g, double sharpe, double sd) {
        g.SharpeOptimumWeights = g.StdDevOptimumWeights = start;
        g.SharpeOptimum = sharpe;
        g.StdDevOptimum = sd;
    };
    // The two neighbours' own values, from optima that any portfolio beats.
    TOptimizationRunState state, fastState;
    reset(*reference, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    pelmora::SetRandomSeed(seed);
    TryToImproveOptimums0(state, *reference, params);
    const double sharpe = reference->SharpeOptimum, sd = reference->StdDevOptimum;

    const TSimulationKernel kernel = pelmora::DefaultSimulationKernel();
    TFastRefinement fast(*fastStatistics, pelmora::SimulationKernelEntry(kernel).RoughVariance);
    for (const double bestSharpe : {sharpe, std::nextafter(sharpe, 0.0), std::nextafter(sharpe, 1.0)})
        for (const double bestSd : {sd, std::nextafter(sd, 1.0), std::nextafter(sd, 0.0)}) {
            reset(*reference, bestSharpe, bestSd);
            reset(*fastStatistics, bestSharpe, bestSd);
            pelmora::SetRandomSeed(seed);
            TryToImproveOptimums0(state, *reference, params);
            pelmora::SetRandomSeed(seed);
            fast(fastState, *fastStatistics, params);
            EXPECT_EQ(Bits(fastStatistics->SharpeOptimum), Bits(reference->SharpeOptimum));
            EXPECT_EQ(Bits(fastStatistics->StdDevOptimum), Bits(reference->StdDevOptimum));
            EXPECT_EQ(fastStatistics->SharpeOptimumWeights, reference->SharpeOptimumWeights);
            EXPECT_EQ(fastStatistics->StdDevOptimumWeights, reference->StdDevOptimumWeights);
        }
    // Of the nine, the optima won by a hair were taken over; the others were not.
    EXPECT_GT(fast.Summed, 0);
}

}  // namespace
