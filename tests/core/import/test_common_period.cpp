// "Use only the common period" in the import: staggered listings against statistics computed by
// hand, the same statistics as the worksheet cut by hand, and the report every import leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakeWorkbook.h"
#include "ImportTestSupport.h"
#include "model/DataHealth.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

const double M = std::numeric_limits<double>::quiet_NaN();

// B is listed a row after A, C two rows after; B ends a row early; D has a gap inside the
// common period, which is rows 2 to 4 (dates 40002 to 40004).
TWorksheetTable Staggered()
{
    return PriceTable(
        {"Date", "A", "B", "C", "D"},
        {{90, 95, 100, 110, 99, 105}, {M, 48, 50, 60, 54, M}, {M, M, 20, 22, 23.1, 24}, {10, 11, 12, M, 13, 14}});
}

TImportResult Import(TImportRun& run, TWorksheetTable table, bool commonPeriod)
{
    run.Host.File = "/data/staggered.csv";
    run.Host.CommonPeriod = commonPeriod;
    return run.Run([&](TFakeReader& r) {
        r.Names = {"Prices"};
        r.Tables["Prices"] = table;
    });
}

}  // namespace

TEST(CommonPeriod, StatisticsComeFromTheCommonRowsAlone)
{
    TImportRun run;
    ASSERT_EQ(Import(run, Staggered(), true), TImportResult::Imported);
    const TAssetGroup& g = run.Group;
    ASSERT_EQ(g.FDates.FRowCount, 3);
    EXPECT_EQ(g.FDates.FData[0][0], 40002.0);
    EXPECT_EQ(g.FDates.FData[2][0], 40004.0);
    // The gap inside stays a gap.
    EXPECT_EQ(g.Item(3).FPrices.FData[0][0], 12.0);
    EXPECT_TRUE(std::isnan(g.Item(3).FPrices.FData[1][0]));

    // Returns of the three rows: A 0.1, -0.1; B 0.2, -0.1; C 0.1, 0.05; D none.
    const double tolerance = 1e-12;
    EXPECT_NEAR(g.FMeanReturns.FData[0][0], 0.0, tolerance);
    EXPECT_NEAR(g.FMeanReturns.FData[1][0], 0.05, tolerance);
    EXPECT_NEAR(g.FMeanReturns.FData[2][0], 0.075, tolerance);
    EXPECT_TRUE(std::isnan(g.FMeanReturns.FData[3][0]));
    EXPECT_NEAR(g.FCovariances.FData[0][0], 0.02, tolerance);
    EXPECT_NEAR(g.FCovariances.FData[1][1], 0.045, tolerance);
    EXPECT_NEAR(g.FCovariances.FData[2][2], 0.00125, tolerance);
    EXPECT_NEAR(g.FCovariances.FData[0][1], 0.015, tolerance);
    EXPECT_NEAR(g.FCovariances.FData[0][2], 0.0025, tolerance);
    EXPECT_NEAR(g.FCovariances.FData[1][2], 0.00375, tolerance);
    for (auto [j, k] : {std::pair{0, 1}, {0, 2}, {1, 2}})
        EXPECT_NEAR(g.FCorrelations.FData[j][k], 0.5, tolerance);
    EXPECT_TRUE(std::isnan(g.FCovariances.FData[0][3]));

    // The report describes every row of the worksheet and says which rows were used.
    ASSERT_TRUE(g.FHealth);
    const TDataHealthReport& r = *g.FHealth;
    EXPECT_EQ(r.Rows(), 6);
    EXPECT_TRUE(r.CommonPeriodOnly);
    EXPECT_EQ(r.PeriodUsed.FirstRow, 2);
    EXPECT_EQ(r.PeriodUsed.Rows(), 3);
    EXPECT_EQ(r.Observations, 3);
    EXPECT_EQ(r.Assets[2].LeadingMissing, 2);
    EXPECT_EQ(r.Assets[1].TrailingMissing, 1);
    EXPECT_EQ(PeriodUsedSentence(r, TFormatSettings::English()),
              "Statistics over the common period only: 8 Jul 2009 to 10 Jul 2009, 3 rows of 6.");
    EXPECT_NE(HealthIndicatorText(r, TFormatSettings::English()).find(", common period 8 Jul 2009 to 10 Jul 2009"),
              std::string::npos);
}

