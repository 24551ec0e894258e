// The data-health report on asset groups built in memory: every kind of finding, the sentences,
// the eigenvalues of the covariance matrix and the doubt about the exact optimum's input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "model/CalendarDays.h"
#include "model/DataHealth.h"

using namespace pelmora;

namespace {

// Marks a missing price or date in the fixtures below.
const double M = std::numeric_limits<double>::quiet_NaN();

// A group with these dates and price columns, its returns computed.
void Fill(TAssetGroup& g, const std::vector<double>& dates,
          const std::vector<std::pair<std::string, std::vector<double>>>& assets)
{
    // Every price vector needs at least as many entries as there are dates. FName is what the
    // warnings quote, and the computed returns leave row 0 missing.
    g.SetAssetCount(int32_t(assets.size()));
    g.SetObservationsLength(int32_t(dates.size()));
    for (std::size_t t = 0; t < dates.size(); ++t)
        g.FDates.FData[t][0] = dates[t];
    for (std::size_t i = 0; i < assets.size(); ++i) {
        g.Item(int32_t(i)).FName = assets[i].first;
        for (std::size_t t = 0; t < dates.size(); ++t)
            g.Item(int32_t(i)).FPrices.FData[t][0] = assets[i].second[t];
    }
    g.CalculateReturnsFromPrices();
}

// Warnings are matched as whole sentences, so any change in wording, number format or punctuation
// fails.
bool HasWarning(const std::vector<std::string>& warnings, const std::string& text)
{
    for (const std::string& w : warnings)
        if (w == text)
            return true;
    return false;
}

// Lists the warnings one per line for failure messages.
std::string Joined(const std::vector<std::string>& warnings)
{
    std::string all;
    for (const std::string& w : warnings)
        all += w + "\n";
    return all;
}

}  // namespace

TEST(DataHealth, DatesAreWrittenWithoutTheMachinesTimeZone)
{
    // The time of day, 0.75 here, is dropped, and days before 1900 print as well.
    EXPECT_EQ(HealthDateText(DayNumberOfDate(2014, 9, 19)), "19 Sep 2014");
    EXPECT_EQ(HealthDateText(DayNumberOfDate(2000, 2, 29) + 0.75), "29 Feb 2000");
    EXPECT_EQ(HealthDateText(DayNumberOfDate(1899, 12, 30)), "30 Dec 1899");
    EXPECT_EQ(HealthDateText(DayNumberOfDate(1850, 1, 1)), "1 Jan 1850");
    // A missing date prints as "no date" in sentences, while the ISO form gives no text.
    EXPECT_EQ(HealthDateText(M), "no date");
    EXPECT_EQ(IsoDateText(DayNumberOfDate(2024, 1, 5)), "2024-01-05");
    EXPECT_EQ(IsoDateText(M), "");
}

TEST(DataHealth, ALateListingIsMeasuredAgainstTheLongestHistory)
{
    TAssetGroup g;
    // A has prices from 15 Jan 1990, C only from the second row, 19 Sep 2014; both end on 1 May
    // 2018. C's span to the last date is about 3.6 years and A's about 28.3, so C is compared with
    // the asset that has the longest history. Only rows 1 and 2 have every price, and they form
    // the common period.
    Fill(g, {DayNumberOfDate(1990, 1, 15), DayNumberOfDate(2014, 9, 19), DayNumberOfDate(2018, 5, 1)},
         {{"A", {10, 11, 12}}, {"C", {M, 20, 21}}});
    TDataHealthReport r = ExaminePrices(g);
    const std::vector<std::string> w = HealthWarnings(r, TFormatSettings::English());
    EXPECT_TRUE(HasWarning(w,
                           "Asset C has no prices before 19 Sep 2014: its mean return covers 3.6 years, asset A's "
                           "28.3 years."))
        << Joined(w);
    EXPECT_EQ(r.Assets[1].LeadingMissing, 1);
    EXPECT_EQ(r.CommonPeriod.FirstRow, 1);
    EXPECT_EQ(r.CommonPeriod.Rows(), 2);

    // The years follow the locale's decimal separator.
    const std::vector<std::string> german = HealthWarnings(r, TFormatSettings::German());
    // Only the decimal separator follows the locale; the date keeps its English month name.
    EXPECT_TRUE(HasWarning(german,
                           "Asset C has no prices before 19 Sep 2014: its mean return covers 3,6 years, "
                           "asset A's 28,3 years."))
        << Joined(german);
}

