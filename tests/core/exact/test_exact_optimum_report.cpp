// The tab "Exact optimum": its table in the form of the results table, and the sentences that
// compare the simulation's best with the exact optimum.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../optimization/RunTestSupport.h"
#include "model/DelimitedText.h"
#include "optimization/exact/core/ExactOptimumReport.h"
#include "optimization/results/core/ListViewText.h"
#include "optimization/results/core/ResultsTable.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// English formatting, with a decimal point and a comma between thousands, used by most checks.
// German uses a decimal comma.
const TFormatSettings English = TFormatSettings::English();

// A frontier as the window gets it, with round numbers: the minimum-variance portfolio holds
// A and B, the maximum-Sharpe portfolio B and C.
TExactFrontier MadeUpFrontier()
{
    // The numbers are chosen so that the expected texts can be worked by hand. For the
    // minimum-variance column the Sharpe ratio is (0.00041 - 0.0001) / 0.006121 = 0.05065. The
    // maximum-Sharpe portfolio's Sharpe is set directly, and its standard deviation of 0.0150912
    // shows as 1.5091%.
    TExactFrontier f;
    f.RiskFreeRate = 0.0001;
    f.MinVariance.Weights = {0.8, 0.2, 0.0};
    f.MinVariance.Return = 0.00041;
    f.MinVariance.StdDev = 0.006121;
    TExactTangency t;
    t.Weights = {0.0, 0.25, 0.75};
    t.Return = 0.000927;
    t.StdDev = 0.0150912;
    t.Sharpe = 0.0548;
    f.MaxSharpe = t;
    return f;
}

// The parameters of a run, and those in force.
const TParameters Defaults;

}  // namespace

TEST(ExactOptimumReport, TableHasTheFormOfTheResultsTable)
{
    // The two column sets must match in count, width, alignment and tag. Only the captions differ
    // from the results table's.
    const auto columns = ExactOptimumColumns();
    const auto results = ResultsTableColumns();
    ASSERT_EQ(columns.size(), results.size());
    const char* captions[] = {"ID", "Asset", "Exact Min StdDev", "Exact Max Sharpe"};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(columns[c].Caption, captions[c]);
        EXPECT_EQ(columns[c].Width, results[c].Width);
        EXPECT_EQ(columns[c].Alignment, results[c].Alignment);
        EXPECT_EQ(columns[c].Tag, results[c].Tag);
    }

    // A diagonal covariance for three assets. The first asset is renamed so the table is seen to
    // take its names from the group; the others keep B and C.
    auto group = MakeGroup({1e-3, 2e-3, 3e-3}, {4e-4, 0, 0, 0, 9e-4, 0, 0, 0, 16e-4});
    group->Item(0).FName = "Alpha Fund";
    TExactFrontier f = MadeUpFrontier();
    // Rows 0 to 2 are the assets, and rows 3 to 5 hold mean return, standard deviation and Sharpe
    // ratio. Weights show two decimals, return and risk four, and the Sharpe ratio four
    // significant digits.
    const auto text = ListViewTabSeparatedText(columns, ExactOptimumRows(*group, f, English));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "ID\tAsset\tExact Min StdDev\tExact Max Sharpe\r\n"
              "1\tAlpha Fund\t80.00%\t0.00%\r\n"
              "2\tB\t20.00%\t25.00%\r\n"
              "3\tC\t0.00%\t75.00%\r\n"
              "3\tExact mean daily return\t0.0410%\t0.0927%\r\n"
              "3\tExact daily std. dev.\t0.6121%\t1.5091%\r\n"
              "3\tExact Sharpe ratio\t0.05065\t0.05480\r\n");

    // SubItems leave out the ID column: index 0 is the asset or row label, 1 the minimum-variance
    // column and 2 the maximum-Sharpe column.
    const auto german = ExactOptimumRows(*group, f, TFormatSettings::German());
    EXPECT_EQ(german[0].SubItems, (std::vector<std::string>{"Alpha Fund", "80,00%", "0,00%"}));
    EXPECT_EQ(german[4].SubItems, (std::vector<std::string>{"Exact daily std. dev.", "0,6121%", "1,5091%"}));
    EXPECT_EQ(german[5].SubItems, (std::vector<std::string>{"Exact Sharpe ratio", "0,05065", "0,05480"}));

    // Without a maximum-Sharpe portfolio its column is blank; an error leaves no rows at all.
    f.MaxSharpe.reset();
    const auto rows = ExactOptimumRows(*group, f, English);
    // Still three asset rows and three summary rows. Only the maximum-Sharpe cells are emptied.
    ASSERT_EQ(rows.size(), 6u);
    for (const TListRow& row : rows)
        EXPECT_EQ(row.SubItems[2], "") << row.SubItems[0];
    // The minimum-variance column keeps its values when the other column is blank.
    EXPECT_EQ(rows[4].SubItems[1], "0.6121%");
    // A portfolio without risk has no Sharpe ratio to show.
    f.MinVariance.StdDev = 0.0;
    // A standard deviation of zero leaves the Sharpe cell empty instead of dividing by zero.
    EXPECT_EQ(ExactOptimumRows(*group, f, English)[5].SubItems[1], "");
    f.Error = "The covariance matrix is singular.";
    // Any error text, whatever the other fields hold, gives no rows at all.
    EXPECT_TRUE(ExactOptimumRows(*group, f, English).empty());
}

