// The exact frontier within weight limits against an independent QP solver's optima
// (tests/fixtures/exact/limits.txt, written by tools/make_limits_fixtures.py): limits that bind
// and limits that do not, an asset held at a fixed weight, groups whose maxima add up to 100 %.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LimitsTestSupport.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;

namespace {

// One case of the fixture file. MinStdDev and MinWeights come from its "minvar" line, and Points
// holds one entry per "point" line: the lambda first, then the reference solver's weights at that
// lambda.
struct TLimitsCase {
    std::string Name;
    pelmora::test::TProblem Problem;
    TWeightLimits Limits;
    double MinStdDev = 0.0;
    std::vector<double> MinWeights;
    std::vector<std::pair<double, std::vector<double>>> Points;  // lambda, weights
};

// Reads every number left on the line after its keyword, stopping at the end of the line or at the
// first word that is not a number, so a keyword with nothing after it gives an empty vector.
std::vector<double> Numbers(std::istringstream& line)
{
    std::vector<double> values;
    double v = 0.0;
    while (line >> v)
        values.push_back(v);
    return values;
}

// A "case" line opens a new case, and every line after it fills that case until the next "case".
// If the file cannot be opened, the loop reads nothing and an empty list comes back, which the
// count check in the test then reports.
std::vector<TLimitsCase> ReadCases()
{
    std::ifstream in(PELMORA_FIXTURES "/exact/limits.txt");
    std::vector<TLimitsCase> cases;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        std::string word;
        line >> word;
        if (word == "case") {
            cases.emplace_back();
            // substr(5) drops the word "case" and the one space after it, so the rest of the line
            // is the name.
            cases.back().Name = text.substr(5);
            continue;
        }
        // Lines before the first "case" have no case to fill and are skipped.
        if (cases.empty())
            continue;
        TLimitsCase& c = cases.back();
        if (word == "means") {
            c.Problem.Means = Numbers(line);
        } else if (word == "cov") {
            // Several "cov" lines add up into one matrix, filled row by row. The test checks that
            // together they give n by n entries.
            for (double v : Numbers(line))
                c.Problem.Cov.push_back(v);
        } else if (word == "min") {
            c.Limits.Min = Numbers(line);
        } else if (word == "max") {
            c.Limits.Max = Numbers(line);
        } else if (word == "group") {
            for (double v : Numbers(line))
                c.Limits.Group.push_back(int32_t(v));
        } else if (word == "limits") {
            const std::vector<double> v = Numbers(line);
            // Groups are named by the order of their "limits" lines: the first is A, the second B,
            // and so on. The first number is the group's lower limit and the second its upper
            // limit.
            c.Limits.Groups.push_back({std::string(1, char('A' + c.Limits.Groups.size())), v[0], v[1]});
        } else if (word == "minvar") {
            const std::vector<double> v = Numbers(line);
            c.MinStdDev = v.front();
            c.MinWeights.assign(v.begin() + 1, v.end());
        } else if (word == "point") {
            const std::vector<double> v = Numbers(line);
            c.Points.push_back({v.front(), std::vector<double>(v.begin() + 1, v.end())});
        }
    }
    return cases;
}

// The frontier portfolio for lambda: affine in lambda between the turning points around it.
std::vector<double> WeightsAt(const TExactFrontier& f, double lambda)
{
    const auto& points = f.TurningPoints;
    // The turning points run from the highest lambda down. At or above the first one, the frontier
    // stays at its first portfolio.
    if (lambda >= points.front().Lambda)
        return points.front().Weights;
    std::size_t k = 0;
    // Stops at the stretch whose lambdas bracket the given one: points[k+1].Lambda <= lambda <
    // points[k].Lambda.
    while (points[k + 1].Lambda > lambda)
        ++k;
    // t is how far lambda lies down the stretch. With lambdas 0.5 and 0.2 around lambda 0.3, t =
    // 0.2 / 0.3 = 2/3, so the weights are one third of the first point's plus two thirds of the
    // second's.
    const double t = (points[k].Lambda - lambda) / (points[k].Lambda - points[k + 1].Lambda);
    std::vector<double> w(points[k].Weights.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = points[k].Weights[i] + t * (points[k + 1].Weights[i] - points[k].Weights[i]);
    return w;
}

}  // namespace

TEST(ExactLimitsReference, MatchesAnIndependentQuadraticProgrammingSolution)
{
    const std::vector<TLimitsCase> cases = ReadCases();
    // The count is fixed so that a missing or cut-short fixture fails here instead of passing with
    // fewer cases.
    ASSERT_EQ(cases.size(), 7u);
    for (const TLimitsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::size_t n = c.Problem.Count();
        ASSERT_EQ(c.Problem.Cov.size(), n * n);
        // The same risk-free rate of 1e-4 is used for every case. The minimum-variance standard
        // deviation is checked to a relative 1e-9, and each weight, both at the minimum and at
        // each fixture lambda, to an absolute 1e-9.
        const TExactFrontier f = pelmora::test::SolveWithin(c.Problem, c.Limits, 1e-4);
        pelmora::test::ExpectSoundFrontierWithin(c.Problem, c.Limits, f);
        EXPECT_NEAR(f.MinVariance.StdDev, c.MinStdDev, 1e-9 * c.MinStdDev);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(f.MinVariance.Weights[i], c.MinWeights[i], 1e-9) << "asset " << i;
        for (const auto& [lambda, weights] : c.Points) {
            SCOPED_TRACE("lambda " + std::to_string(lambda));
            const std::vector<double> w = WeightsAt(f, lambda);
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_NEAR(w[i], weights[i], 1e-9) << "asset " << i;
        }
    }
}
