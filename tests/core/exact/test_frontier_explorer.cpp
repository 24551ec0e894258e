// The efficient portfolio at a target return or std. dev., against an independent QP solver
// (tests/fixtures/exact/targets.txt, written by tools/make_frontier_fixtures.py), the targets at
// and beyond the frontier's ends, and the sampled frontier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "ExactTestSupport.h"
#include "optimization/exact/core/FrontierExplorer.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// One fixture target. StdDevTarget picks whether Target is a std. dev. or a return.
struct TTarget {
    bool StdDevTarget = false;
    double Target = 0.0;
    double Other = 0.0;  // the std. dev. at a target return, the return at a target std. dev.
    std::vector<double> Weights;
};

struct TTargetCase {
    std::string Name;
    TProblem Problem;
    double Rf = 0.0;
    std::vector<TTarget> Targets;
};

std::vector<TTargetCase> ReadTargets()
{
    // A "return" or "stddev" line holds the target, the other value, then the weights: "stddev
    // 0.01 0.0005 0.6 0.4" is a std. dev. target of 0.01 with return 0.0005 and weights {0.6,
    // 0.4}.
    return ReadFixtureCases<TTargetCase>(
        PELMORA_FIXTURES "/exact/targets.txt",
        [](TTargetCase& c, const std::string& word, const std::vector<double>& v) {
            if (word == "return" || word == "stddev")
                c.Targets.push_back({word == "stddev", v[0], v[1], std::vector<double>(v.begin() + 2, v.end())});
        });
}

double Sum(const std::vector<double>& w) { return std::accumulate(w.begin(), w.end(), 0.0); }

}  // namespace

TEST(FrontierExplorer, TargetsMatchAnIndependentSolver)
{
    const std::vector<TTargetCase> cases = ReadTargets();
    ASSERT_EQ(cases.size(), 2u);
    // The largest weight gap over every target of both cases, printed at the end as information
    // only; the per-weight checks do the testing.
    double largest = 0.0;
    for (const TTargetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_GT(c.Targets.size(), 10u);
        const TExactFrontier frontier = Solve(c.Problem, c.Rf);
        ASSERT_TRUE(frontier.Ok()) << frontier.Error;
        for (const TTarget& t : c.Targets) {
            SCOPED_TRACE((t.StdDevTarget ? "std. dev. " : "return ") + std::to_string(t.Target));
            const TFrontierTarget found =
                t.StdDevTarget ? FrontierAtStdDev(frontier, t.Target, 360) : FrontierAtReturn(frontier, t.Target, 360);
            // Portfolio is empty when no portfolio is found; the Problem text is shown then, and
            // must be empty when one is found.
            ASSERT_TRUE(found.Portfolio) << found.Problem;
            EXPECT_TRUE(found.Problem.empty());
            const TFrontierPortfolio& p = *found.Portfolio;
            ASSERT_EQ(p.Weights.size(), t.Weights.size());
            for (std::size_t i = 0; i < p.Weights.size(); ++i) {
                EXPECT_NEAR(p.Weights[i], t.Weights[i], 1e-9) << "asset " << i;
                EXPECT_GE(p.Weights[i], 0.0);
                largest = std::max(largest, std::abs(p.Weights[i] - t.Weights[i]));
            }
            EXPECT_NEAR(Sum(p.Weights), 1.0, 1e-12);
            // The return is the target itself at a return target, and the fixture's other value at
            // a std. dev. target; the std. dev. check mirrors this.
            EXPECT_NEAR(p.Return, t.StdDevTarget ? t.Other : t.Target, 1e-9 * std::abs(p.Return));
            EXPECT_NEAR(p.StdDev, t.StdDevTarget ? t.Target : t.Other, 1e-9 * p.StdDev + 1e-15);
            // The values belong to the weights.
            EXPECT_NEAR(p.Return, PortfolioReturn(c.Problem, p.Weights), 1e-15);
            // Squared std. dev. against the variance of the returned weights, to 1e-16.
            EXPECT_NEAR(p.StdDev * p.StdDev, PortfolioVariance(c.Problem, p.Weights), 1e-16);
            // The Sharpe ratio is only checked where there is risk to divide by.
            if (p.StdDev > 0.0) {
                EXPECT_DOUBLE_EQ(p.Sharpe, (p.Return - c.Rf) / p.StdDev);
            }
        }
    }
    std::cout << "largest weight difference against the QP: " << largest << '\n';
}

