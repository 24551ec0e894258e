#pragma once
// Problems and checks shared by the exact-frontier tests: random statistics from a factor model
// and the optimality (KKT) conditions of a frontier portfolio, checked from its weights alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <istream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "optimization/exact/core/ExactFrontier.h"

namespace pelmora::test {

struct TProblem {
    std::vector<double> Means;
    std::vector<double> Cov;  // n x n, row by row
    std::size_t Count() const { return Means.size(); }
    double C(std::size_t i, std::size_t j) const { return Cov[i * Means.size() + j]; }
};

// Independent assets with spread means and risks (about one turning point per asset), plus a
// common factor of variance `common` when it is not 0.
inline TProblem IndependentProblem(std::size_t n, uint64_t seed, double common = 0.0)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    TProblem p;
    p.Means.resize(n);
    p.Cov.assign(n * n, 0.0);
    std::vector<double> beta(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double risk = 0.005 + 0.02 * uniform(random);
        p.Cov[i * n + i] = risk * risk;
        p.Means[i] = 2e-4 * uniform(random) + 0.02 * risk * uniform(random);
        beta[i] = uniform(random);
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            p.Cov[i * n + j] += common * beta[i] * beta[j];
    return p;
}

// Daily-looking statistics: a covariance matrix from two factors plus specific risk, means
// from 0.01 % to 0.09 % a day. The highest mean, 0.1 %, belongs to `topTies` assets; options: a
// second group of three equal means (0.03 %), and `zeroVariance` assets without risk whose mean
// is 0.02 %.
inline TProblem RandomProblem(std::size_t n, uint64_t seed, std::size_t topTies = 1, bool middleTies = false,
                              std::size_t zeroVariance = 0)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    TProblem p;
    p.Means.resize(n);
    p.Cov.assign(n * n, 0.0);
    std::vector<double> beta1(n), beta2(n), specific(n);
    for (std::size_t i = 0; i < n; ++i) {
        beta1[i] = 0.8 + 0.4 * uniform(random);
        beta2[i] = 0.5 * uniform(random);
        specific[i] = 1e-4 * (1.2 + uniform(random));
        p.Means[i] = 5e-4 + 4e-4 * uniform(random);
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            p.Cov[i * n + j] = 1e-4 * beta1[i] * beta1[j] + 4e-5 * beta2[i] * beta2[j] + (i == j ? specific[i] : 0.0);
    // Distinct assets for each role, in a shuffled order: the tied highest means first, then
    // the assets without risk, the three equal middle means last.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t k = 0; k < topTies && k < n; ++k)
        p.Means[order[k]] = 1e-3;
    for (std::size_t k = topTies; k < topTies + zeroVariance && k < n; ++k) {
        const std::size_t z = order[k];
        for (std::size_t j = 0; j < n; ++j)
            p.Cov[z * n + j] = p.Cov[j * n + z] = 0.0;
        p.Means[z] = 2e-4;
    }
    if (middleTies && n >= topTies + zeroVariance + 3)
        for (std::size_t k = n - 3; k < n; ++k)
            p.Means[order[k]] = 3e-4;
    return p;
}

// The numbers left on a line of a fixture file.
inline std::vector<double> ReadNumbers(std::istream& line)
{
    std::vector<double> values;
    double v = 0.0;
    while (line >> v)
        values.push_back(v);
    return values;
}

// The cases of a fixture file written by the fixture scripts of tools/: "case NAME" starts a
// case, "rf", "means" and "cov" set its rate and problem, and every other line goes to
// `other(case, word, numbers)`.
template <typename TCase, typename TOther>
std::vector<TCase> ReadFixtureCases(const std::string& path, TOther other)
{
    std::ifstream in(path);
    std::vector<TCase> cases;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        std::string word;
        line >> word;
        if (word == "case") {
            cases.emplace_back();
            cases.back().Name = text.substr(5);
        } else if (word == "rf") {
            line >> cases.back().Rf;
        } else if (word == "means") {
            cases.back().Problem.Means = ReadNumbers(line);
        } else if (word == "cov") {
            for (double v : ReadNumbers(line))
                cases.back().Problem.Cov.push_back(v);
        } else if (!cases.empty()) {
            other(cases.back(), word, ReadNumbers(line));
        }
    }
    return cases;
}

inline TExactFrontier Solve(const TProblem& p, double rf = 0.0)
{
    TExactFrontierInput input;
    input.Means = p.Means;
    input.Covariances = p.Cov;
    input.RiskFreeRate = rf;
    return ExactFrontier(input);
}

