// The exact long-only frontier: closed forms for two assets, the optimality conditions on random
// problems, and a clear message for every input it cannot work with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ExactTestSupport.h"
#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;
using pelmora::test::TProblem;

namespace {

// Two assets A and B with mean(B) > mean(A): the frontier starts at B alone; A joins where
// its price of being left out, (varB - cov) - lambda (muB - muA), reaches 0, and the
// least-variance mix holds A with the share (varB - cov) / (varA + varB - 2 cov), cut to [0, 1].
// The tangency portfolio is S^-1 (mu - rf) scaled to sum 1 when both its weights are positive,
// else the better of the two ends.
struct TTwoAssets {
    const char* Name;
    double MuA, MuB, VarA, VarB, Cov, Rf;
};

double Sharpe(const TProblem& p, const std::vector<double>& w, double rf)
{
    return (pelmora::test::PortfolioReturn(p, w) - rf) / std::sqrt(pelmora::test::PortfolioVariance(p, w));
}

}  // namespace

TEST(ExactFrontier, TwoAssetsFollowTheClosedForm)
{
    const double rf360 = std::pow(1.02, 1.0 / 360) - 1;
    for (const TTwoAssets& c : std::vector<TTwoAssets>{
             {"worked example", 0.001, 0.002, 0.0004, 0.0009, 0.0001, 0.0},
             {"worked example, 2 % a year", 0.001, 0.002, 0.0004, 0.0009, 0.0001, rf360},
             {"negative correlation", 0.0003, 0.0011, 0.0002, 0.0005, -0.00015, 0.0001},
             {"tangency at the riskier end", 0.001, 0.002, 0.0004, 0.0009, 0.0001, 0.0019},
             {"higher mean, less risk", 0.001, 0.002, 0.0009, 0.0001, 0.0002, 0.0},
         }) {
        SCOPED_TRACE(c.Name);
        const TProblem p{{c.MuA, c.MuB}, {c.VarA, c.Cov, c.Cov, c.VarB}};
        const TExactFrontier f = pelmora::test::Solve(p, c.Rf);
        pelmora::test::ExpectSoundFrontier(p, f);

        const double shareA = std::clamp((c.VarB - c.Cov) / (c.VarA + c.VarB - 2 * c.Cov), 0.0, 1.0);
        const std::vector<double> minVariance{shareA, 1 - shareA};
        EXPECT_EQ(f.TurningPoints.front().Weights, (std::vector<double>{0.0, 1.0}));
        if (shareA > 0) {
            ASSERT_EQ(f.TurningPoints.size(), 2u);
            EXPECT_NEAR(f.TurningPoints[0].Lambda, (c.VarB - c.Cov) / (c.MuB - c.MuA), 1e-15);
        } else {
            ASSERT_EQ(f.TurningPoints.size(), 1u);
        }
        EXPECT_NEAR(f.MinVariance.Weights[0], minVariance[0], 1e-14);
        EXPECT_NEAR(f.MinVariance.Weights[1], minVariance[1], 1e-14);
        EXPECT_NEAR(f.MinVariance.StdDev, std::sqrt(pelmora::test::PortfolioVariance(p, minVariance)), 1e-15);

        const double det = c.VarA * c.VarB - c.Cov * c.Cov;
        const double zA = (c.VarB * (c.MuA - c.Rf) - c.Cov * (c.MuB - c.Rf)) / det;
        const double zB = (c.VarA * (c.MuB - c.Rf) - c.Cov * (c.MuA - c.Rf)) / det;
        std::vector<double> tangency;
        if (zA > 0 && zB > 0 && zA / (zA + zB) <= shareA)
            tangency = {zA / (zA + zB), zB / (zA + zB)};
        else
            tangency =
                Sharpe(p, {0, 1}, c.Rf) >= Sharpe(p, minVariance, c.Rf) ? std::vector<double>{0, 1} : minVariance;
        ASSERT_TRUE(f.MaxSharpe);
        EXPECT_NEAR(f.MaxSharpe->Weights[0], tangency[0], 1e-12);
        EXPECT_NEAR(f.MaxSharpe->Sharpe, Sharpe(p, tangency, c.Rf), 1e-14);
    }
    // The worked example's tangency with no risk-free rate is the even mix.
    const TExactFrontier f = pelmora::test::Solve({{0.001, 0.002}, {0.0004, 0.0001, 0.0001, 0.0009}});
    EXPECT_NEAR(f.MaxSharpe->Weights[0], 0.5, 1e-14);
    EXPECT_NEAR(f.MaxSharpe->Return, 0.0015, 1e-17);
    EXPECT_NEAR(f.MaxSharpe->StdDev, std::sqrt(3.75e-4), 1e-16);
}