// Searching by a turning point's own return or std. dev. must give back that turning point bit for
// bit, not an interpolation with rounding in it.
TEST(FrontierExplorer, TurningPointsAreHitExactly)
{
    const TProblem problem = RandomProblem(12, 7, 1, true);
    const TExactFrontier frontier = Solve(problem, 1e-4);
    ASSERT_TRUE(frontier.Ok()) << frontier.Error;
    ASSERT_GT(frontier.TurningPoints.size(), 3u);
    for (std::size_t k = 0; k < frontier.TurningPoints.size(); ++k) {
        SCOPED_TRACE("turning point " + std::to_string(k));
        const TExactTurningPoint& point = frontier.TurningPoints[k];
        for (const TFrontierTarget& found :
             {FrontierAtReturn(frontier, point.Return, 252), FrontierAtStdDev(frontier, point.StdDev, 252)}) {
            ASSERT_TRUE(found.Portfolio) << found.Problem;
            EXPECT_EQ(found.Portfolio->Weights, point.Weights);
            EXPECT_EQ(found.Portfolio->Return, point.Return);
            EXPECT_EQ(found.Portfolio->StdDev, point.StdDev);
        }
    }
}

TEST(FrontierExplorer, TargetsAtAndBeyondTheEnds)
{
    // Means 0.05 % to 0.1 % a day: with 250 days the frontier's returns in percent a year.
    const TProblem problem = RandomProblem(6, 3);
    const TExactFrontier frontier = Solve(problem);
    ASSERT_TRUE(frontier.Ok()) << frontier.Error;
    // The front turning point is the end with the highest return and risk; MinVariance is the end
    // with the least risk.
    const TExactTurningPoint& top = frontier.TurningPoints.front();
    const TExactPortfolio& least = frontier.MinVariance;
    const int days = 250;
    const double rootDays = std::sqrt(double(days));

    // At the ends, also as read back from annual percent: the end portfolios themselves.
    for (double factor : {1.0, 1.0 + 1e-14, 1.0 - 1e-14}) {
        const TFrontierTarget high = FrontierAtReturn(frontier, top.Return * factor, days);
        ASSERT_TRUE(high.Portfolio) << high.Problem;
        EXPECT_EQ(high.Portfolio->Weights, top.Weights);
        const TFrontierTarget risky = FrontierAtStdDev(frontier, top.StdDev * factor, days);
        ASSERT_TRUE(risky.Portfolio) << risky.Problem;
        EXPECT_EQ(risky.Portfolio->Weights, top.Weights);
        const TFrontierTarget safe = FrontierAtStdDev(frontier, least.StdDev * factor, days);
        ASSERT_TRUE(safe.Portfolio) << safe.Problem;
        EXPECT_EQ(safe.Portfolio->Weights, least.Weights);
        const TFrontierTarget low = FrontierAtReturn(frontier, least.Return * factor, days);
        ASSERT_TRUE(low.Portfolio) << low.Problem;
        EXPECT_EQ(low.Portfolio->Weights, least.Weights);
    }

    // Beyond: no portfolio, one sentence in annual percent with the end's value.
    struct TBeyond {
        TFrontierTarget Found;
        std::string Start;
        double Shown;  // the end in annual percent
    };
    // Each target is 1 % past an end, except a return of -1.0, which lies far below. Shown is 100
    // x days x daily return, and for std. dev. 100 x sqrt(days) x daily std. dev.; a daily return
    // of 0.001 over 250 days shows 25.
    const std::vector<TBeyond> beyond = {
        {FrontierAtReturn(frontier, top.Return * 1.01, days), "The highest return on the frontier is ",
         100.0 * days * top.Return},
        {FrontierAtReturn(frontier, least.Return * 0.99, days), "Below ", 100.0 * days * least.Return},
        {FrontierAtStdDev(frontier, top.StdDev * 1.01, days), "The highest std. dev. on the frontier is ",
         100.0 * rootDays * top.StdDev},
        {FrontierAtStdDev(frontier, least.StdDev * 0.99, days),
         "No portfolio has less risk than the minimum-variance portfolio, with a std. dev. of ",
         100.0 * rootDays * least.StdDev},
        {FrontierAtReturn(frontier, -1.0, days), "Below ", 100.0 * days * least.Return},
    };
    for (const TBeyond& b : beyond) {
        SCOPED_TRACE(b.Found.Problem);
        EXPECT_FALSE(b.Found.Portfolio);
        // rfind from position 0 returning 0 means the sentence starts with Start.
        EXPECT_EQ(b.Found.Problem.rfind(b.Start, 0), 0u);
        EXPECT_EQ(b.Found.Problem.back(), '.');
        const std::size_t at = b.Start.size();
        // The number right after Start, to 0.05, since the sentence rounds it.
        EXPECT_NEAR(std::stod(b.Found.Problem.substr(at)), b.Shown, 0.05);
        EXPECT_NE(b.Found.Problem.find(" %"), std::string::npos);
    }
    // Below the minimum-variance return, the sentence also explains that this part of the frontier
    // is not efficient.
    EXPECT_NE(
        beyond[1].Found.Problem.find(" return the frontier is not efficient: the minimum-variance portfolio has "),
        std::string::npos);
}

