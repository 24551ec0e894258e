// What lies under the pointer on the feasible-area chart and the tooltip that says it: the
// values at a pixel, the asset marks, the exact frontier's line and its two optima, the counts of
// the density, on a fixed chart and in two locales.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../optimization/RunTestSupport.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/chart/core/ChartPointer.h"
#include "optimization/exact/core/ExactFrontier.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

constexpr int W = 754;
constexpr int H = 406;

// The chart of the five assets at the window's size with their exact frontier drawn.
struct TFixedChart {
    std::unique_ptr<TAssetGroup> Group = FiveCorrelatedAssets();
    TParameters Params;
    TOptimizationRunState State;
    TExactFrontier Frontier;
    TDensityMatrix Density;
    TChartScene Scene;

    TFixedChart()
    {
        Params.FRiskFreeRate = 3.6;  // 0.01 % a day at 360 days
        LoadImageBasicParameters_Markowitz(State, *Group, W, H);
        Frontier = ExactFrontier(*Group, Params);
        Density.Allocate(H, W);
        Density[200][300] = 1234;
        Density[201][300] = 1;
        Scene = {&State, W, H, Group.get(), &Params, true, &Density, &Frontier};
    }

    _POINTFLOAT At(double stdDev, double ret) const { return RiskReturnToXYPixelFloat(State, W, H, stdDev, ret); }
    _POINTFLOAT AssetAt(int i) const
    {
        return At(std::sqrt(Group->FCovariances.FData[i][i]), Group->FMeanReturns.FData[i][0]);
    }
};

}  // namespace

TEST(ChartPointer, ValuesAtAPixelAreThoseItShows)
{
    TFixedChart chart;
    for (const auto& [sd, ret] : {std::pair{0.004, 0.0003}, std::pair{0.019, 0.00005}, std::pair{0.0, 0.0009}}) {
        const _POINTFLOAT p = chart.At(sd, ret);
        const TExactRiskReturn back = ChartValuesAt(chart.Scene, p.x, p.y);
        EXPECT_NEAR(back.StdDev, sd, 1e-6 * chart.State.ChartMaxX);
        EXPECT_NEAR(back.Return, ret, 1e-6 * (chart.State.ChartMaxY - chart.State.ChartMinY));
    }
    // The corners: no risk at the left edge, the bounds at the top and the bottom.
    EXPECT_EQ(ChartValuesAt(chart.Scene, 0, H).StdDev, 0.0);
    EXPECT_DOUBLE_EQ(ChartValuesAt(chart.Scene, 0, H).Return, chart.State.ChartMinY);
    EXPECT_DOUBLE_EQ(ChartValuesAt(chart.Scene, W, 0).StdDev, chart.State.ChartMaxX);
    EXPECT_DOUBLE_EQ(ChartValuesAt(chart.Scene, W, 0).Return, chart.State.ChartMaxY);
}

TEST(ChartPointer, AssetMarksAreFoundWithinTheirSquare)
{
    TFixedChart chart;
    chart.Scene.Frontier = nullptr;
    for (int i = 0; i < 5; ++i) {
        const _POINTFLOAT p = chart.AssetAt(i);
        const int x = int(std::lround(p.x));
        const int y = int(std::lround(p.y));
        EXPECT_EQ(AssetMarkAt(chart.Scene, x, y), i);
        EXPECT_EQ(AssetMarkAt(chart.Scene, p.x + 3.5, p.y - 3.5), i);
        EXPECT_EQ(AssetMarkAt(chart.Scene, p.x + 5, p.y), std::nullopt);
        const TChartPlace place = ChartPlaceAt(chart.Scene, x, y);
        EXPECT_EQ(place.Kind, TChartPlaceKind::Asset);
        EXPECT_EQ(place.Asset, i);
    }
    // A picture without the marks has none to find.
    chart.Scene.AssetMarks = false;
    const _POINTFLOAT p = chart.AssetAt(2);
    EXPECT_EQ(AssetMarkAt(chart.Scene, p.x, p.y), std::nullopt);
    EXPECT_EQ(ChartPlaceAt(chart.Scene, p.x, p.y).Kind, TChartPlaceKind::Plain);
}

