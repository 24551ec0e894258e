// The exact frontier within weight limits per asset and per group: the optimality conditions on
// random problems, limits that bind and limits that do not, corners of the limits, limits that
// leave one portfolio or none, and long walks of a thousand turning points and more.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "LimitsTestSupport.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;
using pelmora::test::TProblem;

namespace {

// Every asset between minWeight and maxWeight; `groups` groups of consecutive assets, each
// between groupMin and groupMax.
TWeightLimits Limits(std::size_t n, double maxWeight, double minWeight = 0.0, std::size_t groups = 0,
                     double groupMin = 0.0, double groupMax = 1.0)
{
    TWeightLimits limits = UnlimitedWeights(n);
    for (std::size_t i = 0; i < n; ++i) {
        limits.Min[i] = minWeight;
        limits.Max[i] = maxWeight;
        if (groups > 0)
            limits.Group[i] = int32_t(i * groups / n);
    }
    for (std::size_t g = 0; g < groups; ++g)
        limits.Groups.push_back({std::string(1, char('A' + g)), groupMin, groupMax});
    return limits;
}

// Eight assets on a coarse grid: means of 1 to 4 basis points, one common covariance plus a round
// specific variance, caps, floors, group memberships and group limits drawn from a few round
// values. Means tie, group limits equal the sum of their members' caps, and a group's two limits
// may be one: several limits meet at one turning point, often at the very start.
struct TRoundProblem {
    TProblem Problem;
    TWeightLimits Limits;
};

TRoundProblem RoundNumberProblem(uint64_t seed)
{
    std::mt19937_64 random(seed);
    auto pick = [&](int k) { return int(random() % uint64_t(k)); };
    const std::size_t n = 8;
    TRoundProblem r;
    TProblem& p = r.Problem;
    p.Means.resize(n);
    p.Cov.assign(n * n, 0.0);
    const double common = 1e-4 * (1 + pick(3));
    for (std::size_t i = 0; i < n; ++i) {
        p.Means[i] = 1e-4 * (1 + pick(4));
        for (std::size_t j = 0; j < n; ++j)
            p.Cov[i * n + j] = common;
        p.Cov[i * n + i] += 1e-4 * (1 + pick(4));
    }
    r.Limits = UnlimitedWeights(n);
    const double caps[] = {0.2, 0.25, 0.3, 0.5, 1.0};
    const double floors[] = {0.0, 0.0, 0.0, 0.05};
    for (std::size_t i = 0; i < n; ++i) {
        r.Limits.Max[i] = caps[pick(5)];
        r.Limits.Min[i] = floors[pick(4)];
        r.Limits.Group[i] = pick(3) - 1;
    }
    const double groupMin[] = {0.0, 0.1, 0.2, 0.3}, groupMax[] = {0.3, 0.4, 0.5, 1.0};
    r.Limits.Groups.push_back({"A", groupMin[pick(4)], groupMax[pick(4)]});
    r.Limits.Groups.push_back({"B", groupMin[pick(4)], groupMax[pick(4)]});
    return r;
}

// At most `cap` per asset and five groups of consecutive assets whose limits are multiples of 5 %.
TWeightLimits FiveGroups(std::size_t n, double cap)
{
    const double bounds[5][2] = {{0.10, 0.30}, {0.05, 0.25}, {0.0, 0.20}, {0.15, 0.40}, {0.0, 0.35}};
    TWeightLimits limits = Limits(n, cap, 0.0, 5);
    for (std::size_t g = 0; g < 5; ++g) {
        limits.Groups[g].Min = bounds[g][0];
        limits.Groups[g].Max = bounds[g][1];
    }
    return limits;
}

// Twins: of every four assets, the first two have the same mean, variance and covariances with
// the rest (and a correlation short of one between them), under caps and five groups.
TRoundProblem TwinsProblem(uint64_t seed)
{
    const std::size_t n = 12 + std::size_t(seed % 3) * 14;
    TRoundProblem r;
    TProblem& p = r.Problem;
    p = pelmora::test::RandomProblem(n, seed + 500);
    for (std::size_t i = 0; i + 1 < n; i += 4) {
        const std::size_t j = i + 1;
        p.Means[j] = p.Means[i];
        for (std::size_t k = 0; k < n; ++k)
            if (k != i && k != j)
                p.Cov[j * n + k] = p.Cov[k * n + j] = p.Cov[i * n + k];
        p.Cov[j * n + j] = p.Cov[i * n + i];
        p.Cov[i * n + j] = p.Cov[j * n + i] = p.Cov[i * n + i] - 1e-5;
    }
    r.Limits = FiveGroups(n, seed % 2 ? 0.25 : 0.125);
    return r;
}

// A random problem of 6 to 25 assets (means rounded to whole basis points half of the time) under
// caps, floors and up to three groups drawn from round values.
TRoundProblem MixedProblem(uint64_t seed)
{
    std::mt19937_64 random(seed);
    auto pick = [&](int k) { return int(random() % uint64_t(k)); };
    const std::size_t n = 6 + std::size_t(pick(20));
    TRoundProblem r;
    r.Problem = pelmora::test::RandomProblem(n, seed + 3000, 1 + std::size_t(pick(3)), pick(2) == 1);
    if (pick(2) == 1)
        for (double& mean : r.Problem.Means)
            mean = 1e-4 * std::round(mean * 1e4);
    r.Limits = UnlimitedWeights(n);
    const double caps[] = {0.1, 0.15, 0.2, 0.25, 0.3, 0.5, 1.0};
    const double floors[] = {0.0, 0.0, 0.0, 0.02, 0.05};
    const std::size_t groups = std::size_t(pick(4));
    for (std::size_t i = 0; i < n; ++i) {
        r.Limits.Max[i] = caps[pick(7)];
        r.Limits.Min[i] = floors[pick(5)];
        r.Limits.Group[i] = groups ? pick(int(groups) + 1) - 1 : -1;
    }
    const double groupMin[] = {0.0, 0.05, 0.1, 0.2, 0.3}, groupMax[] = {0.2, 0.3, 0.4, 0.5, 0.6, 1.0};
    for (std::size_t g = 0; g < groups; ++g)
        r.Limits.Groups.push_back({std::string(1, char('A' + g)), groupMin[pick(5)], groupMax[pick(6)]});
    return r;
}

bool Feasible(const TRoundProblem& r)
{
    return WeightLimitsProblem(r.Limits, std::vector<std::string>(r.Problem.Count(), "x")).empty();
}

// The whole check of a limited frontier: every turning point and every stretch optimal.
void ExpectOptimalThroughout(const TRoundProblem& r)
{
    const TExactFrontier f = pelmora::test::SolveWithin(r.Problem, r.Limits);
    pelmora::test::ExpectSoundFrontierWithin(r.Problem, r.Limits, f);
    pelmora::test::ExpectOptimalAlongStretches(r.Problem, r.Limits, f);
}

}  // namespace