TEST(FrontierExplorer, SentencesKeepTheEndOnItsSideOfTheTarget)
{
    // Two assets whose highest return, a year of 100 days, is 31.16 %: someone asking for
    // 31.17 % is not told that the highest is 31.2 %.
    TProblem problem;
    // 0.003116 a day over 100 days is 31.16 %.
    problem.Means = {0.003116, 0.001};
    problem.Cov = {4e-4, 1e-5, 1e-5, 1e-4};
    const TExactFrontier frontier = Solve(problem);
    ASSERT_TRUE(frontier.Ok());
    // The target 31.17 % is just above the highest, so the end keeps two decimals: rounding to
    // 31.2 would put it above the target.
    EXPECT_EQ(FrontierAtReturn(frontier, 0.3117 / 100, 100).Problem, "The highest return on the frontier is 31.16 %.");
    // With a target of 40 %, the shorter 31.2 % still lies below it and is used.
    EXPECT_EQ(FrontierAtReturn(frontier, 0.40 / 100, 100).Problem, "The highest return on the frontier is 31.2 %.");
}

TEST(FrontierExplorer, SampleHoldsEveryTurningPointAndEvenSteps)
{
    for (uint64_t seed : {1u, 2u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The seeds give different problems, each built with its own further arguments.
        const TProblem problem = RandomProblem(10, seed, seed == 5 ? 2 : 1, seed == 2, seed == 5 ? 1 : 0);
        const TExactFrontier frontier = Solve(problem, 2e-4);
        ASSERT_TRUE(frontier.Ok()) << frontier.Error;
        // Even 0 or 1 requested points still yield every turning point; only 2 or more add even
        // steps.
        for (std::size_t points : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(100)}) {
            SCOPED_TRACE("points " + std::to_string(points));
            const std::vector<TFrontierPortfolio> sample = SampleFrontier(frontier, points);
            // The sample holds the turning points plus at most the requested points, fewer where
            // they coincide.
            ASSERT_GE(sample.size(), frontier.TurningPoints.size());
            EXPECT_LE(sample.size(), frontier.TurningPoints.size() + points);
            // Ordered from the least-risk end to the top-return end.
            EXPECT_EQ(sample.front().Weights, frontier.MinVariance.Weights);
            EXPECT_EQ(sample.back().Weights, frontier.TurningPoints.front().Weights);
            for (const TExactTurningPoint& point : frontier.TurningPoints)
                EXPECT_NE(std::find_if(sample.begin(), sample.end(),
                                       [&](const TFrontierPortfolio& p) { return p.Weights == point.Weights; }),
                          sample.end());
            for (std::size_t i = 0; i < sample.size(); ++i) {
                const TFrontierPortfolio& p = sample[i];
                EXPECT_NEAR(Sum(p.Weights), 1.0, 1e-12) << i;
                EXPECT_GE(*std::min_element(p.Weights.begin(), p.Weights.end()), 0.0) << i;
                EXPECT_NEAR(p.Return, PortfolioReturn(problem, p.Weights), 1e-15) << i;
                EXPECT_NEAR(p.StdDev * p.StdDev, PortfolioVariance(problem, p.Weights), 1e-16) << i;
                if (p.StdDev > 0.0) {
                    EXPECT_DOUBLE_EQ(p.Sharpe, (p.Return - 2e-4) / p.StdDev) << i;
                } else {
                    // A portfolio without risk has a NaN Sharpe ratio.
                    EXPECT_TRUE(std::isnan(p.Sharpe)) << i;
                }
                // Return never falls along the sample, and std. dev. only by rounding (1e-15).
                if (i > 0) {
                    EXPECT_GE(p.Return, sample[i - 1].Return) << i;
                    EXPECT_GE(p.StdDev, sample[i - 1].StdDev - 1e-15) << i;
                }
            }
            // The evenly spaced returns are all there.
            const double low = frontier.MinVariance.Return;
            const double high = frontier.TurningPoints.front().Return;
            // Spacing needs at least two points: r = low + (high - low) i / (points - 1), so two
            // points give exactly low and high.
            for (std::size_t i = 0; points >= 2 && i < points; ++i) {
                const double r = low + (high - low) * double(i) / double(points - 1);
                EXPECT_NE(std::find_if(sample.begin(), sample.end(),
                                       [&](const TFrontierPortfolio& p) { return std::abs(p.Return - r) <= 1e-15; }),
                          sample.end())
                    << r;
            }
        }
    }
}