TEST(DataHealth, EveryKindOfFindingIsCountedAndNamed)
{
    // 16 rows from 2 Jan 2020; row 7 repeats row 6's date, row 10 lies before row 9, row 12 has
    // no date.
    std::vector<double> dates;
    for (int t = 0; t < 16; ++t)
        dates.push_back(DayNumberOfDate(2020, 1, 2) + t);
    // Row 6 is 8 Jan, so row 7 duplicates it.
    dates[7] = dates[6];
    // dates[8] - 1 is 9 Jan, earlier than row 9's 11 Jan, so row 10 is out of order.
    dates[10] = dates[8] - 1;
    dates[12] = M;
    std::vector<double> a, b, stale;
    for (int t = 0; t < 16; ++t) {
        a.push_back(100.0 + t);
        b.push_back(50.0 + (t % 3));
        stale.push_back(t < 3 ? 30.0 + t : 40.0);
    }
    a[5] = M;       // a gap inside
    a[9] = M;       // another one
    b[3] = 0.0;     // a zero price: -100 %, then missing
    b[14] = 150.0;  // jumps: up from 51, down to 50, and the -100 % into the zero
    std::vector<double> late(16, M), gone(16, M), neg;
    for (int t = 0; t < 16; ++t)
        neg.push_back(t < 15 ? 20.0 + 0.1 * t : -1.0);  // a negative price at the end
    for (int t = 4; t < 16; ++t)
        late[std::size_t(t)] = 10.0 + 0.5 * t;
    for (int t = 0; t < 11; ++t)
        gone[std::size_t(t)] = 70.0 - t;
    TAssetGroup g;
    Fill(g, dates,
         {{"A", a},
          {"B", b},
          {"Stale", stale},
          {"Late", late},
          {"Gone", gone},
          {"Neg", neg},
          {"Empty", std::vector<double>(16, M)}});
    TDataHealthReport r = ExaminePrices(g);

    // Findings are kept as zero-based row indices, while the sentences add 2 for the worksheet
    // row: index 7 is worksheet row 9 and index 12 is worksheet row 14.
    EXPECT_EQ(r.DuplicatedDates, 1);
    EXPECT_EQ(r.FirstDuplicatedRow, 7);
    EXPECT_EQ(r.OutOfOrderDates, 1);
    EXPECT_EQ(r.FirstOutOfOrderRow, 10);
    EXPECT_EQ(r.MissingDates, 1);
    EXPECT_EQ(r.FirstMissingDateRow, 12);

    struct TExpected {
        int32_t First, Last, Prices, Returns, Leading, Inside, Trailing, Zero, Negative, Run, Jumps;
    };
    // Returns can exist on rows 1 to 15. For A, rows 5, 6, 9 and 10 touch a gap, leaving 11. B's
    // zero still counts as a price, and its jumps are 0 / 52 - 1 = -100 % at row 3, 150 / 51 - 1
    // at row 14 and 50 / 150 - 1, about -66.7 %, at row 15. Stale repeats 40 on rows 3 to 15, a
    // run of 13. Gone ends at row 10, leaving 5 trailing rows.
    const TExpected expected[] = {
        // First Last Prices Returns Lead Inside Trail Zero Neg Run Jumps
        {0, 15, 14, 11, 0, 2, 0, 0, 0, 1, 0},   // A
        {0, 15, 16, 14, 0, 0, 0, 1, 0, 1, 3},   // B: the return into the 0 is -1, the one after it missing
        {0, 15, 16, 15, 0, 0, 0, 0, 0, 13, 0},  // Stale
        {4, 15, 12, 11, 4, 0, 0, 0, 0, 1, 0},   // Late
        {0, 10, 11, 10, 0, 0, 5, 0, 0, 1, 0},   // Gone
        {0, 15, 16, 15, 0, 0, 0, 0, 1, 1, 1},   // Neg
        {-1, -1, 0, 0, 16, 0, 0, 0, 0, 0, 0},   // Empty
    };
    ASSERT_EQ(r.Assets.size(), std::size(expected));
    for (std::size_t i = 0; i < r.Assets.size(); ++i) {
        const TAssetHealth& h = r.Assets[i];
        const TExpected& e = expected[i];
        SCOPED_TRACE(h.Name);
        EXPECT_EQ(h.FirstRow, e.First);
        EXPECT_EQ(h.LastRow, e.Last);
        EXPECT_EQ(h.Prices, e.Prices);
        EXPECT_EQ(h.Returns, e.Returns);
        EXPECT_EQ(h.LeadingMissing, e.Leading);
        EXPECT_EQ(h.InsideMissing, e.Inside);
        EXPECT_EQ(h.TrailingMissing, e.Trailing);
        EXPECT_EQ(h.ZeroPrices, e.Zero);
        EXPECT_EQ(h.NegativePrices, e.Negative);
        EXPECT_EQ(h.LongestUnchangedRun, e.Run);
        EXPECT_EQ(h.Jumps, e.Jumps);
    }
    // B's largest move: from 50 + (13 % 3) = 51 up to 150.
    EXPECT_DOUBLE_EQ(r.Assets[1].LargestReturn, 150.0 / 51.0 - 1.0);
    // The row is the row of the return, 14, dated 16 Jan 2020.
    EXPECT_EQ(r.Assets[1].LargestReturnRow, 14);
    // With an asset that has no price at all, no row has every price.
    EXPECT_TRUE(r.CommonPeriod.Empty());

    // Neg's single jump, -1 / 21.4 - 1 = -104.67 %, gets its own sentence, while B's three share
    // one that names the largest. Gone's last price sits in row 10, so its sentence uses that
    // row's out-of-order date, 9 Jan. Late and Gone are measured against A, whose 15 days also
    // round to 0.0 years.
    const std::vector<std::string> w = HealthWarnings(r, TFormatSettings::English());
    for (const char* text : {
             "Worksheet row 14 has no date: its returns are computed from the row above it all the same.",
             "The date 8 Jan 2020 appears more than once (again in worksheet row 9): a return between two rows of the "
             "same date is no daily return.",
             "The date 9 Jan 2020 in worksheet row 12 comes before the date above it: returns are computed in the "
             "order of the rows, not of the dates.",
             "Asset A has 2 missing prices inside its history, the first on 7 Jan 2020: the returns on both sides of "
             "each are left out.",
             "Asset B has a price of 0 on 5 Jan 2020: the return into it is -100 % and the return after it is missing.",
             "Asset Neg has a negative price on 17 Jan 2020: the returns around it mean nothing.",
             "Asset Neg moves by -104.67 % on 17 Jan 2020, more than 50 % in one day: check the price for a split or "
             "a typing error.",
             "Asset B has 3 daily returns beyond 50 %, the largest +194.12 % on 16 Jan 2020: check the prices for "
             "splits or typing errors.",
             "Asset Stale keeps the same price for 13 rows from 5 Jan 2020: stale prices make its risk look smaller "
             "than it is.",
             "Asset Late has no prices before 6 Jan 2020: its mean return covers 0.0 years, asset A's 0.0 years.",
             "Asset Gone has no prices after 9 Jan 2020: its mean return covers 0.0 years, asset A's 0.0 years.",
             "Asset Empty has no prices: it has no mean return and no variance.",
             "There is no date on which every asset has a price: the assets have no common period.",
         })
        EXPECT_TRUE(HasWarning(w, text)) << text << "\nin\n" << Joined(w);
    // The count is exact: these 13 sentences and no other. No statistics sentence appears because
    // ExamineStatistics was not called.
    EXPECT_EQ(w.size(), 13u) << Joined(w);
}