TEST(ExactLimits, RandomProblemsWithinLimitsMeetTheOptimalityConditions)
{
    struct TCase {
        std::size_t Assets;
        double Max, Min;
        std::size_t Groups;
        double GroupMin, GroupMax;
        double Rf;
    };
    int seed = 100;
    for (const TCase& c : std::vector<TCase>{
             {3, 0.6, 0.0, 0, 0, 1, 0.0},
             {3, 0.5, 0.1, 0, 0, 1, 1e-4},
             {3, 1.0, 0.0, 2, 0.3, 0.8, 0.0},
             {12, 0.25, 0.0, 0, 0, 1, 2e-4},
             {12, 0.2, 0.02, 3, 0.2, 0.45, 0.0},
             {12, 1.0, 0.0, 4, 0.1, 0.3, 1e-4},
             {60, 0.05, 0.0, 0, 0, 1, 0.0},
             {60, 0.1, 0.005, 5, 0.1, 0.3, 2e-4},
             {60, 0.04, 0.0, 3, 0.3, 0.4, 0.0},
         }) {
        for (int repeat = 0; repeat < 4; ++repeat) {
            ++seed;
            SCOPED_TRACE(std::to_string(c.Assets) + " assets, seed " + std::to_string(seed));
            const TProblem p = pelmora::test::RandomProblem(c.Assets, uint64_t(seed));
            const TWeightLimits limits = Limits(c.Assets, c.Max, c.Min, c.Groups, c.GroupMin, c.GroupMax);
            const TExactFrontier f = pelmora::test::SolveWithin(p, limits, c.Rf);
            pelmora::test::ExpectSoundFrontierWithin(p, limits, f);
            if (f.MaxSharpe)
                pelmora::test::ExpectOptimalWithin(p, limits, f.MaxSharpe->Weights, 0.0, 1.0);  // limits only
        }
    }
}