TEST(CommonPeriod, EqualsTheWorksheetCutByHand)
{
    TImportRun common, cut;
    ASSERT_EQ(Import(common, Staggered(), true), TImportResult::Imported);
    TWorksheetTable byHand =
        PriceTable({"Date", "A", "B", "C", "D"}, {{100, 110, 99}, {50, 60, 54}, {20, 22, 23.1}, {12, M, 13}});
    for (int32_t i = 1; i <= 3; ++i)
        byHand.SetNumber(i, 0, 40001.0 + i, TCellKind::Date);
    ASSERT_EQ(Import(cut, byHand, false), TImportResult::Imported);
    const TAssetGroup& a = common.Group;
    const TAssetGroup& b = cut.Group;
    auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
    ASSERT_EQ(a.FDates.FRowCount, b.FDates.FRowCount);
    for (int32_t t = 0; t < a.FDates.FRowCount; ++t)
        EXPECT_EQ(a.FDates.FData[t][0], b.FDates.FData[t][0]);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(same(a.FMeanReturns.FData[i][0], b.FMeanReturns.FData[i][0])) << i;
        for (int32_t j = 0; j < 4; ++j) {
            EXPECT_TRUE(same(a.FCovariances.FData[i][j], b.FCovariances.FData[i][j])) << i << "," << j;
            EXPECT_TRUE(same(a.FCorrelations.FData[i][j], b.FCorrelations.FData[i][j])) << i << "," << j;
        }
    }
}

TEST(CommonPeriod, OffLeavesEveryRowAndTheReportSaysSo)
{
    TImportRun run;
    ASSERT_EQ(Import(run, Staggered(), false), TImportResult::Imported);
    const TAssetGroup& g = run.Group;
    EXPECT_EQ(g.FDates.FRowCount, 6);
    // C's mean covers its own returns, rows 3 to 5.
    EXPECT_DOUBLE_EQ(g.FMeanReturns.FData[2][0], ((22.0 / 20.0 - 1) + (23.1 / 22.0 - 1) + (24.0 / 23.1 - 1)) / 3);
    ASSERT_TRUE(g.FHealth);
    EXPECT_FALSE(g.FHealth->CommonPeriodOnly);
    EXPECT_EQ(g.FHealth->PeriodUsed.Rows(), 6);
    EXPECT_EQ(g.FHealth->CommonPeriod.Rows(), 3);
    EXPECT_EQ(PeriodUsedSentence(*g.FHealth, TFormatSettings::English()),
              "Statistics over the whole worksheet: 6 Jul 2009 to 11 Jul 2009, 6 rows.");
    bool namesC = false;
    for (const std::string& w : g.FHealth->Warnings)
        namesC = namesC || w.rfind("Asset C has no prices before 8 Jul 2009:", 0) == 0;
    EXPECT_TRUE(namesC);
}

TEST(CommonPeriod, WithoutOneTheImportIsRefusedAndTheDataStays)
{
    TImportRun run;
    LoadPrevious(run);
    run.Host.File = "/data/disjoint.csv";
    run.Host.CommonPeriod = true;
    ASSERT_EQ(run.Run([](TFakeReader& r) {
        r.Names = {"Prices"};
        r.Tables["Prices"] = PriceTable({"Date", "A", "B"}, {{1, 2, 3, M, M}, {M, M, 3, 4, 5}});
    }),
              TImportResult::Refused);
    ExpectOneMessage(run.Host,
                     "Error: The assets have fewer than two dates on which all of them have a price, so there is no "
                     "common period to compute the statistics from; turn off \"Use only the common period\" or check "
                     "your data",
                     "Data import", TMessageIcon::Warning);
    ExpectPreviousData(run);
}