TEST(ExactFrontier, RandomProblemsMeetTheOptimalityConditions)
{
    struct TCase {
        std::size_t Assets;
        std::size_t TopTies;
        bool MiddleTies;
        std::size_t ZeroVariance;
        double Rf;
    };
    int seed = 0;
    for (const TCase& c : std::vector<TCase>{
             {3, 1, false, 0, 0.0},
             {3, 2, false, 0, 1e-4},
             {3, 1, false, 1, 3e-4},
             {3, 3, false, 0, 0.0},
             {12, 1, false, 0, 0.0},
             {12, 3, true, 0, 2e-4},
             {12, 1, false, 1, 0.0},
             {12, 2, true, 1, 2.5e-4},
             {60, 1, false, 0, 1e-4},
             {60, 4, true, 0, 0.0},
             {60, 1, false, 1, 3e-4},
             {60, 3, true, 1, 0.0},
         }) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            ++seed;
            SCOPED_TRACE(std::to_string(c.Assets) + " assets, seed " + std::to_string(seed));
            const TProblem p =
                pelmora::test::RandomProblem(c.Assets, uint64_t(seed), c.TopTies, c.MiddleTies, c.ZeroVariance);
            const TExactFrontier f = pelmora::test::Solve(p, c.Rf);
            pelmora::test::ExpectSoundFrontier(p, f);
            if (c.ZeroVariance > 0) {
                EXPECT_EQ(f.MinVariance.StdDev, 0.0);
                EXPECT_EQ(f.MaxSharpe.has_value(), c.Rf >= 2e-4);
            }
        }
    }
}

namespace {

TExactFrontier SolveNamed(const std::vector<double>& means, const std::vector<double>& cov, double rf = 0.0)
{
    TExactFrontierInput input;
    input.Names = {"Alpha", "Beta", "Gamma", "Delta"};
    input.Means = means;
    input.Covariances = cov;
    input.RiskFreeRate = rf;
    return ExactFrontier(input);
}

// A group loaded as the import loads it: prices per asset (one column each), returns and
// statistics computed by the group.
std::unique_ptr<TAssetGroup> GroupFromPrices(const std::vector<std::vector<double>>& prices)
{
    auto group = std::make_unique<TAssetGroup>();
    const int32_t n = int32_t(prices.size());
    const int32_t t = int32_t(prices.front().size());
    group->SetAssetCount(n);
    group->SetObservationsLength(t);
    for (int32_t i = 0; i < n; ++i) {
        group->Item(i).FName = std::string(1, char('A' + i));
        for (int32_t row = 0; row < t; ++row)
            group->Item(i).FPrices.FData[row][0] = prices[std::size_t(i)][std::size_t(row)];
    }
    for (int32_t row = 0; row < t; ++row)
        group->FDates.FData[row][0] = 45000 + row;
    group->CalculateReturnsFromPrices();
    group->CalculateMeansCorrelationsAndCovariances();
    return group;
}

std::vector<double> Prices(std::size_t count, double drift, double wobble, double phase)
{
    std::vector<double> p{100.0};
    for (std::size_t k = 1; k < count; ++k)
        p.push_back(p.back() * (1 + drift + wobble * std::sin(1.7 * double(k) + phase)));
    return p;
}

}  // namespace

