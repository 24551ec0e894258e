// The exact frontier against solutions from elsewhere: an independent QP solver's optima
// (tests/fixtures/exact/reference.txt, written by tools/make_exact_fixtures.py), and the
// simulation, whose sampled optima can come close to the exact ones but never beat them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExactTestSupport.h"
#include "model/Random.h"
#include "optimization/RunTestSupport.h"
#include "optimization/core/FeasibleAreaSimulation.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// One "point" line of the reference fixture: the trade-off lambda, the independent solver's return
// and std. dev. there, and its weights.
struct TReferencePoint {
    double Lambda = 0.0, Return = 0.0, StdDev = 0.0;
    std::vector<double> Weights;
};

// One fixture case. Rf is handed to Solve, and the min-variance, max-Sharpe and point entries are
// what the solved frontier must reproduce.
struct TReferenceCase {
    std::string Name;
    pelmora::test::TProblem Problem;
    double Rf = 0.0;
    double MinStdDev = 0.0;
    std::vector<double> MinWeights;
    double MaxSharpe = 0.0;
    std::vector<double> SharpeWeights;
    std::vector<TReferencePoint> Points;
};

std::vector<TReferenceCase> ReadReference()
{
    // The callback reads the three keywords the cases use, and lines with any other word leave the
    // case unchanged. For "minvar" and "maxsharpe" the first number is the value and the rest are
    // weights, so "minvar 0.01 0.3 0.7" gives MinStdDev 0.01 and weights {0.3, 0.7}.
    return ReadFixtureCases<TReferenceCase>(
        PELMORA_FIXTURES "/exact/reference.txt",
        [](TReferenceCase& c, const std::string& word, const std::vector<double>& v) {
            if (word == "minvar") {
                c.MinStdDev = v.front();
                c.MinWeights.assign(v.begin() + 1, v.end());
            } else if (word == "maxsharpe") {
                c.MaxSharpe = v.front();
                c.SharpeWeights.assign(v.begin() + 1, v.end());
            } else if (word == "point") {
                // Layout of a point line: v[0] lambda, v[1] return, v[2] std. dev., then one
                // weight per asset.
                c.Points.push_back({v[0], v[1], v[2], std::vector<double>(v.begin() + 3, v.end())});
            }
        });
}

// The frontier portfolio for the trade-off lambda: between the two turning points around it the
// weights are affine in lambda.
std::vector<double> WeightsAt(const TExactFrontier& f, double lambda)
{
    // The turning points run from the largest lambda (front, the top-return end) downward. A
    // lambda at or above the front's gives the front's weights, and the lambda must not lie below
    // the last turning point's.
    const auto& points = f.TurningPoints;
    if (lambda >= points.front().Lambda)
        return points.front().Weights;
    std::size_t k = 0;
    // Stops at the first k with points[k+1].Lambda <= lambda, so lambda lies in
    // (points[k+1].Lambda, points[k].Lambda].
    while (points[k + 1].Lambda > lambda)
        ++k;
    // With lambdas 2 and 0.5 around lambda 1, t = (2 - 1) / (2 - 0.5) = 2/3, so the weights are
    // two thirds of the way from point k to point k+1.
    const double t = (points[k].Lambda - lambda) / (points[k].Lambda - points[k + 1].Lambda);
    std::vector<double> w(points[k].Weights.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = points[k].Weights[i] + t * (points[k + 1].Weights[i] - points[k].Weights[i]);
    return w;
}

void ExpectWeightsNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance)
{
    // A failed ASSERT here leaves only this helper; the caller's remaining checks still run.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "asset " << i;
}

}  // namespace