TEST(ExactOptimumReport, TableOfAComputedFrontierShowsItsPortfolios)
{
    // Two assets with variances 4e-4 and 9e-4 and covariance 1e-4, solved by the exact frontier
    // itself at default parameters, so the table has 2 + 3 = 5 rows.
    auto group = MakeGroup({1e-3, 2e-3}, {4e-4, 1e-4, 1e-4, 9e-4});
    const TExactFrontier f = ExactFrontier(*group, TParameters());
    ASSERT_TRUE(f.Ok()) << f.Error;
    ASSERT_TRUE(f.MaxSharpe);
    const auto rows = ExactOptimumRows(*group, f, English);
    ASSERT_EQ(rows.size(), 5u);
    // Two assets: the minimum-variance weight of A is (9 - 1) / (4 + 9 - 2) = 8/11.
    EXPECT_EQ(rows[0].SubItems[1], "72.73%");
    EXPECT_EQ(rows[1].SubItems[1], "27.27%");
    EXPECT_EQ(rows[2].SubItems[1], FormatN(f.MinVariance.Return * 100, 4, English) + "%");
    EXPECT_EQ(rows[3].SubItems[1], FormatN(f.MinVariance.StdDev * 100, 4, English) + "%");
    EXPECT_EQ(rows[3].SubItems[2], FormatN(f.MaxSharpe->StdDev * 100, 4, English) + "%");
    // The Sharpe ratio with four significant digits, as the sentences need it.
    const std::string sharpe = rows[4].SubItems[2];
    double value = 0;
    ASSERT_TRUE(TryParseFloat(sharpe, value, English)) << sharpe;
    EXPECT_NEAR(value, f.MaxSharpe->Sharpe, 5e-4 * f.MaxSharpe->Sharpe) << sharpe;
    // Counts significant digits: every digit from 1 to 9, plus every zero from the first nonzero
    // digit on. For "0.05065" that is 5, 6 and 5, plus the zero after the first 5: four in all.
    EXPECT_EQ(std::count_if(sharpe.begin(), sharpe.end(), [](char c) { return c >= '1' && c <= '9'; }) +
                  std::count(sharpe.begin() + sharpe.find_first_of("123456789"), sharpe.end(), '0'),
              4)
        << sharpe;
}

TEST(ExactOptimumReport, SharpeRatiosShowFourSignificantDigits)
{
    auto group = MakeGroup({1e-3, 2e-3, 3e-3}, {4e-4, 0, 0, 0, 9e-4, 0, 0, 0, 16e-4});
    TExactFrontier f = MadeUpFrontier();
    const struct {
        double sharpe;
        const char* text;
    } cases[] = {{0.0961234, "0.09612"}, {1.23456, "1.235"},       {12.3456, "12.35"},
                 {0.0999996, "0.1000"},  {-0.0123456, "-0.01235"}, {0.0, "0.000"}};
    // The last row is the Sharpe ratio. Its maximum-Sharpe cell shows four significant digits,
    // rounding carries up (0.0999996 gives "0.1000"), a minus sign is kept, and zero shows as
    // "0.000".
    for (const auto& c : cases) {
        f.MaxSharpe->Sharpe = c.sharpe;
        EXPECT_EQ(ExactOptimumRows(*group, f, English).back().SubItems[2], c.text) << c.sharpe;
    }
}

