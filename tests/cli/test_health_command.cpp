// pelmora-cli health and the option --common-period of the commands that import, run as a user
// runs them.
#ifdef PELMORA_CLI
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "import/test_xls_builder.h"
#include "support/TempPath.h"

using namespace pelmora::test;

namespace {

const double M = std::numeric_limits<double>::quiet_NaN();

// A file that goes away with the test.
class TTempFile {
public:
    explicit TTempFile(const std::string& name) : FPath(TempPath(name)) {}
    ~TTempFile() { std::filesystem::remove(FPath); }
    std::string Path() const { return FPath.string(); }
    void Write(const std::string& bytes) const { std::ofstream(FPath, std::ios::binary) << bytes; }

private:
    std::filesystem::path FPath;
};

// An Excel 97-2003 workbook with one worksheet "Prices": dates from day 45000 (15 Mar 2023)
// on, one column per asset. A missing price is stored as a NaN number, which every reader takes
// for a missing price, so that the tests do not depend on how a reader reads an empty cell.
std::string PricesXls(const std::vector<std::string>& names, const std::vector<std::vector<double>>& columns,
                      double firstDay = 45000)
{
    TData strings;
    strings.U32(uint32_t(names.size() + 1)).U32(uint32_t(names.size() + 1)).Str16("Date");
    for (const std::string& name : names)
        strings.Str16(name);
    TBytes sst;
    Record(sst, 0x00FC, strings);
    TBytes cells;
    for (uint16_t col = 0; col <= names.size(); ++col)
        Append(cells, LabelSstCell(0, col, col));
    for (std::size_t t = 0; t < columns.front().size(); ++t) {
        Append(cells, NumberCell(uint16_t(t + 1), 0, firstDay + double(t), kXfDate));
        for (std::size_t j = 0; j < columns.size(); ++j)
            Append(cells, NumberCell(uint16_t(t + 1), uint16_t(j + 1), columns[j][t]));
    }
    const TBytes file = CompoundFile(WorkbookStream({{"Prices", cells}}, sst));
    return std::string(file.begin(), file.end());
}

// The JSON from "observations" on: everything but the file name.
std::string FromObservations(const std::string& json) { return json.substr(json.find("\"observations\"")); }

}  // namespace

TEST(CliHealth, StatsOverTheCommonPeriodEqualTheWorkbookCutByHand)
{
    // B is listed two days after A, C ends a day early, A has a gap inside the common period
    // (rows 2 to 6, 17 to 21 Mar 2023).
    TTempFile full("staggered.xls"), cut("cut.xls");
    full.Write(PricesXls({"A", "B", "C"}, {{100, 101, 103, 102, 104, M, 107, 106},
                                           {M, M, 50, 51, 49.5, 50.5, 52, 51},
                                           {20, 20.4, 20.2, 20.8, 21, 20.6, 21.2, M}}));
    cut.Write(PricesXls({"A", "B", "C"},
                        {{103, 102, 104, M, 107}, {50, 51, 49.5, 50.5, 52}, {20.2, 20.8, 21, 20.6, 21.2}}, 45002));

    const TCliRun common = RunCli({"stats", full.Path(), "--common-period"});
    ASSERT_EQ(common.Exit, 0) << common.Err;
    const TCliRun byHand = RunCli({"stats", cut.Path()});
    ASSERT_EQ(byHand.Exit, 0) << byHand.Err;
    // The same text with 17 significant digits: the same numbers, bit for bit.
    EXPECT_EQ(FromObservations(common.Out), FromObservations(byHand.Out));
    EXPECT_NE(common.Out.find("\"observations\":5,"), std::string::npos) << common.Out;

    // Without the option nothing changes: every row is read.
    const TCliRun whole = RunCli({"stats", full.Path()});
    ASSERT_EQ(whole.Exit, 0) << whole.Err;
    EXPECT_NE(whole.Out.find("\"observations\":8,"), std::string::npos);

    // The exact frontier and the report take the option too.
    const TCliRun optimize = RunCli({"optimize", full.Path(), "--common-period"});
    const TCliRun optimizeCut = RunCli({"optimize", cut.Path()});
    ASSERT_EQ(optimize.Exit, 0) << optimize.Err;
    EXPECT_EQ(optimize.Out, optimizeCut.Out);

    const TCliRun health = RunCli({"health", full.Path()});
    ASSERT_EQ(health.Exit, 0) << health.Err;
    const std::string& j = health.Out;
    EXPECT_NE(j.find("\"commonPeriodOnly\":false,\"periodUsed\":{\"first\":\"2023-03-15\",\"last\":\"2023-03-22\","
                     "\"rows\":8},\"commonPeriod\":{\"first\":\"2023-03-17\",\"last\":\"2023-03-21\",\"rows\":5}"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("{\"name\":\"B\",\"firstDate\":\"2023-03-17\",\"lastDate\":\"2023-03-22\",\"prices\":6,"
                     "\"returns\":5,\"missing\":{\"leading\":2,\"inside\":0,\"trailing\":0}"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"Asset B has no prices before 17 Mar 2023: its mean return covers 0.0 years, asset A's 0.0 "
                     "years.\""),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"Asset A has no price on 20 Mar 2023: the returns on both sides of it are left out.\""),
              std::string::npos)
        << j;

    const TCliRun healthCommon = RunCli({"health", full.Path(), "--common-period"});
    ASSERT_EQ(healthCommon.Exit, 0) << healthCommon.Err;
    EXPECT_NE(healthCommon.Out.find("\"commonPeriodOnly\":true,\"periodUsed\":{\"first\":\"2023-03-17\",\"last\":"
                                    "\"2023-03-21\",\"rows\":5}"),
              std::string::npos)
        << healthCommon.Out;
    EXPECT_NE(healthCommon.Out.find("\"assetCount\":3,\"observations\":5,"), std::string::npos);
}

