#pragma once
// The optimality (KKT) conditions of a frontier portfolio within weight limits, checked from its
// weights alone, for the tests of the limited frontier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ExactTestSupport.h"
#include "optimization/exact/core/WeightLimits.h"

namespace pelmora::test {

// The weights meet the limits, and they minimise w'Sw/2 - lambda mu'w among all portfolios that
// do: with g = Sw - lambda mu there are a budget multiplier gamma and group multipliers nu with
// g_i - gamma - nu_group(i) = 0 for a free asset, >= 0 at its lower, <= 0 at its upper limit, and
// nu >= 0 for a group at its lower limit, <= 0 at its upper, 0 in between. The free assets of a
// group give gamma + nu directly; what is left are bounds on gamma, which must leave room.
inline void ExpectOptimalWithin(const TProblem& p, const TWeightLimits& limits, const std::vector<double>& w,
                                double lambda, double tolerance = 1e-10)
{
    const std::size_t n = p.Count();
    ASSERT_EQ(w.size(), n);
    const double edge = 1e-12;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_GE(w[i], limits.Min[i] - edge) << "asset " << i;
        EXPECT_LE(w[i], limits.Max[i] + edge) << "asset " << i;
        sum += w[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    const std::size_t groups = limits.Groups.size();
    std::vector<double> groupSum(groups, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        if (limits.Group[i] >= 0)
            groupSum[std::size_t(limits.Group[i])] += w[i];
    for (std::size_t g = 0; g < groups; ++g) {
        EXPECT_GE(groupSum[g], limits.Groups[g].Min - edge) << "group " << g;
        EXPECT_LE(groupSum[g], limits.Groups[g].Max + edge) << "group " << g;
    }

    // S w over the held assets only: long walks check thousands of portfolios of a thousand assets.
    std::vector<double> h(n, 0.0);
    for (std::size_t j = 0; j < n; ++j)
        if (w[j] != 0.0)
            for (std::size_t i = 0; i < n; ++i)
                h[i] += p.Cov[j * n + i] * w[j];
    std::vector<double> grad(n);
    double scale = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        grad[i] = h[i] - lambda * p.Means[i];
        scale = std::max({scale, std::abs(h[i]), std::abs(lambda * p.Means[i])});
    }
    if (scale == 0.0)
        return;
    const double slack = tolerance * scale;
    auto freeAsset = [&](std::size_t i) { return w[i] > limits.Min[i] + edge && w[i] < limits.Max[i] - edge; };
    auto atLower = [&](std::size_t i) { return !freeAsset(i) && w[i] <= limits.Min[i] + edge; };

    // Bounds on gamma from above and below.
    double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
    auto atLeast = [&](double v) { low = std::max(low, v); };
    auto atMost = [&](double v) { high = std::min(high, v); };
    for (std::size_t i = 0; i < n; ++i) {
        if (limits.Group[i] >= 0 || limits.Min[i] == limits.Max[i])
            continue;
        if (freeAsset(i)) {
            atLeast(grad[i]);
            atMost(grad[i]);
        } else if (atLower(i)) {
            atMost(grad[i]);
        } else {
            atLeast(grad[i]);
        }
    }
    for (std::size_t g = 0; g < groups; ++g) {
        const bool groupAtLower = groupSum[g] <= limits.Groups[g].Min + edge;
        const bool groupAtUpper = groupSum[g] >= limits.Groups[g].Max - edge;
        // c = gamma + nu: fixed by the free members, else bounded by the fixed ones.
        double cLow = -std::numeric_limits<double>::infinity(), cHigh = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < n; ++i) {
            if (limits.Group[i] != int32_t(g) || limits.Min[i] == limits.Max[i])
                continue;
            if (freeAsset(i)) {
                cLow = std::max(cLow, grad[i]);
                cHigh = std::min(cHigh, grad[i]);
            } else if (atLower(i)) {
                cHigh = std::min(cHigh, grad[i]);
            } else {
                cLow = std::max(cLow, grad[i]);
            }
        }
        EXPECT_LE(cLow, cHigh + slack) << "group " << g << " at lambda " << lambda;
        // nu = c - gamma: >= 0 at the lower limit (c >= gamma), <= 0 at the upper, 0 between.
        if (!groupAtLower)
            atLeast(cLow);  // nu <= 0 possible: gamma >= c for some c >= cLow
        if (!groupAtUpper)
            atMost(cHigh);
    }
    EXPECT_LE(low, high + slack) << "no budget multiplier fits at lambda " << lambda;
}

// Every turning point optimal within the limits, the chain ordered from the highest return to
// the least risk, and the best Sharpe ratio not beaten anywhere on it.
inline void ExpectSoundFrontierWithin(const TProblem& p, const TWeightLimits& limits, const TExactFrontier& f,
                                      double tolerance = 1e-10)
{
    ASSERT_TRUE(f.Ok()) << f.Error;
    ASSERT_FALSE(f.TurningPoints.empty());
    ASSERT_EQ(f.Segments.size(), f.TurningPoints.size() - 1);
    EXPECT_EQ(f.TurningPoints.back().Lambda, 0.0);
    for (std::size_t k = 0; k < f.TurningPoints.size(); ++k) {
        SCOPED_TRACE("turning point " + std::to_string(k));
        const TExactTurningPoint& t = f.TurningPoints[k];
        ExpectOptimalWithin(p, limits, t.Weights, t.Lambda, tolerance);
        EXPECT_NEAR(t.Return, PortfolioReturn(p, t.Weights), 1e-15);
        EXPECT_NEAR(t.StdDev * t.StdDev, PortfolioVariance(p, t.Weights), 1e-16);
        if (k > 0) {
            const TExactTurningPoint& before = f.TurningPoints[k - 1];
            EXPECT_LT(t.Lambda, before.Lambda);
            EXPECT_LE(t.Return, before.Return * (1 + 1e-12) + 1e-15);
            EXPECT_LE(t.StdDev, before.StdDev * (1 + 1e-12));
        }
    }
    if (f.MaxSharpe) {
        const TExactTangency& s = *f.MaxSharpe;
        for (std::size_t k = 0; k + 1 < f.TurningPoints.size(); ++k)
            for (int step = 0; step <= 20; ++step) {
                const TExactRiskReturn point = ExactFrontierAt(f, k, step / 20.0);
                if (point.StdDev > 0.0) {
                    EXPECT_LE((point.Return - f.RiskFreeRate) / point.StdDev, s.Sharpe * (1 + 1e-12));
                }
            }
    }
}

// Between the turning points too: the frontier is linear in lambda between two of them, so the
// portfolio halfway must be optimal at the lambda halfway; and above the first one the first
// portfolio must stay optimal.
inline void ExpectOptimalAlongStretches(const TProblem& p, const TWeightLimits& limits, const TExactFrontier& f,
                                        double tolerance = 1e-10)
{
    ASSERT_TRUE(f.Ok()) << f.Error;
    const std::vector<TExactTurningPoint>& t = f.TurningPoints;
    ExpectOptimalWithin(p, limits, t.front().Weights, 4.0 * t.front().Lambda + 1e-3, tolerance);
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
        SCOPED_TRACE("stretch " + std::to_string(k));
        std::vector<double> w(p.Count());
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] = 0.5 * (t[k].Weights[i] + t[k + 1].Weights[i]);
        ExpectOptimalWithin(p, limits, w, 0.5 * (t[k].Lambda + t[k + 1].Lambda), tolerance);
    }
}

inline TExactFrontier SolveWithin(const TProblem& p, const TWeightLimits& limits, double rf = 0.0)
{
    TExactFrontierInput input;
    input.Means = p.Means;
    input.Covariances = p.Cov;
    input.RiskFreeRate = rf;
    return ExactFrontier(input, limits);
}

}  // namespace pelmora::test
