// The geometry of the tab "Frontier weights": the stacked weights, the axis in the chart's units,
// the turning points, and the portfolio under a position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ExactTestSupport.h"
#include "optimization/exact/core/FrontierWeights.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

TParameters Annual(int days)
{
    TParameters params;
    params.FDaysPerYear = days;
    return params;
}

}  // namespace

TEST(FrontierWeights, AxisScaleFollowsTheChartsAxes)
{
    TParameters params = Annual(250);
    EXPECT_DOUBLE_EQ(FrontierWeightsAxisScale(params), 100.0 * std::sqrt(250.0));
    params.FAnnualizeReturnsAndSD = false;
    EXPECT_EQ(FrontierWeightsAxisScale(params), 100.0);
    for (int days : {0, -5}) {
        params = Annual(days);
        EXPECT_EQ(FrontierWeightsAxisScale(params), 100.0) << days;
    }
}

TEST(FrontierWeights, StackedWeightsFillTheColumnAtEverySample)
{
    for (const uint64_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const TProblem problem = RandomProblem(9, seed, 1, seed == 11);
        const TExactFrontier frontier = Solve(problem, 1e-4);
        ASSERT_TRUE(frontier.Ok()) << frontier.Error;
        ASSERT_GT(frontier.TurningPoints.size(), 2u);
        const TParameters params = Annual(252);
        const TFrontierWeightsGeometry g = FrontierWeightsGeometry(frontier, params, 50);
        ASSERT_FALSE(g.Empty());
        ASSERT_EQ(g.X.size(), g.Samples.size());
        ASSERT_FALSE(g.Layers.empty());

        // Every sample: the bands follow one another without gap from 0 to the whole portfolio.
        for (std::size_t j = 0; j < g.Samples.size(); ++j) {
            EXPECT_EQ(g.Layers.front().Bottom[j], 0.0);
            for (std::size_t k = 1; k < g.Layers.size(); ++k)
                EXPECT_EQ(g.Layers[k].Bottom[j], g.Layers[k - 1].Top[j]);
            for (const TFrontierWeightsLayer& layer : g.Layers)
                EXPECT_GE(layer.Top[j], layer.Bottom[j]);
            EXPECT_NEAR(g.Layers.back().Top[j], 1.0, 1e-12) << j;
        }
        // A band for each asset that is held somewhere, none for the others.
        for (std::size_t i = 0; i < problem.Count(); ++i) {
            const bool held = std::any_of(frontier.TurningPoints.begin(), frontier.TurningPoints.end(),
                                          [i](const TExactTurningPoint& p) { return p.Weights[i] > 0.0; });
            const bool banded = std::any_of(g.Layers.begin(), g.Layers.end(),
                                            [i](const TFrontierWeightsLayer& l) { return l.Asset == i; });
            EXPECT_EQ(held, banded) << i;
        }

        // Left to right from the minimum-variance portfolio to the highest return.
        EXPECT_TRUE(std::is_sorted(g.X.begin(), g.X.end()));
        EXPECT_EQ(g.MinX, frontier.MinVariance.StdDev * g.AxisScale);
        EXPECT_EQ(g.MaxX, frontier.TurningPoints.front().StdDev * g.AxisScale);
        ASSERT_TRUE(frontier.MaxSharpe && g.MaxSharpeX);
        EXPECT_EQ(*g.MaxSharpeX, frontier.MaxSharpe->StdDev * g.AxisScale);

        // Each turning point is a line where a sample holds exactly its weights.
        ASSERT_EQ(g.TurningX.size(), frontier.TurningPoints.size());
        for (std::size_t k = 0; k < g.TurningX.size(); ++k) {
            const TExactTurningPoint& point = frontier.TurningPoints[frontier.TurningPoints.size() - 1 - k];
            EXPECT_EQ(g.TurningX[k], point.StdDev * g.AxisScale);
            const auto at = std::find(g.X.begin(), g.X.end(), g.TurningX[k]);
            ASSERT_NE(at, g.X.end()) << k;
            EXPECT_EQ(g.Samples[std::size_t(at - g.X.begin())].Weights, point.Weights) << k;
        }
    }
}

