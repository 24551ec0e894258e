// The import end to end on real workbooks, as .xlsx, .xls and .ods (tools/make_import_fixtures.py,
// tools/make_ods_csv_fixtures.py), and on text tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "ImportTestSupport.h"
#include "import/core/ImportProcedure.h"
#include "support/TempPath.h"

using namespace pelmora;
using pelmora::test::ExpectOneMessage;
using pelmora::test::TRecordingHost;

namespace {

// Each fixture path is this folder, a stem and the format extension taken from the test parameter,
// so one test body reads the same workbook in each format.
const std::string FixtureDir = PELMORA_FIXTURES "/import/";

// The values the fixture script writes into the ten-row worksheets.
double PriceA(int i) { return 100 + i * 1.5 + (i % 3) * 0.25; }
// Worked values: PriceA(4) = 100 + 6 + 0.25 = 106.25 and PriceB(3) = 50 - 1.5 + 0.75 = 49.25. The
// tests compare imported prices with these functions exactly, not within a tolerance.
double PriceB(int i) { return 50 - i * 0.5 + (i % 2) * 0.75; }
// Row i of a ten-row worksheet carries the date FirstOf2024 + i, so the dates are consecutive day
// numbers.
const double FirstOf2024 = 45292.0;  // 2024-01-01 as a day number

// Runs each test once per format listed in the Formats instantiation for this suite: xlsx, xls and
// ods.
class ImportWorkbook : public ::testing::TestWithParam<const char*> {
protected:
    // With the parameter "ods", Fixture("one_sheet") gives FixtureDir + "one_sheet.ods".
    std::string Fixture(const std::string& stem) const { return FixtureDir + stem + "." + GetParam(); }

    // Replaces the host on every call but keeps Group, so a test can load data and then check that
    // a later refused, failed or cancelled import left that data in place.
    TImportResult Import(const std::string& file, const std::string& sheet,
                         const TFormatSettings& fs = TFormatSettings::English())
    {
        // Without this reset, the messages, status texts, worksheet lists and reports of the
        // previous import would pile up, and ExpectOneMessage would see more than one message.
        Host = TRecordingHost();
        Host.File = file;
        // The answer the host gives when the import asks which worksheet to read; the tests pass
        // an empty answer to make that question end in Cancelled.
        Host.WorksheetAnswer = sheet;
        return ImportPrices(Host, Group, fs);
    }

    // Recorded output of the latest import only, because Import replaces it on each call.
    TRecordingHost Host;
    // Outlives the individual imports of one test, which is how the tests check what a refused or
    // cancelled import leaves behind.
    TAssetGroup Group;
};

}  // namespace

// A workbook with a single worksheet is read without asking, so the answer "unused" is never
// consulted and no worksheet list is recorded.
TEST_P(ImportWorkbook, OneWorksheetWithABlankInItsName)
{
    const std::string file = Fixture("one_sheet");
    ASSERT_EQ(Import(file, "unused"), TImportResult::Imported);
    EXPECT_TRUE(Host.WorksheetLists.empty());
    // The date column is not an asset; the two price columns become assets A and B in the order
    // they appear in the file.
    ASSERT_EQ(Group.FCount, 2);
    EXPECT_EQ(Group.Item(0).FName, "A");
    EXPECT_EQ(Group.Item(1).FName, "B");
    ASSERT_EQ(Group.FDates.FRowCount, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Group.FDates.FData[i][0], FirstOf2024 + i);
        EXPECT_EQ(Group.Item(0).FPrices.FData[i][0], PriceA(i));
        EXPECT_EQ(Group.Item(1).FPrices.FData[i][0], PriceB(i));
    }
    EXPECT_EQ(Group.FReadFromFile, file);
    // The status line gives the asset count, the observation count and the path, in that order.
    EXPECT_EQ(Host.StatusTexts, std::vector<std::string>{"Assets: 2 ; Price observations: 10 ; File: " + file});
    ExpectOneMessage(Host, "Data successfully imported.\r\n10 observations for 2 assets", "Data import",
                     TMessageIcon::Information);
}