TEST(ExactOptimumReport, SentencesCompareTheSimulationsBestWithTheExactOptimum)
{
    // The extreme doubles stand for "not found": the lowest Sharpe ratio means the run found no
    // best ratio, and together with the highest standard deviation it means the run evaluated
    // nothing.
    const double lowest = -std::numeric_limits<double>::max();
    const double highest = std::numeric_limits<double>::max();
    const struct {
        const char* name;
        double sharpe, stdDev;  // the simulation's
        std::vector<std::string> sentences;
    } cases[] = {
        {"a clear gap",
         0.0512,
         0.006421,
         {"The simulation's best Sharpe ratio, 0.0512, is 93.4% of the exact maximum, 0.0548.",
          "The simulation's least standard deviation, 0.6421%, is 4.9% above the exact minimum, 0.6121%."}},
        {"gaps that one decimal would hide",
         0.0548 * (1 - 2e-5),
         0.006121 * (1 + 3e-5),
         {"The simulation's best Sharpe ratio, 0.0548, is 99.998% of the exact maximum, 0.0548.",
          "The simulation's least standard deviation, 0.6121%, is 0.003% above the exact minimum, 0.6121%."}},
        {"no gap to speak of",
         0.0548 * (1 - 1e-9),
         0.006121,
         {"The simulation's best Sharpe ratio, 0.0548, matches the exact maximum to within 0.0001%.",
          "The simulation's least standard deviation, 0.6121%, matches the exact minimum to within 0.0001%."}},
        {"better than exact (data changed since the run)",
         0.0600,
         0.006060,
         {"The simulation's best Sharpe ratio, 0.0600, is 109.5% of the exact maximum, 0.0548.",
          "The simulation's least standard deviation, 0.6060%, is 1.0% below the exact minimum, 0.6121%."}},
        {"a run that evaluated nothing",
         lowest,
         highest,
         {"The simulation's last run ended before it evaluated a portfolio."}},
        {"a run without a Sharpe ratio",
         lowest,
         0.006121,
         {"The simulation's last run found no best Sharpe ratio.",
          "The simulation's least standard deviation, 0.6121%, matches the exact minimum to within 0.0001%."}},
    };
    // Every case compares against the frontier's 0.0548 and 0.6121%. The first case gives 0.0512 /
    // 0.0548 = 93.4% and 0.006421 / 0.006121 - 1 = 4.9% above. The second shows that more decimals
    // appear when the gap is small. Within 0.0001% the sentence says "matches", and 0.0600 /
    // 0.0548 gives 109.5%.
    const TExactFrontier f = MadeUpFrontier();
    for (const auto& c : cases)
        EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{c.sharpe, c.stdDev}, Defaults, English), c.sentences)
            << c.name;

    // German formatting puts decimal commas in the ratios and in the percentages alike.
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.0512, 0.006421}, Defaults, TFormatSettings::German()),
              (std::vector<std::string>{
                  "The simulation's best Sharpe ratio, 0,0512, is 93,4% of the exact maximum, 0,0548.",
                  "The simulation's least standard deviation, 0,6421%, is 4,9% above the exact minimum, 0,6121%."}));
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.0548, 0.006121}, Defaults, TFormatSettings::German()).back(),
              "The simulation's least standard deviation, 0,6121%, matches the exact minimum to within 0,0001%.");
}