TEST(ChartPointer, TheFrontiersLineGivesTheEfficientPortfolioThere)
{
    TFixedChart chart;
    chart.Scene.AssetMarks = false;
    const TExactFrontier& f = chart.Frontier;
    ASSERT_TRUE(f.Ok()) << f.Error;
    ASSERT_GE(f.TurningPoints.size(), 3u);
    ASSERT_TRUE(f.MaxSharpe);
    const double returnPerPixel = (chart.State.ChartMaxY - chart.State.ChartMinY) / H;
    int found = 0;
    for (std::size_t k = 0; k + 1 < f.TurningPoints.size(); ++k) {
        for (double t : {0.3, 0.5, 0.7}) {
            const TExactRiskReturn point = ExactFrontierAt(f, k, t);
            const _POINTFLOAT p = chart.At(point.StdDev, point.Return);
            // Away from the optima's marks, which are found first.
            const _POINTFLOAT minimum = chart.At(f.MinVariance.StdDev, f.MinVariance.Return);
            const _POINTFLOAT best = chart.At(f.MaxSharpe->StdDev, f.MaxSharpe->Return);
            if (std::hypot(p.x - minimum.x, p.y - minimum.y) <= 10 || std::hypot(p.x - best.x, p.y - best.y) <= 10)
                continue;
            ++found;
            for (const double dx : {0.0, 2.5, -2.5}) {
                const TChartPlace place = ChartPlaceAt(chart.Scene, p.x + dx, p.y);
                ASSERT_EQ(place.Kind, TChartPlaceKind::Frontier) << k << " " << t << " " << dx;
                ASSERT_TRUE(place.Portfolio);
                const TFrontierPortfolio& portfolio = *place.Portfolio;
                // The efficient portfolio of the nearest point: within a few pixels' return of it,
                // shown within reach of the pointer, its weights summing to 1.
                EXPECT_NEAR(portfolio.Return, point.Return, 3 * returnPerPixel);
                const _POINTFLOAT shown = chart.At(portfolio.StdDev, portfolio.Return);
                EXPECT_LE(std::hypot(shown.x - (p.x + dx), shown.y - p.y), FrontierReach + 0.01);
                double sum = 0;
                for (double w : portfolio.Weights)
                    sum += w;
                EXPECT_NEAR(sum, 1.0, 1e-12);
                EXPECT_NEAR(portfolio.Sharpe, (portfolio.Return - f.RiskFreeRate) / portfolio.StdDev, 1e-12);
            }
            // Off the line, on its outer side (up and to the left): the chart itself.
            const _POINTFLOAT a =
                chart.At(ExactFrontierAt(f, k, t - 0.01).StdDev, ExactFrontierAt(f, k, t - 0.01).Return);
            const _POINTFLOAT b =
                chart.At(ExactFrontierAt(f, k, t + 0.01).StdDev, ExactFrontierAt(f, k, t + 0.01).Return);
            double nx = -(double(b.y) - a.y), ny = double(b.x) - a.x;
            const double length = std::hypot(nx, ny);
            if (nx + ny > 0) {
                nx = -nx;
                ny = -ny;
            }
            EXPECT_EQ(FrontierPortfolioAt(chart.Scene, p.x + 12 * nx / length, p.y + 12 * ny / length), std::nullopt);
        }
    }
    EXPECT_GE(found, 3);

    // The two optima's marks, within their reach.
    const _POINTFLOAT minimum = chart.At(f.MinVariance.StdDev, f.MinVariance.Return);
    TChartPlace place = ChartPlaceAt(chart.Scene, minimum.x + 3, minimum.y + 3);
    EXPECT_EQ(place.Kind, TChartPlaceKind::MinVariance);
    ASSERT_TRUE(place.Portfolio);
    EXPECT_EQ(place.Portfolio->Weights, f.MinVariance.Weights);
    const _POINTFLOAT best = chart.At(f.MaxSharpe->StdDev, f.MaxSharpe->Return);
    place = ChartPlaceAt(chart.Scene, best.x, best.y - 6);
    EXPECT_EQ(place.Kind, TChartPlaceKind::MaxSharpe);
    ASSERT_TRUE(place.Portfolio);
    EXPECT_EQ(place.Portfolio->Sharpe, f.MaxSharpe->Sharpe);

    // No frontier drawn, or one with an error: nothing of it to find.
    chart.Scene.Frontier = nullptr;
    EXPECT_EQ(ChartPlaceAt(chart.Scene, best.x, best.y).Kind, TChartPlaceKind::Plain);
    TExactFrontier failed;
    failed.Error = "The covariance matrix is singular.";
    chart.Scene.Frontier = &failed;
    EXPECT_EQ(ChartPlaceAt(chart.Scene, best.x, best.y).Kind, TChartPlaceKind::Plain);
}