// The list of worksheets is offered once, in workbook order, and a cancelled choice leaves the
// previously loaded group unchanged.
TEST_P(ImportWorkbook, SeveralWorksheetsAreListedInOrderAndCancelChangesNothing)
{
    ASSERT_EQ(Import(Fixture("edge_cases"), "Prices"), TImportResult::Imported);
    ASSERT_EQ(Host.WorksheetLists.size(), 1u);
    EXPECT_EQ(Host.WorksheetLists[0], (std::vector<std::string>{"Prices", "Only dates", "One row", "Empty cell",
                                                                "Not a number", "Constant", "Long"}));
    // PriceB(9) = 50 - 4.5 + 0.75 = 46.25, the last row of the Prices sheet.
    EXPECT_EQ(Group.Item(1).FPrices.FData[9][0], PriceB(9));

    // A single-sheet workbook imports even with an empty answer, because no question is asked;
    // this load sets the state that the cancelled import below must leave alone.
    EXPECT_EQ(Import(Fixture("one_sheet"), ""), TImportResult::Imported);
    // With several worksheets the empty answer cancels: no message is shown, and FReadFromFile
    // still names one_sheet.
    EXPECT_EQ(Import(Fixture("edge_cases"), ""), TImportResult::Cancelled);
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_EQ(Group.FReadFromFile, Fixture("one_sheet"));
}

// Each refused or failing worksheet must produce exactly one message, no status text, and a group
// that is still the one loaded from one_sheet.
TEST_P(ImportWorkbook, WorksheetsThatAreRefusedOrFail)
{
    struct TCase {
        const char* Sheet;
        const char* Message;
        const char* Caption;
        TMessageIcon Icon;
    };
    // Refusals about the shape of the data are warnings under "Data import"; a bad number and an
    // undefined correlation are errors under "Import error".
    const TCase cases[] = {
        {"Only dates", "Error: At least two data columns expected, please check your data", "Data import",
         TMessageIcon::Warning},
        {"One row", "Error: At least two data observations expected, please check your data", "Data import",
         TMessageIcon::Warning},
        {"Not a number", "'n/a' is not a valid floating point value", "Import error", TMessageIcon::Error},
        {"Constant",
         "Invalid floating point operation\nAsset Flat has the same price on every day of its sample with Asset B, "
         "so their correlation is undefined.",
         "Import error", TMessageIcon::Error},
    };
    const std::string previous = Fixture("one_sheet");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sheet);
        // One_sheet is reloaded before every case, so each case starts from the same loaded group
        // whatever the previous case did.
        ASSERT_EQ(Import(previous, ""), TImportResult::Imported);
        // The test accepts any result other than Imported, because refusals and failures are told
        // apart here only by their message.
        EXPECT_NE(Import(Fixture("edge_cases"), c.Sheet), TImportResult::Imported);
        ExpectOneMessage(Host, c.Message, c.Caption, c.Icon);
        EXPECT_TRUE(Host.StatusTexts.empty());
        EXPECT_EQ(Group.FReadFromFile, previous);
        ASSERT_EQ(Group.FCount, 2);
        EXPECT_EQ(Group.FDates.FRowCount, 10);
        EXPECT_EQ(Group.Item(0).FName, "A");
    }
}

// The empty cell is A's price in row 2. Each return needs two prices, so both the return into row
// 2 and the return out of it (row 3) are missing.
TEST_P(ImportWorkbook, EmptyPriceCellIsAMissingPrice)
{
    ASSERT_EQ(Import(Fixture("edge_cases"), "Empty cell"), TImportResult::Imported);
    ASSERT_EQ(Group.FDates.FRowCount, 6);
    const TAsset& a = Group.Item(0);
    EXPECT_EQ(a.FPrices.FData[1][0], PriceA(1));
    EXPECT_TRUE(std::isnan(a.FPrices.FData[2][0]));
    EXPECT_TRUE(std::isnan(a.FReturns.FData[2][0]));
    EXPECT_TRUE(std::isnan(a.FReturns.FData[3][0]));
    // Row 4 is the first return with two prices again: 106.25 / 104.5 - 1.
    EXPECT_EQ(a.FReturns.FData[4][0], PriceA(4) / PriceA(3) - 1.0);
}