TEST(ExactFrontier, InputItCannotUseGetsOneSentenceNamingTheCause)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        std::vector<double> Means, Cov;
        std::string Message;
    };
    for (const TCase& c : std::vector<TCase>{
             {{}, {}, "No assets are loaded."},
             {{1e-3, 2e-3}, {1e-4, 0, 0}, "The covariance matrix does not have one row and one column per asset."},
             {{1e-3, nan},
              {1e-4, 0, 0, 2e-4},
              "The mean return of asset \"Beta\" is not a number (the asset has no valid return)."},
             {{1e-3, inf}, {1e-4, 0, 0, 2e-4}, "The mean return of asset \"Beta\" is infinite."},
             {{1e-3, 2e-3},
              {nan, 0, 0, 2e-4},
              "The variance of asset \"Alpha\" is not a number (the asset has fewer than two valid returns)."},
             {{1e-3, 2e-3, 3e-3},
              {1e-4, 0, 0, 0, 2e-4, 0, 0, nan, 3e-4},
              "The covariance of assets \"Beta\" and \"Gamma\" is not a number (they share fewer than two dates "
              "with valid returns)."},
             {{1e-3, 2e-3},
              {1e-4, 0, 0, -2e-4},
              "The covariance matrix is not positive semi-definite: the variance of asset \"Beta\" is negative."},
             {{1e-3, 2e-3},
              {0, 1e-5, 1e-5, 2e-4},
              "The covariance matrix is not positive semi-definite: asset \"Alpha\" has no variance but a "
              "covariance with asset \"Beta\"."},
             // Correlations 0.9, 0.9 and -0.9 cannot all hold at once.
             {{1e-3, 2e-3, 3e-3},
              {1e-4, 0.9e-4, -0.9e-4, 0.9e-4, 1e-4, 0.9e-4, -0.9e-4, 0.9e-4, 1e-4},
              "The covariance matrix is not positive semi-definite (it fails at asset \"Gamma\"), as pairwise "
              "statistics of prices with gaps on different dates can make it."},
             {{1e-3, 2e-3, 3e-3},
              {2e-4, 1e-4, 2e-4, 1e-4, 3e-4, 1e-4, 2e-4, 1e-4, 2e-4},
              "The covariance matrix is singular: assets \"Alpha\" and \"Gamma\" have identical covariances."},
             {{1e-3, 2e-3, 3e-3},
              {0, 0, 0, 0, 2e-4, 0, 0, 0, 0},
              "The covariance matrix is singular: assets \"Alpha\" and \"Gamma\" have identical covariances."},
             // Gamma's returns are Alpha's plus Beta's: its row is the sum of theirs.
             {{1e-3, 2e-3, 3e-3},
              {1e-4, 2e-5, 1.2e-4, 2e-5, 3e-4, 3.2e-4, 1.2e-4, 3.2e-4, 4.4e-4},
              "The covariance matrix is singular: the returns of asset \"Gamma\" are a linear combination of those "
              "of the assets before it."},
         }) {
        SCOPED_TRACE(c.Message);
        const TExactFrontier f = SolveNamed(c.Means, c.Cov);
        EXPECT_FALSE(f.Ok());
        EXPECT_EQ(f.Error, c.Message);
        EXPECT_TRUE(f.TurningPoints.empty());
        EXPECT_FALSE(f.MaxSharpe);
    }
    const TExactFrontier rf = SolveNamed({1e-3}, {1e-4}, nan);
    EXPECT_EQ(rf.Error, "The daily risk-free rate is not a finite number.");
    // Without names the assets are numbered.
    TExactFrontierInput numbered;
    numbered.Means = {1e-3, nan};
    numbered.Covariances = {1e-4, 0, 0, 1e-4};
    EXPECT_EQ(ExactFrontier(numbered).Error,
              "The mean return of asset 2 is not a number (the asset has no valid return).");
}