inline std::vector<double> CovTimes(const TProblem& p, const std::vector<double>& w)
{
    const std::size_t n = p.Count();
    std::vector<double> h(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            h[i] += p.C(i, j) * w[j];
    return h;
}

inline double PortfolioVariance(const TProblem& p, const std::vector<double>& w)
{
    const std::vector<double> h = CovTimes(p, w);
    double v = 0.0;
    for (std::size_t i = 0; i < p.Count(); ++i)
        v += w[i] * h[i];
    return v;
}

inline double PortfolioReturn(const TProblem& p, const std::vector<double>& w)
{
    double r = 0.0;
    for (std::size_t i = 0; i < p.Count(); ++i)
        r += w[i] * p.Means[i];
    return r;
}

// The weights are a long-only portfolio, and they minimise w'Sw/2 - lambda mu'w over all
// long-only portfolios: with h = Sw and a multiplier gamma, h_i - lambda mu_i = gamma for every
// held asset and >= gamma for every other one. Residuals are relative to the size of the terms.
inline void ExpectOptimal(const TProblem& p, const std::vector<double>& w, double lambda, double tolerance = 1e-10)
{
    const std::size_t n = p.Count();
    ASSERT_EQ(w.size(), n);
    double sum = 0.0;
    for (double x : w) {
        EXPECT_GE(x, -1e-12);
        sum += x;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    const std::vector<double> h = CovTimes(p, w);
    double gamma = 0.0;
    std::size_t held = 0;
    double scale = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        scale = std::max({scale, std::abs(h[i]), std::abs(lambda * p.Means[i])});
        if (w[i] > 0.0) {
            gamma += h[i] - lambda * p.Means[i];
            ++held;
        }
    }
    ASSERT_GT(held, 0u);
    gamma /= double(held);
    scale = std::max(scale, std::abs(gamma));
    if (scale == 0.0)
        return;  // only assets without risk at lambda = 0: every portfolio of them is optimal
    for (std::size_t i = 0; i < n; ++i) {
        const double eta = (h[i] - lambda * p.Means[i] - gamma) / scale;
        if (w[i] > 0.0)
            EXPECT_NEAR(eta, 0.0, tolerance) << "held asset " << i << " at lambda " << lambda;
        else
            EXPECT_GE(eta, -tolerance) << "asset " << i << " left out at lambda " << lambda;
    }
}

// Every turning point optimal, the chain ordered from the highest return to the least risk,
// the minimum-variance portfolio last and the best Sharpe ratio not beaten anywhere on it.
inline void ExpectSoundFrontier(const TProblem& p, const TExactFrontier& f, double tolerance = 1e-10)
{
    ASSERT_TRUE(f.Ok()) << f.Error;
    ASSERT_FALSE(f.TurningPoints.empty());
    ASSERT_EQ(f.Segments.size(), f.TurningPoints.size() - 1);
    const double top = *std::max_element(p.Means.begin(), p.Means.end());
    EXPECT_NEAR(f.TurningPoints.front().Return, top, 1e-12 * std::abs(top));
    EXPECT_EQ(f.TurningPoints.back().Lambda, 0.0);
    for (std::size_t k = 0; k < f.TurningPoints.size(); ++k) {
        SCOPED_TRACE("turning point " + std::to_string(k));
        const TExactTurningPoint& t = f.TurningPoints[k];
        ExpectOptimal(p, t.Weights, t.Lambda, tolerance);
        EXPECT_NEAR(t.Return, PortfolioReturn(p, t.Weights), 1e-15);
        EXPECT_NEAR(t.StdDev * t.StdDev, PortfolioVariance(p, t.Weights), 1e-16);
        if (k > 0) {
            const TExactTurningPoint& before = f.TurningPoints[k - 1];
            EXPECT_LT(t.Lambda, before.Lambda);
            EXPECT_LE(t.Return, before.Return + 1e-15);
            EXPECT_LE(t.StdDev, before.StdDev + 1e-15);
        }
    }
    EXPECT_EQ(f.MinVariance.Weights, f.TurningPoints.back().Weights);
    if (f.MaxSharpe) {
        const TExactTangency& s = *f.MaxSharpe;
        EXPECT_NEAR(s.Sharpe,
                    (PortfolioReturn(p, s.Weights) - f.RiskFreeRate) / std::sqrt(PortfolioVariance(p, s.Weights)),
                    1e-12 * std::abs(s.Sharpe));
        for (std::size_t k = 0; k + 1 < f.TurningPoints.size(); ++k) {
            for (int step = 0; step <= 20; ++step) {
                const TExactRiskReturn point = ExactFrontierAt(f, k, step / 20.0);
                if (point.StdDev > 0.0) {
                    EXPECT_LE((point.Return - f.RiskFreeRate) / point.StdDev, s.Sharpe * (1 + 1e-12));
                }
            }
        }
    }
}

}  // namespace pelmora::test