// The gap workbook in every format (tools/make_import_fixtures.py): an empty cell is a missing
// price inside a column, before its first price and after its last, and the returns and means
// are those of the prices that are there; a typed 0 stays a price of 0.
class ImportGaps : public ::testing::TestWithParam<const char*> {};

TEST_P(ImportGaps, EmptyCellsAreMissingPricesAndATypedZeroIsAPrice)
{
    TRecordingHost host;
    host.File = FixtureDir + "gaps." + GetParam();
    TAssetGroup group;
    ASSERT_EQ(ImportPrices(host, group, TFormatSettings::English()), TImportResult::Imported);
    // A NaN marks an expected missing price; it never compares equal, so the checks below test it
    // with isnan instead of ==.
    const double none = std::nan("");
    const std::vector<std::pair<std::string, std::vector<double>>> columns = {
        {"A", {100, 101, none, 103, 104}},
        {"Leading", {none, none, 50, 51, 52.5}},
        {"Trailing", {20, 21, 22.5, none, none}},
        {"Zero", {10, 11, 0, 12, 13}},
    };
    ASSERT_EQ(group.FCount, 4);
    ASSERT_EQ(group.FDates.FRowCount, 5);
    for (int32_t j = 0; j < 4; ++j) {
        const auto& [name, prices] = columns[std::size_t(j)];
        SCOPED_TRACE(name);
        const TAsset& asset = group.Item(j);
        EXPECT_EQ(asset.FName, name);
        double sum = 0;
        int n = 0;
        for (int32_t t = 0; t < 5; ++t) {
            const double price = prices[std::size_t(t)];
            // A missing price must read as NaN; a present price must match exactly, and this
            // includes the typed 0 in the Zero column.
            EXPECT_TRUE(std::isnan(price) ? std::isnan(asset.FPrices.FData[t][0]) : asset.FPrices.FData[t][0] == price)
                << "row " << t;
            const double previous = t > 0 ? prices[std::size_t(t - 1)] : none;
            // The expected rule: the return at row t is price / previous - 1 only when both prices
            // are present and the previous one is not 0. Row 0 has no previous price, so its
            // return is always missing.
            const bool missing = std::isnan(price) || std::isnan(previous) || previous == 0;
            const double expected = missing ? none : price / previous - 1.0;
            EXPECT_TRUE(missing ? std::isnan(asset.FReturns.FData[t][0]) : asset.FReturns.FData[t][0] == expected)
                << "row " << t;
            if (!missing) {
                sum += expected;
                ++n;
            }
        }
        // Only present returns enter the mean. For A these are 101/100 - 1 = 0.01 at row 1 and
        // 104/103 - 1 ≈ 0.0097 at row 4, which gives a mean of about 0.00985.
        EXPECT_EQ(group.FMeanReturns.FData[j][0], sum / n);
    }
    // The gap workbook: A's mean daily return is about +1 %, where reading the gap as a price of
    // 0 made it -32.7 %.
    EXPECT_NEAR(group.FMeanReturns.FData[0][0], 0.01, 0.0002);
    // A typed 0: the return into it is -1, the one out of it missing.
    EXPECT_EQ(group.Item(3).FReturns.FData[2][0], -1.0);
    // In Zero, row 2 is 0/11 - 1 = -1. Row 3 would divide by the 0, so it is missing.
    EXPECT_TRUE(std::isnan(group.Item(3).FReturns.FData[3][0]));
}

// Unlike ImportWorkbook, this suite also runs on the csv copy of the gap table.
INSTANTIATE_TEST_SUITE_P(Formats, ImportGaps, ::testing::Values("xlsx", "xls", "ods", "csv"));