TEST(CliHealth, PrintsTheReportWithItsWarningsAndExitsWithZero)
{
    TTempFile file("findings.csv"), clean("clean.csv");
    // 3 Jan comes twice, B has a price of 0 and jumps back.
    file.Write(
        "Date,A,B\n"
        "2024-01-02,100,50\n"
        "2024-01-03,101,51\n"
        "2024-01-03,102,0\n"
        "2024-01-04,101.5,52\n"
        "2024-01-05,103,53\n");
    const TCliRun run = RunCli({"health", file.Path()});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const std::string& j = run.Out;
    EXPECT_EQ(j.rfind("{\"file\":\"" + file.Path() + "\",\"sheet\":", 0), 0u) << j;
    EXPECT_NE(j.find("\"dates\":{\"duplicated\":{\"count\":1,\"first\":\"2024-01-03\"},\"outOfOrder\":{\"count\":0,"
                     "\"first\":null},\"missing\":{\"count\":0,\"firstRow\":null}}"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"zeroPrices\":1,\"negativePrices\":0,\"longestUnchangedRun\":1,\"largestReturn\":-1,"
                     "\"largestReturnDate\":\"2024-01-03\",\"returnsBeyond50Percent\":1}"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"covariance\":{\"computed\":true,\"smallestEigenvalue\":"), std::string::npos) << j;
    EXPECT_NE(j.find("\"Asset B has a price of 0 on 3 Jan 2024: the return into it is -100 % and the return after "
                     "it is missing.\""),
              std::string::npos)
        << j;
    EXPECT_EQ(j.find('\n'), j.size() - 1);

    clean.Write(
        "Date,A,B\n2024-01-02,100,50\n2024-01-03,101,51\n2024-01-04,100.5,50.2\n2024-01-05,102,50.9\n"
        "2024-01-08,101,51.3\n");
    const TCliRun quiet = RunCli({"health", clean.Path()});
    ASSERT_EQ(quiet.Exit, 0) << quiet.Err;
    EXPECT_NE(quiet.Out.find("\"positiveSemiDefinite\":true},\"warnings\":[]}"), std::string::npos) << quiet.Out;

    EXPECT_EQ(RunCli({"health"}).Exit, 1);
    EXPECT_EQ(RunCli({"health", file.Path(), "--sheet", "Nope"}).Exit, 2);
}

#endif