TEST(ExactFrontier, AFaultDeepInALargeMatrixNamesItsFirstAsset)
{
    // 150 assets: several blocks of the check's factorisation before the fault. 300: the check
    // runs beside the walk, which must give way to its sentence, with limits or without.
    for (const std::size_t n : {std::size_t(150), std::size_t(300)}) {
        SCOPED_TRACE(n);
        const TProblem p = pelmora::test::RandomProblem(n, 5);
        TExactFrontierInput fine;
        fine.Means = p.Means;
        fine.Covariances = p.Cov;
        ASSERT_TRUE(ExactFrontier(fine).Ok()) << ExactFrontier(fine).Error;
        TWeightLimits limits = UnlimitedWeights(n);
        limits.Max.assign(n, 0.1);
        auto both = [&](const TExactFrontierInput& input, const std::string& message) {
            EXPECT_EQ(ExactFrontier(input).Error, message);
            EXPECT_EQ(ExactFrontier(input, limits).Error, message);
        };

        // Asset 101's returns are half of asset 8's plus twice asset 61's.
        TExactFrontierInput combined = fine;
        auto set = [&](TExactFrontierInput& in, std::size_t i, std::size_t j, double v) {
            in.Covariances[i * n + j] = in.Covariances[j * n + i] = v;
        };
        for (std::size_t j = 0; j < n; ++j)
            set(combined, 100, j, 0.5 * p.C(7, j) + 2.0 * p.C(60, j));
        set(combined, 100, 100, 0.25 * p.C(7, 7) + 2.0 * p.C(7, 60) + 4.0 * p.C(60, 60));
        both(combined,
             "The covariance matrix is singular: the returns of asset 101 are a "
             "linear combination of those of the assets before it.");

        // Asset 91's variance below what one earlier asset alone explains of it: its pivot is
        // clearly negative, and the assets before it are untouched.
        TExactFrontierInput lowered = fine;
        double explained = 0.0;
        for (std::size_t j = 0; j < 90; ++j)
            explained = std::max(explained, p.C(90, j) * p.C(90, j) / p.C(j, j));
        set(lowered, 90, 90, 0.5 * explained);
        both(lowered,
             "The covariance matrix is not positive semi-definite (it fails at asset 91), as pairwise statistics "
             "of prices with gaps on different dates can make it.");
    }
}

TEST(ExactFrontier, PricesThatMakeASingularMatrixAreRefusedWithTheirCause)
{
    TParameters params;
    // Three assets need five observations: four returns.
    auto few = GroupFromPrices({Prices(4, 1e-3, 0.01, 0), Prices(4, 2e-3, 0.02, 1), Prices(4, 1e-3, 0.015, 2)});
    EXPECT_EQ(ExactFrontier(*few, params).Error,
              "The covariance matrix is singular: 3 assets need at least 5 observations, but only 4 are loaded.");
    // Counts are grouped as everywhere else in the program.
    std::vector<std::vector<double>> many;
    for (int i = 0; i < 1200; ++i)
        many.push_back(Prices(5, 1e-3, 0.01, i));
    auto wide = GroupFromPrices(many);
    EXPECT_EQ(ExactFrontier(*wide, params).Error,
              "The covariance matrix is singular: 1,200 assets need at least 1,202 observations, but only 5 are "
              "loaded.");
    auto enough = GroupFromPrices({Prices(5, 1e-3, 0.01, 0), Prices(5, 2e-3, 0.02, 1), Prices(5, 1e-3, 0.015, 2)});
    EXPECT_TRUE(ExactFrontier(*enough, params).Ok()) << ExactFrontier(*enough, params).Error;

    // The same prices twice: the group's statistics keep the matrix invertible (its diagonal has
    // the divisor n - 1, the rest n), but the two assets are one.
    auto twins = GroupFromPrices({Prices(300, 1e-3, 0.01, 0), Prices(300, 2e-3, 0.02, 1), Prices(300, 2e-3, 0.02, 1)});
    EXPECT_EQ(ExactFrontier(*twins, params).Error,
              "The covariance matrix is singular: assets \"B\" and \"C\" have identical returns.");

    auto none = std::make_unique<TAssetGroup>();
    EXPECT_EQ(ExactFrontier(*none, params).Error, "No assets are loaded.");
    params.FDaysPerYear = 0;
    EXPECT_EQ(ExactFrontier(*enough, params).Error,
              "The daily risk-free rate cannot be computed from the parameters: Floating point division by zero.");
}

TEST(ExactFrontier, UsesTheGroupsStatisticsAndTheDailyRiskFreeRate)
{
    auto group = GroupFromPrices({Prices(400, 4e-4, 0.012, 0), Prices(400, 6e-4, 0.018, 1.3),
                                  Prices(400, 2e-4, 0.008, 2.1), Prices(400, 5e-4, 0.015, 0.4)});
    TParameters params;
    params.FRiskFreeRate = 3.0;
    params.FDaysPerYear = 250;
    const TExactFrontier f = ExactFrontier(*group, params);
    TProblem p;
    for (int32_t i = 0; i < 4; ++i) {
        p.Means.push_back(group->FMeanReturns.FData[i][0]);
        for (int32_t j = 0; j < 4; ++j)
            p.Cov.push_back(group->FCovariances.FData[i][j]);
    }
    EXPECT_EQ(f.RiskFreeRate, DailyRiskFreeRate(params));
    pelmora::test::ExpectSoundFrontier(p, f);
    EXPECT_TRUE(f.MaxSharpe);
}