// The 1,500-row sheet shows that the counts in the status line and the message use the thousands
// separator of the format settings: a comma in English, a dot in German.
TEST_P(ImportWorkbook, LongWorksheetCountsWithTheLocaleGrouping)
{
    const std::string file = Fixture("edge_cases");
    ASSERT_EQ(Import(file, "Long"), TImportResult::Imported);
    EXPECT_EQ(Host.StatusTexts, std::vector<std::string>{"Assets: 2 ; Price observations: 1,500 ; File: " + file});
    EXPECT_EQ(Host.Messages.at(0).Text, "Data successfully imported.\r\n1,500 observations for 2 assets");
    // The dates are consecutive days, so the last minus the first is 1499.
    EXPECT_EQ(Group.FDates.FData[1499][0] - Group.FDates.FData[0][0], 1499.0);

    // Import replaces the host, so Messages.at(0) here is the German message and not the English
    // one from the first import.
    ASSERT_EQ(Import(file, "Long", TFormatSettings::German()), TImportResult::Imported);
    EXPECT_EQ(Host.StatusTexts, std::vector<std::string>{"Assets: 2 ; Price observations: 1.500 ; File: " + file});
    EXPECT_EQ(Host.Messages.at(0).Text, "Data successfully imported.\r\n1.500 observations for 2 assets");
}