TEST(ChartPointer, DensityCountsComeFromThePixelUnderThePointer)
{
    TFixedChart chart;
    EXPECT_EQ(ChartPlaceAt(chart.Scene, 300, 200).Count, 1234);
    EXPECT_EQ(ChartPlaceAt(chart.Scene, 300.9, 200.9).Count, 1234);
    EXPECT_EQ(ChartPlaceAt(chart.Scene, 300, 201).Count, 1);
    EXPECT_EQ(ChartPlaceAt(chart.Scene, 301, 200).Count, 0);
    // Outside the counts, or without them.
    EXPECT_EQ(ChartPlaceAt(chart.Scene, W, 200).Count, std::nullopt);
    EXPECT_EQ(ChartPlaceAt(chart.Scene, -1, 200).Count, std::nullopt);
    chart.Scene.Density = nullptr;
    EXPECT_EQ(ChartPlaceAt(chart.Scene, 300, 200).Count, std::nullopt);
}

TEST(ChartPointer, TooltipTextsInTheAxesUnitsAndTheLocale)
{
    TFixedChart chart;
    TChartPlace plain;
    plain.StdDev = 0.0123456 / std::sqrt(360.0);
    plain.Return = 12.3456 / 100 / 360;
    plain.Count = 1234567;

    TChartPlace asset;
    asset.Kind = TChartPlaceKind::Asset;
    asset.Asset = 3;  // Tech: 0.10 % a day, 2 % std. dev.

    TFrontierPortfolio portfolio;
    portfolio.Weights = {0.05, 0.30, 0.0, 0.40, 0.10};
    portfolio.Return = 0.0005;
    portfolio.StdDev = 0.01;
    portfolio.Sharpe = (0.0005 - 0.0001) / 0.01;  // 0.04 a day
    TChartPlace frontier;
    frontier.Kind = TChartPlaceKind::Frontier;
    frontier.Portfolio = portfolio;
    TChartPlace best = frontier;
    best.Kind = TChartPlaceKind::MaxSharpe;
    // Six assets held: the five largest are shown, the two equal ones in asset order.
    best.Portfolio->Weights = {0.1, 0.3, 0.1, 0.2, 0.25, 0.05};
    TChartPlace minimum = frontier;
    minimum.Kind = TChartPlaceKind::MinVariance;

    const struct {
        bool annualized;
        TFormatSettings fs;
        const TChartPlace* place;
        const char* text;
    } cases[] = {
        {true, TFormatSettings::English(), &plain, "Std. dev.: 1.23%\nReturn: 12.35%\n1,234,567 portfolios"},
        {true, TFormatSettings::German(), &plain, "Std. dev.: 1,23%\nReturn: 12,35%\n1.234.567 portfolios"},
        {false, TFormatSettings::German(), &plain, "Std. dev.: 0,0651%\nReturn: 0,0343%\n1.234.567 portfolios"},
        {true, TFormatSettings::English(), &asset, "Asset 4: Tech\nReturn: 36.00%\nStd. dev.: 37.95%"},
        {false, TFormatSettings::German(), &asset, "Asset 4: Tech\nReturn: 0,1000%\nStd. dev.: 2,0000%"},
        {false, TFormatSettings::English(), &frontier,
         "Efficient portfolio\nReturn: 0.0500%\nStd. dev.: 1.0000%\nSharpe ratio: 0.04000\nLargest weights:\n"
         "  Tech: 40.00%\n  Oil: 30.00%\n  Cash: 10.00%\n  Gold: 5.00%"},
        {true, TFormatSettings::German(), &frontier,
         "Efficient portfolio\nReturn: 18,00%\nStd. dev.: 18,97%\nSharpe ratio: 0,7589\nLargest weights:\n"
         "  Tech: 40,00%\n  Oil: 30,00%\n  Cash: 10,00%\n  Gold: 5,00%"},
        {false, TFormatSettings::English(), &minimum,
         "Exact minimum-variance portfolio\nReturn: 0.0500%\nStd. dev.: 1.0000%\nSharpe ratio: 0.04000\n"
         "Largest weights:\n  Tech: 40.00%\n  Oil: 30.00%\n  Cash: 10.00%\n  Gold: 5.00%"},
        {false, TFormatSettings::English(), &best,
         "Exact maximum-Sharpe portfolio\nReturn: 0.0500%\nStd. dev.: 1.0000%\nSharpe ratio: 0.04000\n"
         "Largest weights:\n  Oil: 30.00%\n  Cash: 25.00%\n  Tech: 20.00%\n  Gold: 10.00%\n  Bonds: 10.00%"},
    };
    for (const auto& c : cases) {
        chart.Params.FAnnualizeReturnsAndSD = c.annualized;
        EXPECT_EQ(ChartPlaceText(chart.Scene, *c.place, c.fs), c.text);
    }

    // A pixel of the chart without counts, and one where none fell, say only where it is.
    chart.Params.FAnnualizeReturnsAndSD = true;
    plain.Count.reset();
    EXPECT_EQ(ChartPlaceText(chart.Scene, plain, TFormatSettings::English()), "Std. dev.: 1.23%\nReturn: 12.35%");
    plain.Count = 0;
    EXPECT_EQ(ChartPlaceText(chart.Scene, plain, TFormatSettings::English()), "Std. dev.: 1.23%\nReturn: 12.35%");
    plain.Count = 1;
    EXPECT_EQ(ChartPlaceText(chart.Scene, plain, TFormatSettings::English()),
              "Std. dev.: 1.23%\nReturn: 12.35%\n1 portfolio");
    // A portfolio without risk has no Sharpe ratio to show.
    frontier.Portfolio->StdDev = 0;
    frontier.Portfolio->Sharpe = std::nan("");
    EXPECT_EQ(ChartPlaceText(chart.Scene, frontier, TFormatSettings::English()).find("Sharpe"), std::string::npos);
}

TEST(ChartPointer, TableRowsNameTheirAsset)
{
    auto group = FiveCorrelatedAssets();
    EXPECT_EQ(AssetOfTableRow({"1", {"Gold", "10.00%", "0.00%"}}, *group), 0);
    EXPECT_EQ(AssetOfTableRow({"5", {"Cash", "10.00%", "0.00%"}}, *group), 4);
    // The summary rows carry the asset count as their number.
    EXPECT_EQ(AssetOfTableRow({"5", {"Exact mean daily return", "0.04%", ""}}, *group), std::nullopt);
    EXPECT_EQ(AssetOfTableRow({"6", {"Gold"}}, *group), std::nullopt);
    EXPECT_EQ(AssetOfTableRow({"0", {"Gold"}}, *group), std::nullopt);
    EXPECT_EQ(AssetOfTableRow({"x", {"Gold"}}, *group), std::nullopt);
    EXPECT_EQ(AssetOfTableRow({"1", {}}, *group), std::nullopt);
}