TEST(FrontierWeights, ThePortfolioUnderAPosition)
{
    const TProblem problem = RandomProblem(7, 5);
    const TExactFrontier frontier = Solve(problem, 5e-5);
    ASSERT_TRUE(frontier.Ok()) << frontier.Error;
    TParameters params = Annual(360);
    params.FAnnualizeReturnsAndSD = false;  // percent a day
    const TFrontierWeightsGeometry g = FrontierWeightsGeometry(frontier, params);
    ASSERT_EQ(g.AxisScale, 100.0);

    // Between the turning points the portfolio lies at the std. dev. asked for, on the frontier.
    for (std::size_t k = 0; k + 1 < g.TurningX.size(); ++k) {
        const double x = 0.5 * (g.TurningX[k] + g.TurningX[k + 1]);
        const std::optional<TFrontierPortfolio> p = FrontierWeightsPortfolioAt(frontier, g, x, 360);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->StdDev * 100.0, x, 1e-12 * x);
        EXPECT_NEAR(std::sqrt(PortfolioVariance(problem, p->Weights)), p->StdDev, 1e-13);
        EXPECT_NEAR(PortfolioReturn(problem, p->Weights), p->Return, 1e-15);
    }
    // At and beyond the ends: the minimum-variance portfolio and the one of highest return.
    for (const double x : {g.MinX, g.MinX - 1.0, -1e300}) {
        const std::optional<TFrontierPortfolio> p = FrontierWeightsPortfolioAt(frontier, g, x, 360);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Weights, frontier.MinVariance.Weights);
    }
    for (const double x : {g.MaxX, g.MaxX + 1.0, 1e300}) {
        const std::optional<TFrontierPortfolio> p = FrontierWeightsPortfolioAt(frontier, g, x, 360);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Weights, frontier.TurningPoints.front().Weights);
    }
    EXPECT_FALSE(FrontierWeightsPortfolioAt(frontier, g, std::nan(""), 360));
}

TEST(FrontierWeights, SinglePortfolioAndFailedFrontier)
{
    // The asset with the highest mean is also the minimum-variance portfolio (mixing in the other
    // adds risk): the frontier is that one asset.
    TProblem single;
    single.Means = {2e-3, 1e-3};
    single.Cov = {1e-4, 1e-4, 1e-4, 4e-4};
    const TExactFrontier one = Solve(single);
    ASSERT_TRUE(one.Ok()) << one.Error;
    const TFrontierWeightsGeometry g = FrontierWeightsGeometry(one, Annual(360));
    ASSERT_EQ(g.Samples.size(), 1u);
    EXPECT_EQ(g.MinX, g.MaxX);
    ASSERT_EQ(g.Layers.size(), 1u);
    EXPECT_EQ(g.Layers[0].Asset, 0u);
    EXPECT_EQ(g.Layers[0].Top[0], 1.0);
    const std::optional<TFrontierPortfolio> p = FrontierWeightsPortfolioAt(one, g, g.MinX + 3.0, 360);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Weights, (std::vector<double>{1.0, 0.0}));

    TExactFrontier failed;
    failed.Error = "The covariance matrix is singular.";
    const TFrontierWeightsGeometry none = FrontierWeightsGeometry(failed, Annual(360));
    EXPECT_TRUE(none.Empty());
    EXPECT_TRUE(none.Layers.empty());
    EXPECT_FALSE(FrontierWeightsPortfolioAt(failed, none, 1.0, 360));
}

TEST(FrontierWeights, TooltipInTheAxisUnitsAndTheLocale)
{
    TFrontierPortfolio p;
    p.Weights = {0.125, 0.0, 0.8, 0.075};
    p.Return = 0.0004;
    p.StdDev = 0.01;
    p.Sharpe = 0.04;
    const std::vector<std::string> names = {"Alder Mills", "Birch", "Cedar Rail", "Dune"};
    TParameters params = Annual(250);
    TFormatSettings german;
    german.DecimalSeparator = ",";
    german.ThousandSeparator = ".";
    // The Sharpe ratio of the annual figures shown, 10.00 / 15.81, as the chart's tooltip gives it.
    EXPECT_EQ(FrontierWeightsTooltip(p, names, params, TFormatSettings()),
              "Std. dev. 15.81% a year, return 10.00% a year\nSharpe ratio 0.6325\n"
              "Cedar Rail: 80.00%\nAlder Mills: 12.50%\nDune: 7.50%");
    params.FAnnualizeReturnsAndSD = false;
    p.Sharpe = std::nan("");
    EXPECT_EQ(FrontierWeightsTooltip(p, names, params, german),
              "Std. dev. 1,0000% a day, return 0,0400% a day\nSharpe ratio -\n"
              "Cedar Rail: 80,00%\nAlder Mills: 12,50%\nDune: 7,50%");
}
