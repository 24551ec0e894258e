// The target fields' text: read in the locale and the axes' units, the hint's ends taken as the
// frontier's ends, and the sentences for what cannot be had in the same units and locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExactTestSupport.h"
#include "optimization/exact/core/FrontierTargetInput.h"

using namespace pelmora;

namespace {

// Two independent assets: 0.1 % a day with 2 % risk, 0.02 % with 1 % risk.
TExactFrontier TwoAssets()
{
    pelmora::test::TProblem p;
    p.Means = {1e-3, 2e-4};
    p.Cov = {4e-4, 0.0, 0.0, 1e-4};
    return pelmora::test::Solve(p);
}

TParameters Axes(bool annualised)
{
    TParameters params;
    params.FDaysPerYear = 250;
    params.FAnnualizeReturnsAndSD = annualised;
    return params;
}

}  // namespace

TEST(FrontierTargetInput, TextsGiveThePortfolioOrTheirSentence)
{
    const TExactFrontier f = TwoAssets();
    ASSERT_TRUE(f.Ok());
    const TFormatSettings english = TFormatSettings::English(), german = TFormatSettings::German();
    struct TCase {
        bool Annualised;
        TFrontierTargetKind Kind;
        const char* Text;
        TFormatSettings Fs;
        double DailyReturn;   // of the portfolio found, or NaN
        const char* Problem;  // the sentence, when none is found
    };
    const double none = std::nan("");
    for (const TCase& c : std::vector<TCase>{
             // 25 % a year is 0.1 % a day: the highest return.
             {true, TFrontierTargetKind::Return, "25", english, 1e-3, ""},
             {true, TFrontierTargetKind::Return, "25 %", english, 1e-3, ""},
             {true, TFrontierTargetKind::Return, "12,5", german, 5e-4, ""},
             {false, TFrontierTargetKind::Return, "0.05", english, 5e-4, ""},
             {true, TFrontierTargetKind::Return, "30", english, none, "The highest return on the frontier is 25.0 %."},
             {true, TFrontierTargetKind::Return, "30", german, none, "The highest return on the frontier is 25,0 %."},
             // Daily axes: the sentence in daily figures, as the field.
             {false, TFrontierTargetKind::Return, "0.2", english, none, "The highest return on the frontier is 0.1 %."},
             {true, TFrontierTargetKind::StdDev, "40", english, none,
              "The highest std. dev. on the frontier is 31.6 %, that of the portfolio with the highest return."},
             {true, TFrontierTargetKind::Return, "abc", english, none,
              "Type the target return in percent, such as 8.5."},
             {true, TFrontierTargetKind::StdDev, "", german, none,
              "Type the target std. dev. in percent, such as 12,5."},
         }) {
        SCOPED_TRACE(std::string(c.Text) + (c.Annualised ? " a year" : " a day"));
        const TFrontierTarget found = FrontierAtTargetText(f, c.Kind, c.Text, Axes(c.Annualised), c.Fs);
        if (std::isnan(c.DailyReturn)) {
            EXPECT_FALSE(found.Portfolio);
            EXPECT_EQ(found.Problem, c.Problem);
        } else {
            ASSERT_TRUE(found.Portfolio) << found.Problem;
            EXPECT_NEAR(found.Portfolio->Return, c.DailyReturn, 1e-15);
        }
    }
}

TEST(FrontierTargetInput, TheHintsEndsAreTheFrontiersEnds)
{
    const TExactFrontier f = TwoAssets();
    const TParameters params = Axes(true);
    const std::string hint = FrontierTargetHint(f, TFrontierTargetKind::StdDev, params);
    const std::string low = hint.substr(0, hint.find(" to ")), high = hint.substr(hint.find(" to ") + 4);
    // Rounded to two decimals, the ends would fall just outside the frontier without the rule.
    const TFrontierTarget atLow = FrontierAtTargetText(f, TFrontierTargetKind::StdDev, low, params);
    const TFrontierTarget atHigh = FrontierAtTargetText(f, TFrontierTargetKind::StdDev, high, params);
    ASSERT_TRUE(atLow.Portfolio) << atLow.Problem;
    ASSERT_TRUE(atHigh.Portfolio) << atHigh.Problem;
    EXPECT_NEAR(atLow.Portfolio->StdDev, f.MinVariance.StdDev, 1e-15);
    EXPECT_NEAR(atHigh.Portfolio->StdDev, f.TurningPoints.front().StdDev, 1e-15);
}