TEST(ExactLimits, LimitsThatDoNotBindGiveTheUnlimitedFrontier)
{
    const TProblem p = pelmora::test::RandomProblem(30, 7);
    const TExactFrontier free = pelmora::test::Solve(p);
    ASSERT_TRUE(free.Ok());
    double largest = 0.0;
    for (const auto& t : free.TurningPoints)
        for (double w : t.Weights)
            largest = std::max(largest, w);
    // A cap above every weight the frontier ever holds, and one group of all assets that allows
    // everything: the limits are in force but never bind.
    TWeightLimits limits = Limits(30, std::min(1.0, largest + 0.01), 0.0, 1, 0.0, 1.0);
    const TExactFrontier f = pelmora::test::SolveWithin(p, limits);
    pelmora::test::ExpectSoundFrontierWithin(p, limits, f);
    ASSERT_EQ(f.TurningPoints.size(), free.TurningPoints.size());
    for (std::size_t k = 0; k < f.TurningPoints.size(); ++k) {
        EXPECT_NEAR(f.TurningPoints[k].Lambda, free.TurningPoints[k].Lambda, 1e-10 * free.TurningPoints[0].Lambda);
        for (std::size_t i = 0; i < 30; ++i)
            EXPECT_NEAR(f.TurningPoints[k].Weights[i], free.TurningPoints[k].Weights[i], 1e-12);
    }
    ASSERT_TRUE(f.MaxSharpe && free.MaxSharpe);
    EXPECT_NEAR(f.MaxSharpe->Sharpe, free.MaxSharpe->Sharpe, 1e-12 * free.MaxSharpe->Sharpe);
}

TEST(ExactLimits, CornersOfTheLimitsAreWalkedThrough)
{
    const TProblem p = pelmora::test::RandomProblem(12, 31);
    struct TCase {
        const char* Name;
        TWeightLimits Limits;
    };
    std::vector<TCase> cases;
    // One asset held at exactly 10 %.
    TWeightLimits pinned = Limits(12, 0.3);
    pinned.Min[4] = pinned.Max[4] = 0.1;
    cases.push_back({"one asset with min = max", pinned});
    // Groups whose upper limits add up to exactly 100 %: every group is full all along.
    cases.push_back({"group maxima sum to 100 %", Limits(12, 1.0, 0.0, 4, 0.0, 0.25)});
    // Groups whose lower limits add up to exactly 100 %.
    cases.push_back({"group minima sum to 100 %", Limits(12, 0.5, 0.0, 2, 0.5, 0.8)});
    // Caps that make the highest-return portfolio a corner where no asset is free.
    cases.push_back({"a corner to start from", Limits(12, 0.125)});
    // Two groups covering everything, one at its upper and one at its lower limit at the start.
    TWeightLimits tilted = Limits(12, 1.0, 0.0, 2, 0.0, 1.0);
    tilted.Groups[0] = {"A", 0.3, 0.5};
    tilted.Groups[1] = {"B", 0.5, 0.7};
    cases.push_back({"two groups trade money", tilted});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TExactFrontier f = pelmora::test::SolveWithin(p, c.Limits, 1e-4);
        pelmora::test::ExpectSoundFrontierWithin(p, c.Limits, f);
    }
    const TExactFrontier f = pelmora::test::SolveWithin(p, pinned);
    for (const auto& t : f.TurningPoints)
        EXPECT_EQ(t.Weights[4], 0.1);
}