TEST_P(ImportWorkbook, TheContentNotTheNameDecidesTheFormat)
{
    // The folder name includes the format, which keeps the copies of different parameter runs
    // apart.
    const auto dir = std::filesystem::temp_directory_path() / ("pelmora-import-names-" + std::string(GetParam()));
    std::filesystem::create_directories(dir);
    // Each copy holds the parameter's format under a misleading name: upper case, the wrong Excel
    // extension, or shell punctuation with an .xlsm extension. The format still has to be
    // recognised from the bytes.
    for (const char* name : {"PRICES.XLSX", "prices.xls", "prices; rm -rf $HOME 'x'.xlsm"}) {
        SCOPED_TRACE(name);
        const std::string copy = (dir / name).string();
        std::filesystem::copy_file(Fixture("one_sheet"), copy, std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(Import(copy, ""), TImportResult::Imported);
        EXPECT_EQ(Group.FReadFromFile, copy);
    }
    std::filesystem::remove_all(dir);
}

namespace {

// Imports `file` twice over a loaded group: first the user cancels at the first report, which
// the import gives as its work starts, and everything stays as it was; then the import runs to
// its end, the reader's rows first, the statistics last.
void ExpectReadingCanBeCancelled(const std::string& file, const std::string& sheet)
{
    // Loads lo_comma.csv first, with 2 assets and 5 rows, as the known state that the cancelled
    // import must leave in place.
    TAssetGroup group;
    TRecordingHost host;
    host.File = PELMORA_FIXTURES "/csv/lo_comma.csv";
    ASSERT_EQ(ImportPrices(host, group, TFormatSettings::English()), TImportResult::Imported);

    host = TRecordingHost();
    host.File = file;
    host.WorksheetAnswer = sheet;
    // The host answers cancel at the first progress report of this stage; the checks below expect
    // that report to come as the work starts.
    host.CancelAt = TProgressStage::ReadingRows;
    EXPECT_EQ(ImportPrices(host, group, TFormatSettings::English()), TImportResult::Cancelled);
    // A single report means the import stopped at its first report and went no further.
    ASSERT_EQ(host.Reports.size(), 1u);
    EXPECT_EQ(host.Reports[0].Total, 0);  // the start: no rows known yet
    EXPECT_EQ(host.Reports[0].Done, 0);
    EXPECT_TRUE(host.Messages.empty());
    EXPECT_TRUE(host.StatusTexts.empty());
    EXPECT_EQ(group.FCount, 2);
    EXPECT_EQ(group.FDates.FRowCount, 5);
    EXPECT_EQ(group.FReadFromFile, PELMORA_FIXTURES "/csv/lo_comma.csv");

    // File and WorksheetAnswer are kept, so the second run reads the same input to the end.
    host.CancelAt.reset();
    host.Reports.clear();
    ASSERT_EQ(ImportPrices(host, group, TFormatSettings::English()), TImportResult::Imported);
    // At least the reading report and the statistics report; the statistics report must come last.
    ASSERT_GE(host.Reports.size(), 2u);
    EXPECT_EQ(host.Reports.front().Stage, TProgressStage::ReadingRows);
    EXPECT_EQ(host.Reports.back().Stage, TProgressStage::Statistics);
    // The reader reports the rows it has read, before it knows how many there are.
    EXPECT_TRUE(std::any_of(host.Reports.begin(), host.Reports.end(), [](const pelmora::test::TProgressReport& r) {
        return r.Stage == TProgressStage::ReadingRows && r.Done > 0 && r.Total == 0;
    }));
    EXPECT_EQ(group.FReadFromFile, file);
}

}  // namespace

// The 1,500-row Long sheet is the input on which a reading report with rows done but no known
// total is expected.
TEST_P(ImportWorkbook, ReadingReportsItsRowsAndCanBeCancelled)
{
    ExpectReadingCanBeCancelled(Fixture("edge_cases"), "Long");
}

// Formats whose reader is part of the program.
INSTANTIATE_TEST_SUITE_P(Formats, ImportWorkbook, ::testing::Values("xlsx", "xls", "ods"),
                         [](const auto& info) { return std::string(info.param); });

namespace {

// Sets no worksheet answer. The text tables below are read without a worksheet question, as the
// empty WorksheetLists check shows.
TImportResult ImportFile(TRecordingHost& host, TAssetGroup& group, const std::string& file)
{
    host = TRecordingHost();
    host.File = file;
    return ImportPrices(host, group, TFormatSettings::English());
}

}  // namespace

// The comma and semicolon exports must give the same result, including names that contain the
// separator ("Index, wide") and quotes (Fund "B") inside quoted fields.
TEST(ImportTextTable, LibreOfficeExportsImportTheirPriceColumns)
{
    for (const char* name : {"lo_comma.csv", "lo_semicolon.csv"}) {
        SCOPED_TRACE(name);
        const std::string file = PELMORA_FIXTURES "/csv/" + std::string(name);
        TRecordingHost host;
        TAssetGroup group;
        ASSERT_EQ(ImportFile(host, group, file), TImportResult::Imported);
        EXPECT_TRUE(host.WorksheetLists.empty());
        ASSERT_EQ(group.FCount, 2);
        EXPECT_EQ(group.Item(0).FName, "Index, wide");
        EXPECT_EQ(group.Item(1).FName, "Fund \"B\"");
        ASSERT_EQ(group.FDates.FRowCount, 5);
        // 45293 is one day after FirstOf2024, so the first row holds the second day of 2024.
        EXPECT_EQ(group.FDates.FData[0][0], 45293.0);
        EXPECT_EQ(group.Item(1).FPrices.FData[4][0], 100.5);
        EXPECT_EQ(group.FReadFromFile, file);
        EXPECT_EQ(host.StatusTexts, std::vector<std::string>{"Assets: 2 ; Price observations: 5 ; File: " + file});
        ExpectOneMessage(host, "Data successfully imported.\r\n5 observations for 2 assets", "Data import",
                         TMessageIcon::Information);
    }
}

// Every column after the date becomes an asset, Volume included, so there are six assets over
// eight rows.
TEST(ImportTextTable, TheDownloadLayoutMakesEachColumnAnAsset)
{
    TRecordingHost host;
    TAssetGroup group;
    ASSERT_EQ(ImportFile(host, group, PELMORA_FIXTURES "/csv/download.csv"), TImportResult::Imported);
    ASSERT_EQ(group.FCount, 6);
    const std::vector<std::string> names = {"Open", "High", "Low", "Close", "Adj Close", "Volume"};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(group.Item(j).FName, names[std::size_t(j)]);
    EXPECT_EQ(group.FDates.FRowCount, 8);
    EXPECT_EQ(group.Item(5).FPrices.FData[0][0], 1000000.0);
    // Open's return at row 1 is built from its first two prices, 150 and 151.25.
    EXPECT_EQ(group.Item(0).FReturns.FData[1][0], 151.25 / 150.0 - 1.0);
}

// A text table has no cell types: a field with nothing but blanks, quoted or not, is an empty
// cell and so a missing price.
TEST(ImportTextTable, BlankFieldsAreMissingPrices)
{
    const std::filesystem::path file = pelmora::test::TempPath("blank-prices.csv");
    // Row 2 holds a space and a tab, and row 3 holds quoted spaces; both must read as missing
    // prices, while 1 and 2 stay numbers.
    std::ofstream(file, std::ios::binary) << "Date,A\n2024-01-01,1\n2024-01-02, \t\n2024-01-03,\"  \"\n2024-01-04,2\n";
    TRecordingHost host;
    TAssetGroup group;
    ASSERT_EQ(ImportFile(host, group, file.string()), TImportResult::Imported);
    const TRealMatrix& prices = group.Item(0).FPrices;
    EXPECT_EQ(prices.FData[0][0], 1.0);
    EXPECT_TRUE(std::isnan(prices.FData[1][0]));
    EXPECT_TRUE(std::isnan(prices.FData[2][0]));
    EXPECT_EQ(prices.FData[3][0], 2.0);
    std::filesystem::remove(file);
}

// Refusals and failures keep the loaded data, as for worksheets.
TEST(ImportTextTable, BadTablesLeaveTheLoadedDataAlone)
{
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Message;
        const char* Caption;
    };
    // Each text is written to its own file. "{}" in a message stands for that file's path and is
    // replaced before the comparison.
    const std::vector<TCase> cases = {
        {"bad.csv", "Date,A\n2024-01-02,1\n2024-01-03,\xFF\n",
         "The file {} cannot be read as a text table: line 3 is not valid UTF-8 text. Save the file as UTF-8 text "
         "and try again.",
         "Import error"},
        {"dates.csv", "Date\n2024-01-02\n2024-01-03\n",
         "Error: At least two data columns expected, please check your data", "Data import"},
        {"one.csv", "Date;A\n02.01.2024;1,5\n",
         "Error: At least two data observations expected, please check your data", "Data import"},
        {"text.txt", "Date\tA\n2024-01-02\t1\n2024-01-03\tn/a\n", "'n/a' is not a valid floating point value",
         "Import error"},
    };
    const std::string previous = PELMORA_FIXTURES "/csv/download.csv";
    // The process id in the folder name keeps concurrent test processes from writing the same
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("pelmora-import-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = (dir / c.Name).string();
        std::ofstream(file, std::ios::binary) << c.Text;
        TRecordingHost host;
        TAssetGroup group;
        // Each case starts with a fresh group loaded from download.csv, so a count of 6 afterwards
        // shows that the failed import kept it.
        ASSERT_EQ(ImportFile(host, group, previous), TImportResult::Imported);
        EXPECT_NE(ImportFile(host, group, file), TImportResult::Imported);
        std::string message = c.Message;
        if (const auto at = message.find("{}"); at != std::string::npos)
            message.replace(at, 2, file);
        // The icon follows the caption, the same pairing the worksheet cases use: Error for
        // "Import error", Warning otherwise.
        ExpectOneMessage(host, message, c.Caption,
                         std::string(c.Caption) == "Import error" ? TMessageIcon::Error : TMessageIcon::Warning);
        EXPECT_EQ(group.FReadFromFile, previous);
        EXPECT_EQ(group.FCount, 6);
    }
    std::filesystem::remove_all(dir);
}