TEST(ExactOptimumReport, NotesErrorsAndARunStillToComeAreSaidPlainly)
{
    TExactFrontier f = MadeUpFrontier();
    const std::string notRun =
        "The simulation has not run on these prices yet in this window: start it on the tab \"Feasible "
        "area chart\" to compare its best portfolios with the exact ones.";
    // No simulated optima means the simulation has not run yet, and the single sentence says where
    // to start it.
    EXPECT_EQ(ExactOptimumSentences(f, std::nullopt, Defaults, English), std::vector<std::string>{notRun});

    // No maximum-Sharpe portfolio: the note says why, and only the risk is compared.
    f.MaxSharpe.reset();
    // With no maximum-Sharpe portfolio, the frontier's notes come first. The simulated Sharpe
    // ratio of 0.01 is then not compared; only the risk is.
    f.Notes = {
        "No asset's mean return exceeds the risk-free rate, so there is no maximum-Sharpe (tangency) "
        "portfolio."};
    EXPECT_EQ(ExactOptimumSentences(f, std::nullopt, Defaults, English),
              (std::vector<std::string>{f.Notes[0], notRun}));
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.01, 0.006421}, Defaults, English),
              (std::vector<std::string>{
                  f.Notes[0],
                  "The simulation's least standard deviation, 0.6421%, is 4.9% above the exact minimum, 0.6121%."}));

    // An asset without risk: the exact minimum is 0.
    f.MinVariance.StdDev = 0.0;
    // The exact minimum is zero, so no relative gap can be given. The sentence only says "above",
    // here for 0.00001 shown as 0.0010%.
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.01, 0.00001}, Defaults, English).back(),
              "The simulation's least standard deviation, 0.0010%, is above the exact minimum, 0.0000%.");
    // A simulated zero against an exact zero "matches" without any tolerance stated.
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.01, 0.0}, Defaults, English).back(),
              "The simulation's least standard deviation, 0.0000%, matches the exact minimum, 0.0000%.");

    f.Error = "The covariance matrix is singular: assets \"A\" and \"B\" have identical returns.";
    // With an error, the simulated values are ignored. The sentences are a general one followed by
    // the error text itself.
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.05, 0.006}, Defaults, English),
              (std::vector<std::string>{"There is no exact long-only optimum for these data.", f.Error}));
}

TEST(ExactOptimumReport, ARunAtOtherParametersIsNotCompared)
{
    const TExactFrontier f = MadeUpFrontier();
    TParameters inForce;
    inForce.FRiskFreeRate = 0.0;
    inForce.FDaysPerYear = 360;
    // The run's risk-free rate of 3.5 differs from the 0 in force, so this one sentence replaces
    // every comparison. The days per year are named even though they agree.
    const std::string stale =
        "The simulation's last run used a risk-free rate of 3.5% and 360 days per year, not the 0% and 360 in "
        "force now: a new run will compare its best portfolios with the exact ones.";
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.0512, 0.006421, 3.5, 360}, inForce, English),
              std::vector<std::string>{stale});

    // The days per year alone count too, and the notes still come first.
    TExactFrontier noted = f;
    noted.Notes = {"A note."};
    inForce.FRiskFreeRate = 3.5;
    inForce.FDaysPerYear = 1000;
    // A different day count alone is enough to make the run stale. English formatting shows 1000
    // as "1,000", and the frontier's notes still come before the sentence.
    EXPECT_EQ(ExactOptimumSentences(noted, TSimulatedOptima{0.0512, 0.006421, 3.5, 360}, inForce, English),
              (std::vector<std::string>{
                  "A note.",
                  "The simulation's last run used a risk-free rate of 3.5% and 360 days per year, not the 3.5% and "
                  "1,000 in force now: a new run will compare its best portfolios with the exact ones."}));

    // Back to the run's parameters: compared again.
    inForce.FDaysPerYear = 360;
    // Once the run's parameters are in force again, the comparison comes back.
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.0512, 0.006421, 3.5, 360}, inForce, English).front(),
              "The simulation's best Sharpe ratio, 0.0512, is 93.4% of the exact maximum, 0.0548.");
}