TEST(ExactLimits, LimitsThatLeaveOnePortfolioGiveIt)
{
    const TProblem p = pelmora::test::RandomProblem(4, 5);
    TWeightLimits limits = Limits(4, 1.0);
    limits.Min = {0.1, 0.2, 0.3, 0.4};
    const TExactFrontier f = pelmora::test::SolveWithin(p, limits);
    ASSERT_TRUE(f.Ok()) << f.Error;
    ASSERT_EQ(f.TurningPoints.size(), 1u);
    EXPECT_EQ(f.MinVariance.Weights, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(f.MaxSharpe->Weights, f.MinVariance.Weights);
}

TEST(ExactLimits, LimitsNoPortfolioMeetsGetTheirSentence)
{
    const TProblem p = pelmora::test::RandomProblem(3, 9);
    TWeightLimits high = Limits(3, 1.0, 0.4);
    TWeightLimits low = Limits(3, 0.3);
    TWeightLimits bonds = Limits(3, 0.1, 0.0, 1, 0.3, 1.0);
    TWeightLimits wrongSize = Limits(3, 0.5);
    wrongSize.Max.pop_back();
    for (const TWeightLimits& limits : {high, low, bonds}) {
        const TExactFrontier f = pelmora::test::SolveWithin(p, limits);
        EXPECT_FALSE(f.Ok());
        EXPECT_EQ(f.Error, WeightLimitsProblem(limits, {}));
        EXPECT_FALSE(f.Error.empty());
        EXPECT_TRUE(f.TurningPoints.empty());
    }
    EXPECT_EQ(pelmora::test::SolveWithin(p, wrongSize).Error, "The weight limits do not have one entry per asset.");
}

TEST(ExactLimits, LongWalksStayOptimalAtEveryTurningPoint)
{
    struct TCase {
        const char* Name;
        std::size_t Assets;
        double Common;
        double Max;
        std::size_t Groups;
        std::size_t LeastPoints;
    };
    for (const TCase& c : std::vector<TCase>{
             {"independent, no limits", 1100, 0.0, 1.0, 0, 1000},
             {"one factor, no limits", 1100, 2e-5, 1.0, 0, 500},
             {"independent, at most 1 %, groups", 1100, 0.0, 0.01, 4, 1000},
             {"one factor, at most 1 %, groups", 1100, 2e-5, 0.01, 4, 500},
         }) {
        SCOPED_TRACE(c.Name);
        const TProblem p = pelmora::test::IndependentProblem(c.Assets, 2026, c.Common);
        const TWeightLimits limits = Limits(c.Assets, c.Max, 0.0, c.Groups, 0.1, 0.4);
        const TExactFrontier f = pelmora::test::SolveWithin(p, limits);
        ASSERT_TRUE(f.Ok()) << f.Error;
        EXPECT_GE(f.TurningPoints.size(), c.LeastPoints);
        for (const auto& t : f.TurningPoints) {
            SCOPED_TRACE("lambda " + std::to_string(t.Lambda));
            pelmora::test::ExpectOptimalWithin(p, limits, t.Weights, t.Lambda, 1e-10);
        }
    }
}

TEST(ExactLimits, AssetsThatLeaveAndComeBackStayOptimal)
{
    // Correlated assets leave the frontier and come back on it further down; count them over a
    // few problems, with and without limits, so that the test is sure to see some.
    std::size_t returns = 0;
    for (uint64_t seed = 300; seed < 310; ++seed) {
        const TProblem p = pelmora::test::RandomProblem(60, seed);
        for (const TWeightLimits& limits : {UnlimitedWeights(60), Limits(60, 0.08, 0.0, 3, 0.2, 0.5)}) {
            const TExactFrontier f = pelmora::test::SolveWithin(p, limits);
            pelmora::test::ExpectSoundFrontierWithin(p, limits, f);
            std::vector<int> seen(60, 0);  // 0 never held above its lower limit, 1 held, 2 held and left
            for (const auto& t : f.TurningPoints)
                for (std::size_t i = 0; i < 60; ++i) {
                    const bool held = t.Weights[i] > limits.Min[i];
                    if (held && seen[i] == 2)
                        ++returns;
                    seen[i] = held ? 1 : (seen[i] == 1 ? 2 : seen[i]);
                }
        }
    }
    EXPECT_GT(returns, 0u);
}

TEST(ExactLimits, AssetsThatTurnAtTheSameLambdaAreOneTurningPoint)
{
    // Two pairs of independent assets with equal means and risks: each pair joins at one lambda.
    TProblem p;
    const std::vector<double> means{1e-3, 6e-4, 6e-4, 3e-4, 3e-4}, variances{4e-4, 2e-4, 2e-4, 1e-4, 1e-4};
    p.Means = means;
    p.Cov.assign(25, 0.0);
    for (std::size_t i = 0; i < 5; ++i)
        p.Cov[i * 5 + i] = variances[i];
    // Also within limits: the last pair may hold at most 30 % together.
    TWeightLimits capped = UnlimitedWeights(5);
    capped.Group = {-1, -1, -1, 0, 0};
    capped.Groups.push_back({"Last two", 0.0, 0.3});
    for (const TWeightLimits& limits : {UnlimitedWeights(5), capped}) {
        const TExactFrontier f = pelmora::test::SolveWithin(p, limits);
        pelmora::test::ExpectSoundFrontierWithin(p, limits, f);
        for (const auto& t : f.TurningPoints) {
            EXPECT_EQ(t.Weights[1], t.Weights[2]);
            EXPECT_EQ(t.Weights[3], t.Weights[4]);
        }
    }
}

TEST(ExactLimits, TurningPointsWhereSeveralLimitsMeetLeaveTheRightFace)
{
    // At most 5 % per asset and five groups whose limits are multiples of 5 %: a group reaches
    // its limit just as its members reach theirs, so that several sides change at one lambda.
    // Taken one at a time, those changes could leave the walk in a face that held at that lambda
    // but not below it, and every turning point after it was wrong (these seeds all were).
    for (const std::size_t n : {40, 60}) {
        const TWeightLimits limits = FiveGroups(n, 0.05);
        for (const uint64_t seed : {0, 1, 6, 7}) {
            SCOPED_TRACE(std::to_string(n) + " assets, seed " + std::to_string(seed));
            const TProblem p = pelmora::test::RandomProblem(n, seed);
            pelmora::test::ExpectSoundFrontierWithin(p, limits, pelmora::test::SolveWithin(p, limits));
        }
    }
    // Here a group's last free member goes to its limit just as the members' limits add up to the
    // group's: the group holds its sum without a row, and its multiplier is anywhere between the
    // bounds its members' prices put on it, not 0 (the walk went wrong from the start of the
    // stretch that followed).
    const std::size_t n = 100;
    const TWeightLimits limits = FiveGroups(n, 0.05);
    const TProblem p = pelmora::test::RandomProblem(n, 41);
    pelmora::test::ExpectSoundFrontierWithin(p, limits, pelmora::test::SolveWithin(p, limits));
}

TEST(ExactLimits, RoundNumbersAndTwinsGiveTheOptimalPortfolioAlongEveryStretch)
{
    // Taken one event at a time, such corners left the walk on a wrong path: the start was not the
    // least-variance portfolio of the highest return, or a stretch below a turning point was not
    // optimal (each of these problems was). Every stretch is now checked against the exact linear
    // programme and found afresh where it fails.
    for (const uint64_t seed : {9001, 9002, 9005, 9006, 9008, 9014, 9015, 9084, 9120, 9211, 9555, 11455}) {
        const TRoundProblem r = RoundNumberProblem(seed);
        ASSERT_TRUE(Feasible(r));
        SCOPED_TRACE("round numbers, seed " + std::to_string(seed));
        ExpectOptimalThroughout(r);
    }
    for (const uint64_t seed : {1, 2, 11, 13}) {
        SCOPED_TRACE("twins, seed " + std::to_string(seed));
        ExpectOptimalThroughout(TwinsProblem(seed));
    }
}

// A long scan of such problems, for changes to the walk (about a second per thousand problems):
//   pelmora_core_tests --gtest_also_run_disabled_tests --gtest_filter='*ScanOfCorners*'
// PELMORA_SCAN_SCALE=25 runs 25 times as many, PELMORA_SCAN_ONLY=k problem k of each kind alone. It prints how many
// problems of each kind went wrong anywhere (at a turning point or halfway along a stretch) and fails if any did.
TEST(ExactLimits, DISABLED_ScanOfCorners)
{
    const char* scaleText = std::getenv("PELMORA_SCAN_SCALE");
    const int scale = scaleText ? std::max(1, std::atoi(scaleText)) : 1;
    struct TKind {
        const char* Name;
        int Count;
        std::function<TRoundProblem(uint64_t)> Make;
    };
    const std::vector<TKind> kinds{
        {"factor model, 5 % per asset, five groups", 360,
         [](uint64_t seed) {
             const std::size_t n = std::size_t(40 + 30 * (seed % 3));
             return TRoundProblem{pelmora::test::RandomProblem(n, seed, 1 + 2 * (seed % 2), seed % 4 >= 2),
                                  FiveGroups(n, 0.05)};
         }},
        {"twins", 72, TwinsProblem},
        {"round numbers", 600, [](uint64_t seed) { return RoundNumberProblem(seed + 9000); }},
        {"mixed", 400, [](uint64_t seed) { return MixedProblem(seed + 77000); }},
        {"an asset without risk, 25 % per asset, five groups", 200,
         [](uint64_t seed) {
             const std::size_t n = std::size_t(12 + 8 * (seed % 3));
             return TRoundProblem{pelmora::test::RandomProblem(n, seed + 5000, 1 + seed % 2, seed % 4 >= 2, 1),
                                  FiveGroups(n, 0.25)};
         }},
    };
    for (const TKind& kind : kinds) {
        int runs = 0, wrong = 0;
        const char* only = std::getenv("PELMORA_SCAN_ONLY");
        for (int k = only ? std::atoi(only) : 0; k < (only ? std::atoi(only) + 1 : kind.Count * scale); ++k) {
            const TRoundProblem r = kind.Make(uint64_t(k));
            if (!Feasible(r))
                continue;
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
                ExpectOptimalThroughout(r);
            }
            ++runs;
            if (failures.size() > 0) {
                ++wrong;
                const TExactFrontier f = pelmora::test::SolveWithin(r.Problem, r.Limits);
                std::printf("%s, problem %d: %s\n", kind.Name, k,
                            f.Ok() ? failures.GetTestPartResult(0).message() : f.Error.c_str());
                for (int m = 1; m < failures.size() && std::getenv("PELMORA_SCAN_ONLY"); ++m)
                    std::printf("  %s\n", failures.GetTestPartResult(m).message());
            }
        }
        std::printf("%s: %d of %d problems wrong\n", kind.Name, wrong, runs);
        EXPECT_EQ(wrong, 0) << kind.Name;
    }
}