TEST(ExactFrontier, EdgesOfTheSharpeRatioAreNotedAndTheFrontierStillGiven)
{
    const std::vector<double> cov{4e-4, 1e-4, 0, 1e-4, 9e-4, 0, 0, 0, 0};
    // No asset earns more than the risk-free rate.
    TExactFrontier f = SolveNamed({1e-3, 2e-3, 5e-4}, {4e-4, 1e-4, 0, 1e-4, 9e-4, 0, 0, 0, 2e-4}, 2e-3);
    ASSERT_TRUE(f.Ok()) << f.Error;
    EXPECT_FALSE(f.MaxSharpe);
    EXPECT_EQ(f.Notes, (std::vector<std::string>{"No asset's mean return exceeds the risk-free rate, so there is no "
                                                 "maximum-Sharpe (tangency) portfolio."}));
    EXPECT_FALSE(f.TurningPoints.empty());
    EXPECT_GT(f.MinVariance.StdDev, 0.0);

    // An asset without risk that earns more than the risk-free rate: the Sharpe ratio has no
    // bound near it. Below the rate it is an ordinary asset for the tangency.
    f = SolveNamed({1e-3, 2e-3, 5e-4}, cov, 1e-4);
    ASSERT_TRUE(f.Ok()) << f.Error;
    EXPECT_FALSE(f.MaxSharpe);
    EXPECT_EQ(f.Notes, (std::vector<std::string>{"Asset \"Gamma\" has no risk and a mean return above the risk-free "
                                                 "rate, so the Sharpe ratio grows without bound and there is no "
                                                 "maximum-Sharpe portfolio."}));
    EXPECT_EQ(f.MinVariance.Weights, (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(f.MinVariance.StdDev, 0.0);
    f = SolveNamed({1e-3, 2e-3, 5e-4}, cov, 6e-4);
    ASSERT_TRUE(f.MaxSharpe);
    EXPECT_TRUE(f.Notes.empty());
    EXPECT_EQ(f.MaxSharpe->Weights[2], 0.0);
}

TEST(ExactFrontier, AssetsSharingTheHighestMeanStartAtTheirLeastRiskMix)
{
    // Alpha and Beta share the highest mean; their least-variance mix holds Alpha with
    // (varB - cov) / (varA + varB - 2 cov) = (9 - 1) / (4 + 9 - 2) = 8/11.
    const std::vector<double> cov{4e-4, 1e-4, 0.5e-4, 1e-4, 9e-4, 0.5e-4, 0.5e-4, 0.5e-4, 2e-4};
    const TExactFrontier f = SolveNamed({2e-3, 2e-3, 1e-3}, cov);
    const TProblem p{{2e-3, 2e-3, 1e-3}, cov};
    pelmora::test::ExpectSoundFrontier(p, f);
    EXPECT_NEAR(f.TurningPoints.front().Weights[0], 8.0 / 11, 1e-15);
    EXPECT_NEAR(f.TurningPoints.front().Weights[1], 3.0 / 11, 1e-15);
    EXPECT_EQ(f.TurningPoints.front().Weights[2], 0.0);
    EXPECT_EQ(f.Notes, (std::vector<std::string>{"Assets \"Alpha\" and \"Beta\" share the highest mean return; the "
                                                 "frontier starts at their least-risk mix."}));

    // When one of the tied assets alone has the least risk of them, the other has no part.
    const TExactFrontier g = SolveNamed({2e-3, 2e-3, 1e-3}, {4e-4, 5e-4, 0, 5e-4, 9e-4, 0, 0, 0, 2e-4});
    ASSERT_TRUE(g.Ok()) << g.Error;
    EXPECT_EQ(g.TurningPoints.front().Weights, (std::vector<double>{1, 0, 0}));

    // A single asset is the whole frontier.
    const TExactFrontier one = SolveNamed({1e-3}, {1e-4});
    ASSERT_EQ(one.TurningPoints.size(), 1u);
    EXPECT_EQ(one.MinVariance.Weights, std::vector<double>{1.0});
    EXPECT_NEAR(one.MaxSharpe->Sharpe, 0.1, 1e-15);
}