TEST(ExactOptimumReport, WithLimitsTheSentencesStateThemAndSayWhichSideKeepsToThem)
{
    const std::string limits = "Limits: at most 25 % per asset";
    const TExactFrontier f = MadeUpFrontier();
    // With a limits text, it comes first, with a full stop added. Each comparison then says that
    // the simulation is without limits and the exact optimum within them.
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.0600, 0.006060}, Defaults, limits, English),
              (std::vector<std::string>{
                  "Limits: at most 25 % per asset.",
                  "The simulation's best Sharpe ratio without limits, 0.0600, is 109.5% of the exact maximum within "
                  "the limits, 0.0548.",
                  "The simulation's least standard deviation without limits, 0.6060%, is 1.0% below the exact minimum "
                  "within the limits, 0.6121%."}));
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.0548 * (1 - 1e-9), 0.006121}, Defaults, limits, English)[1],
              "The simulation's best Sharpe ratio without limits, 0.0548, matches the exact maximum within the limits "
              "to within 0.0001%.");
    EXPECT_EQ(ExactOptimumSentences(f, std::nullopt, Defaults, limits, English).front(),
              "Limits: at most 25 % per asset.");

    TExactFrontier failed;
    failed.Error = "The lower limits add up to 120 %: no portfolio can meet them.";
    // A failed frontier within limits gives the limits, a sentence that there is no optimum within
    // them, and then the error.
    EXPECT_EQ(ExactOptimumSentences(failed, std::nullopt, Defaults, limits, English),
              (std::vector<std::string>{"Limits: at most 25 % per asset.",
                                        "There is no exact optimum within these limits.", failed.Error}));
    // Without limits the sentences are those of the long-only frontier.
    EXPECT_EQ(ExactOptimumSentences(f, TSimulatedOptima{0.0600, 0.006060}, Defaults, std::string(), English),
              ExactOptimumSentences(f, TSimulatedOptima{0.0600, 0.006060}, Defaults, English));
}

TEST(ExactOptimumReport, TheSelectedPortfolioIsAFifthColumnWithItsSummary)
{
    auto group = MakeGroup({1e-3, 2e-3, 3e-3}, {4e-4, 0, 0, 0, 9e-4, 0, 0, 0, 16e-4});
    const TExactFrontier f = MadeUpFrontier();
    TFrontierPortfolio selected;
    selected.Weights = {0.1, 0.3, 0.6};
    selected.Return = 0.0007;
    selected.StdDev = 0.01;
    // The shown Sharpe ratio is worked out again from the selected portfolio and the frontier's
    // rate: (0.0007 - 0.0001) / 0.01 = 0.06, shown as 0.06000 in place of this 99.
    selected.Sharpe = 99;  // the column takes the ratio at the frontier's rate, as the optima's
    const auto columns = ExactOptimumColumnsWithSelected();
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[4].Caption, "Selected");
    EXPECT_EQ(columns[4].Alignment, columns[3].Alignment);
    EXPECT_EQ(columns[4].Tag, columns[3].Tag);
    // The fifth column follows the same row order, with weights, then return, standard deviation
    // and Sharpe ratio in the same formats as the exact columns.
    const auto rows = ExactOptimumRowsWithSelected(*group, f, selected, English);
    const auto text = ListViewTabSeparatedText(columns, rows);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "ID\tAsset\tExact Min StdDev\tExact Max Sharpe\tSelected\r\n"
              "1\tA\t80.00%\t0.00%\t10.00%\r\n"
              "2\tB\t20.00%\t25.00%\t30.00%\r\n"
              "3\tC\t0.00%\t75.00%\t60.00%\r\n"
              "3\tExact mean daily return\t0.0410%\t0.0927%\t0.0700%\r\n"
              "3\tExact daily std. dev.\t0.6121%\t1.5091%\t1.0000%\r\n"
              "3\tExact Sharpe ratio\t0.05065\t0.05480\t0.06000\r\n");
    // Saved at full precision, like the optima's columns.
    EXPECT_EQ(rows[1].DataItems.back(), DataNumberText(0.3, English));
    // DataItems hold the saved numbers at full precision, while SubItems hold the rounded text
    // shown on screen.
    EXPECT_EQ(rows[5].DataItems.back(), DataNumberText((0.0007 - 0.0001) / 0.01, English));
    const auto german = ExactOptimumRowsWithSelected(*group, f, selected, TFormatSettings::German());
    EXPECT_EQ(german[2].SubItems.back(), "60,00%");
    EXPECT_EQ(german[5].SubItems.back(), "0,06000");
    // An error leaves no rows, as without a selection.
    TExactFrontier failed = f;
    failed.Error = "The covariance matrix is singular.";
    // An error leaves no rows even when a selected portfolio is given.
    EXPECT_TRUE(ExactOptimumRowsWithSelected(*group, failed, selected, English).empty());
}