// A file named on the command line or dropped on the main window goes through the same import
// from the worksheet dialog on; what the open dialog would not have offered gets a message.
TEST(ImportNamedFile, SameStepsWithoutTheOpenDialog)
{
    TRecordingHost host;
    host.File = std::nullopt;  // the open dialog is never asked
    host.WorksheetAnswer = "Prices";
    TAssetGroup group;
    const std::string several = FixtureDir + "edge_cases.ods";
    // The path is given directly and the open dialog is skipped, but a workbook with several
    // worksheets still gets the worksheet question.
    ASSERT_EQ(ImportPricesFromFile(host, group, several, TFormatSettings::English()), TImportResult::Imported);
    ASSERT_EQ(host.WorksheetLists.size(), 1u);
    EXPECT_EQ(host.WorksheetLists[0].front(), "Prices");
    EXPECT_EQ(group.FReadFromFile, several);
    EXPECT_EQ(host.StatusTexts, std::vector<std::string>{"Assets: 2 ; Price observations: 10 ; File: " + several});
    ExpectOneMessage(host, "Data successfully imported.\r\n10 observations for 2 assets", "Data import",
                     TMessageIcon::Information);

    // The worksheet dialog cancelled: nothing changes, no word.
    host = TRecordingHost();
    // The fresh host has no worksheet answer, so the worksheet question ends the import as
    // Cancelled.
    EXPECT_EQ(ImportPricesFromFile(host, group, FixtureDir + "edge_cases.xlsx", TFormatSettings::English()),
              TImportResult::Cancelled);
    EXPECT_TRUE(host.Messages.empty());
    EXPECT_EQ(group.FReadFromFile, several);
}