TEST(DataHealth, EigenvaluesTellDefinitenessAndCondition)
{
    struct TCase {
        const char* Name;
        std::vector<double> Matrix;
        int32_t N;
        double Smallest, Largest, Condition;
        bool Psd;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // In these cases the condition number is the largest over the smallest eigenvalue (1 / 1e-13 =
    // 1e13) and is infinite when the smallest is zero or negative. The singular matrix, with
    // eigenvalue 0, still counts as positive semi-definite; [[1, 2], [2, 1]], with -1 and 3, does
    // not.
    const TCase cases[] = {
        {"identity", {1, 0, 0, 1}, 2, 1, 1, 1, true},
        {"indefinite", {1, 2, 2, 1}, 2, -1, 3, inf, false},
        {"singular", {1, 1, 1, 1}, 2, 0, 2, inf, true},
        {"ill-conditioned", {1, 0, 0, 1e-13}, 2, 1e-13, 1, 1e13, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCovarianceHealth h = EigenvalueHealth(c.Matrix, c.N);
        ASSERT_TRUE(h.Computed);
        EXPECT_NEAR(h.SmallestEigenvalue, c.Smallest, 1e-15);
        EXPECT_NEAR(h.LargestEigenvalue, c.Largest, 1e-14);
        // The finite condition numbers are compared by their ratio, since a value like 1e13 cannot
        // take a small absolute tolerance.
        if (std::isinf(c.Condition))
            EXPECT_TRUE(std::isinf(h.ConditionNumber));
        else
            EXPECT_NEAR(h.ConditionNumber / c.Condition, 1.0, 1e-9);
        EXPECT_EQ(h.PositiveSemiDefinite, c.Psd);
    }
}

TEST(DataHealth, StatisticsAddNAgainstTAndTheCovarianceMatrix)
{
    TAssetGroup g;
    Fill(g, {1, 2, 3, 4, 5},
         {{"A", {100, 110, 99, 108, 104}}, {"B", {50, 55, 49.5, 54, 48.6}}, {"C", {20, 19, 19.8, 17.8, 18}}});
    // The group's matrices are computed before ExamineStatistics, which reads FCovariances as it
    // stands.
    g.CalculateMeansCorrelationsAndCovariances();
    TDataHealthReport r = ExaminePrices(g);
    ExamineStatistics(r, g, false);
    EXPECT_EQ(r.AssetCount, 3);
    EXPECT_EQ(r.Observations, 5);
    ASSERT_TRUE(r.Covariance.Computed);
    EXPECT_TRUE(r.Covariance.PositiveSemiDefinite);

    // The report reads the group's own matrix: one that does not fit together shows.
    const double indefinite[3][3] = {{1, 2, 0}, {2, 1, 0}, {0, 0, 1}};
    // The replacement has eigenvalues -1, 3 and 1, so the report now finds it indefinite.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g.FCovariances.FData[i][j] = indefinite[i][j];
    ExamineStatistics(r, g, false);
    ASSERT_TRUE(r.Covariance.Computed);
    EXPECT_FALSE(r.Covariance.PositiveSemiDefinite);
    EXPECT_NEAR(r.Covariance.SmallestEigenvalue, -1.0, 1e-14);
    // The warnings are rebuilt from the updated report, and HealthIndicatorText below is checked
    // against the size of the list set here.
    r.Warnings = HealthWarnings(r, TFormatSettings::English());
    const std::string all = Joined(r.Warnings);
    EXPECT_NE(all.find("The covariance matrix is not positive semi-definite (smallest eigenvalue -1.00E+00): some "
                       "portfolios would have a negative variance."),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("There are 3 assets for only 5 observations"), std::string::npos) << all;

    // Every asset has every price, so the common period would change nothing and is not offered.
    const std::optional<std::string> doubt = DoubtfulInputSentence(r, TFormatSettings::English());
    // Every asset has every price, so the remedy named is more observations or fewer assets.
    ASSERT_TRUE(doubt);
    EXPECT_EQ(doubt->rfind("This optimum is doubtful: the covariance matrix is not positive semi-definite", 0), 0u);
    EXPECT_NE(doubt->find("more observations or fewer assets"), std::string::npos) << *doubt;
    EXPECT_EQ(HealthIndicatorText(r, TFormatSettings::English()), std::to_string(r.Warnings.size()) + " data warnings");
    // The German format changes the decimal separator inside the exponent notation, and an
    // infinite condition number prints as INF.
    EXPECT_EQ(StatisticsSentence(r, TFormatSettings::German()),
              "3 assets, 5 observations; covariance matrix: eigenvalues from -1,00E+00 to 3,00E+00, condition number "
              "INF, not positive semi-definite.");
}

TEST(DataHealth, DoubtNamesTheCauseAndTheRemedy)
{
    // The report is filled by hand, without a group.
    TDataHealthReport r;
    r.Dates = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    r.CommonPeriod = {3, 9, 4, 10};
    r.AssetCount = 2;
    r.Observations = 10;
    r.Covariance.Computed = true;
    r.Covariance.PositiveSemiDefinite = true;
    r.Covariance.SmallestEigenvalue = 1e-4;
    r.Covariance.LargestEigenvalue = 1e-3;
    r.Covariance.ConditionNumber = 10;
    // Two assets for ten observations, with a well-conditioned positive matrix, give no doubt; the
    // format settings are left out here.
    EXPECT_FALSE(DoubtfulInputSentence(r));

    // Only the condition number changes, so ill-conditioning alone raises the doubt; the common
    // period is not yet in use, so its option is the remedy.
    r.Covariance.ConditionNumber = 2e12;
    std::optional<std::string> doubt = DoubtfulInputSentence(r, TFormatSettings::English());
    ASSERT_TRUE(doubt);
    EXPECT_EQ(*doubt,
              "This optimum is doubtful: the covariance matrix is ill-conditioned (condition number 2.00E+12), "
              "so small changes in the data move it a lot; \"Use only the common period\" in the parameters "
              "computes every statistic over the same dates.");

    // Once the common period is in use, it is no remedy any more.
    r.CommonPeriodOnly = true;
    doubt = DoubtfulInputSentence(r, TFormatSettings::English());
    ASSERT_TRUE(doubt);
    EXPECT_NE(doubt->find("; more observations or fewer assets make it sound."), std::string::npos) << *doubt;

    // A sound matrix with 5 assets for 10 observations is doubtful on its own, where 2 assets for
    // the same 10 were not.
    r.Covariance.ConditionNumber = 10;
    r.AssetCount = 5;
    doubt = DoubtfulInputSentence(r, TFormatSettings::English());
    ASSERT_TRUE(doubt);
    EXPECT_EQ(*doubt,
              "This optimum is doubtful: 5 assets for only 10 observations are too few observations to "
              "estimate the covariances; more observations or fewer assets make it sound.");
}

TEST(DataHealth, LargeMatricesAndMissingCovariancesSkipTheEigenvalues)
{
    TAssetGroup g;
    Fill(g, {1, 2, 3}, {{"A", {1, 2, 3}}, {"B", {M, M, 4}}});
    // B has a single price and so no return, which leaves its covariances missing. The eigenvalues
    // are then skipped, and NotComputed holds the reason instead of a result.
    g.CalculateMeansCorrelationsAndCovariances();
    TDataHealthReport r = ExaminePrices(g);
    ExamineStatistics(r, g, false);
    EXPECT_FALSE(r.Covariance.Computed);
    EXPECT_NE(r.Covariance.NotComputed.find("missing entries"), std::string::npos);

    TAssetGroup large;
    // One asset above kMaxEigenAssets is enough to skip them, on a report that ExaminePrices never
    // filled.
    large.SetAssetCount(kMaxEigenAssets + 1);
    large.SetObservationsLength(2);
    TDataHealthReport big;
    ExamineStatistics(big, large, false);
    EXPECT_FALSE(big.Covariance.Computed);
    EXPECT_NE(big.Covariance.NotComputed.find("With more than 1000 assets"), std::string::npos);
}