TEST(ExactReference, MatchesAnIndependentQuadraticProgrammingSolution)
{
    const std::vector<TReferenceCase> cases = ReadReference();
    // The fixture holds exactly two cases, so a short or extra read fails here rather than passing
    // with fewer comparisons.
    ASSERT_EQ(cases.size(), 2u);
    for (const TReferenceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const pelmora::test::TProblem& p = c.Problem;
        // Cov is the full n x n matrix stored flat.
        ASSERT_EQ(p.Cov.size(), p.Count() * p.Count());
        const TExactFrontier f = pelmora::test::Solve(p, c.Rf);
        pelmora::test::ExpectSoundFrontier(p, f);

        // The relative tolerance gets an absolute floor of 1e-15, so a zero minimum std. dev.
        // still compares.
        EXPECT_NEAR(f.MinVariance.StdDev, c.MinStdDev, 1e-9 * c.MinStdDev + 1e-15);
        ExpectWeightsNear(f.MinVariance.Weights, c.MinWeights, 1e-9);
        // MaxSharpe is optional; asserting first keeps the dereference below from running on an
        // empty value.
        ASSERT_TRUE(f.MaxSharpe);
        EXPECT_NEAR(f.MaxSharpe->Sharpe, c.MaxSharpe, 1e-9 * c.MaxSharpe);
        ExpectWeightsNear(f.MaxSharpe->Weights, c.SharpeWeights, 1e-9);

        ASSERT_FALSE(c.Points.empty());
        for (const TReferencePoint& point : c.Points) {
            SCOPED_TRACE("lambda " + std::to_string(point.Lambda));
            // Each reference lambda is interpolated on the solved frontier, and the return and
            // std. dev. are recomputed from those weights, not read from the frontier.
            const std::vector<double> w = WeightsAt(f, point.Lambda);
            ExpectWeightsNear(w, point.Weights, 1e-9);
            EXPECT_NEAR(pelmora::test::PortfolioReturn(p, w), point.Return, 1e-9 * std::abs(point.Return));
            EXPECT_NEAR(std::sqrt(pelmora::test::PortfolioVariance(p, w)), point.StdDev, 1e-9 * point.StdDev + 1e-15);
        }
    }
}

TEST(ExactReference, TheSimulationsSampledOptimaNeverBeatTheExactOnes)
{
    struct TCase {
        const char* Name;
        pelmora::test::TProblem Problem;
        int32_t ChartType;
    };
    // Two assets with daily means 0.001 and 0.002, variances 0.0004 and 0.0009 and covariance
    // 0.0001, stored row by row.
    const pelmora::test::TProblem example{{0.001, 0.002}, {0.0004, 0.0001, 0.0001, 0.0009}};
    // Chart type 1 is the exhaustive run and 2 the random one, as the case names give them.
    for (const TCase& c : std::vector<TCase>{
             {"two assets, exhaustive", example, 1},
             {"two assets, random", example, 2},
             {"5 assets, random", pelmora::test::RandomProblem(5, 77), 2},
             {"12 assets, exhaustive", pelmora::test::RandomProblem(12, 78), 1},
             {"12 assets with ties and an asset without risk, random", pelmora::test::RandomProblem(12, 79, 2, true, 1),
              2},
         }) {
        SCOPED_TRACE(c.Name);
        TOptimizationRunState state;
        TParameters params;
        params.FRiskFreeRate = 6.0;  // daily 2.3e-4, above the asset without risk: the tangency exists
        params.FDaysPerYear = 250;
        TFakeRunHost host(state);
        host.ChartType = c.ChartType;
        // Bounds the fake host's run so each case ends after a fixed amount of work.
        host.StopAfterTurns = 30000;
        auto group = MakeGroup(c.Problem.Means, c.Problem.Cov);
        // A fixed seed makes the sampled optima, and so the closeness checks below, the same on
        // every run.
        pelmora::SetRandomSeed(2024u);
        // The run leaves its best sampled Sharpe ratio and lowest std. dev. in the group, and both
        // are read below.
        FeasibleArea_Markowitz_DrawingSequence(state, *group, params, host);

        const TExactFrontier exact = ExactFrontier(*group, params);
        ASSERT_TRUE(exact.Ok()) << exact.Error;
        ASSERT_TRUE(exact.MaxSharpe);
        const double sharpe = exact.MaxSharpe->Sharpe;
        const double minimum = exact.MinVariance.StdDev;
        // Only rounding is allowed past the exact values: 1e-12 relative.
        EXPECT_LE(group->SharpeOptimum, sharpe + 1e-12 * std::abs(sharpe));
        EXPECT_GE(group->StdDevOptimum, minimum - 1e-12 * minimum);
        // The run gets close, so the comparison is a real one.
        EXPECT_GT(group->SharpeOptimum, sharpe - 0.05 * std::abs(sharpe));
        // The sampled minimum std. dev. must come within 20 % of the exact one, plus 1e-3.
        EXPECT_LT(group->StdDevOptimum, 1.2 * minimum + 1e-3);
    }
}