// A named path that cannot be read fails with a message, while the same path chosen in the open
// dialog ends in Cancelled without a message.
TEST(ImportNamedFile, FilesThatCannotBeOpenedAreReported)
{
    const auto dir = pelmora::test::TempPath("named");
    std::filesystem::create_directories(dir);
    const std::string missing = (dir / "missing.xlsx").string();
    const std::string picture = (dir / "chart.png").string();
    // A short file whose content is not a spreadsheet, in any of the offered formats.
    std::ofstream(picture, std::ios::binary) << "\x89PNG\r\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {missing, "Cannot open the file " + missing + ": No such file or directory"},
        {picture, "The file " + picture +
                      " is not an Excel workbook (.xls, .xlsx or .xlsm), an OpenDocument "
                      "spreadsheet (.ods) or a text table (.csv or .txt)."},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        TRecordingHost host;
        TAssetGroup group;
        EXPECT_EQ(ImportPricesFromFile(host, group, file, TFormatSettings::English()), TImportResult::Failed);
        ExpectOneMessage(host, message, "Import error", TMessageIcon::Error);
        // Nothing was loaded before, and nothing is loaded by the failure.
        EXPECT_EQ(group.FCount, 0);

        // Chosen in the open dialog, the same file ends the import without a word, as before.
        host = TRecordingHost();
        host.File = file;
        EXPECT_EQ(ImportPrices(host, group, TFormatSettings::English()), TImportResult::Cancelled);
        EXPECT_TRUE(host.Messages.empty());
    }
    std::filesystem::remove_all(dir);
}

// A folder or a named pipe is said to be one at once, whether it was named or chosen in the open
// dialog (which offers them): a pipe would otherwise keep the import waiting for a writer.
TEST(ImportNamedFile, AWorkbookMustBeARegularFile)
{
    const auto dir = pelmora::test::TempPath("not-regular");
    // The folder and the pipe carry spreadsheet extensions, so only the file type, not the name,
    // tells the import they are not workbooks.
    std::filesystem::create_directories(dir / "prices.csv");
    const std::string folder = (dir / "prices.csv").string();
    const std::string fifo = (dir / "pipe.xlsx").string();
    // Creates a pipe with read and write permission for the owner; the test stops at once if it
    // cannot be created.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {folder, folder + " is a folder, not a workbook."},
        {fifo, fifo + " is a named pipe (FIFO), not a workbook."},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        TRecordingHost host;
        TAssetGroup group;
        EXPECT_EQ(ImportPricesFromFile(host, group, file, TFormatSettings::English()), TImportResult::Failed);
        ExpectOneMessage(host, message, "Import error", TMessageIcon::Error);
        host = TRecordingHost();
        host.File = file;
        // Unlike a missing file, these fail from the open dialog too, with the same message as for
        // a named path.
        EXPECT_EQ(ImportPrices(host, group, TFormatSettings::English()), TImportResult::Failed);
        ExpectOneMessage(host, message, "Import error", TMessageIcon::Error);
        EXPECT_EQ(group.FCount, 0);
    }
    std::filesystem::remove_all(dir);
}

// 3,000 generated rows give the text reader rows to report while reading; the i % 17 and i % 13
// terms keep both columns from being constant.
TEST(ImportTextTable, ReadingReportsItsRowsAndCanBeCancelled)
{
    const std::string file =
        (std::filesystem::temp_directory_path() / ("pelmora-progress-" + std::to_string(::getpid()) + ".csv")).string();
    {
        // The inner scope closes and flushes the stream before the import opens the file.
        std::ofstream out(file);
        out << "Date,A,B\n";
        for (int i = 0; i < 3000; ++i)
            out << 40000 + i << ',' << 100 + i % 17 << ',' << 50 + i % 13 << '\n';
    }
    ExpectReadingCanBeCancelled(file, "");
    std::filesystem::remove(file);
}
