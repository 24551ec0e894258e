// The import procedure against prepared tables: dialogs, guards, messages, status text, and
// that a failed import leaves the loaded data alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>

#include "FakeWorkbook.h"
#include "ImportTestSupport.h"
#include "import/core/ImportFromReader.h"

using namespace pelmora;
using namespace pelmora::test;

// A workbook with a single worksheet is read straight away, with no worksheet dialog, and the
// loaded group takes its assets, dates, prices, returns and covariances from that table.
TEST(ImportProcedure, OneWorksheetIsReadWithoutDialog)
{
    TImportRun run;
    // The leading space is part of the name; the group and the status text both keep it unchanged,
    // which is why the status text further down shows two spaces after "File:".
    run.Host.File = " /home/user/My prices.xlsx";  // kept exactly as the dialog returned it
    ASSERT_EQ(run.Run([](TFakeReader& r) {
        r.Names = {"My prices"};
        r.Tables["My prices"] = TenRowsAB();
    }),
              TImportResult::Imported);

    // No list was offered to the user, since one worksheet leaves nothing to choose.
    EXPECT_TRUE(run.Host.WorksheetLists.empty());
    EXPECT_EQ(run.Reads, std::vector<std::string>{"My prices"});
    EXPECT_EQ(run.Opens, 1);
    const TAssetGroup& g = run.Group;
    ASSERT_EQ(g.FCount, 2);
    EXPECT_EQ(g.Item(0).FName, "A");
    EXPECT_EQ(g.Item(1).FName, "B");
    ASSERT_EQ(g.FDates.FRowCount, 10);
    EXPECT_EQ(g.FDates.FData[0][0], 40000.0);
    EXPECT_EQ(g.FDates.FData[9][0], 40009.0);
    EXPECT_EQ(g.Item(0).FPrices.FData[3][0], 109.0);
    // The first return has no earlier price to compare with, so it is missing; each later return
    // is the price divided by the one before, less one, e.g. 101 / 100 - 1.
    EXPECT_TRUE(std::isnan(g.Item(0).FReturns.FData[0][0]));
    EXPECT_DOUBLE_EQ(g.Item(0).FReturns.FData[1][0], 101.0 / 100.0 - 1.0);
    EXPECT_EQ(g.FCovariances.FRowCount, 2);
    EXPECT_NE(g.FCovariances.FData[0][1], 0.0);
    EXPECT_EQ(g.FReadFromFile, " /home/user/My prices.xlsx");

    EXPECT_EQ(run.Host.StatusTexts,
              std::vector<std::string>{"Assets: 2 ; Price observations: 10 ; File:  /home/user/My prices.xlsx"});
    ExpectOneMessage(run.Host, "Data successfully imported.\r\n10 observations for 2 assets", "Data import",
                     TMessageIcon::Information);
}

TEST(ImportProcedure, SeveralWorksheetsAskTheUser)
{
    TImportRun run;
    run.Host.File = "/tmp/three.xls";
    // The host answers the worksheet dialog with this name, so only "Second" is read, and its two
    // assets replace nothing, since no data was loaded before.
    run.Host.WorksheetAnswer = "Second";
    const auto prepare = [](TFakeReader& r) {
        r.Names = {"First", "Second", "Third"};
        r.Tables["First"] = PriceTable({"Date", "X"}, {{1, 2}});
        r.Tables["Second"] = TenRowsAB();
        r.Tables["Third"] = PriceTable({"Date", "Y"}, {{3, 4}});
    };
    ASSERT_EQ(run.Run(prepare), TImportResult::Imported);
    ASSERT_EQ(run.Host.WorksheetLists.size(), 1u);
    EXPECT_EQ(run.Host.WorksheetLists[0], (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(run.Reads, std::vector<std::string>{"Second"});
    EXPECT_EQ(run.Group.FCount, 2);

    // Cancelling the worksheet dialog reads nothing and says nothing.
    run.Host.Messages.clear();
    run.Host.StatusTexts.clear();
    run.Reads.clear();
    // An empty answer stands for a cancelled dialog.
    run.Host.WorksheetAnswer = "";
    EXPECT_EQ(run.Run(prepare), TImportResult::Cancelled);
    EXPECT_TRUE(run.Reads.empty());
    EXPECT_TRUE(run.Host.Messages.empty());
    EXPECT_TRUE(run.Host.StatusTexts.empty());
    // The group still holds what the first run imported, including its file name.
    EXPECT_EQ(run.Group.FCount, 2);
    EXPECT_EQ(run.Group.FReadFromFile, "/tmp/three.xls");
}

TEST(ImportProcedure, CancelAndFirstPhaseFailuresEndSilently)
{
    struct TCase {
        const char* Name;
        bool ChooseFile;
        std::function<std::unique_ptr<TWorkbookReader>(const std::string&)> Open;
    };
    // Builds a reader with the given worksheet names whose name listing throws a workbook error on
    // request, so one helper covers both the failing list and the empty list.
    const auto reader = [](std::vector<std::string> names, bool namesThrow) {
        class TReader : public TFakeReader {
        public:
            bool Throw = false;
            std::vector<std::string> WorksheetNames() override
            {
                if (Throw)
                    throw EWorkbookError("damaged");
                return Names;
            }
        };
        auto r = std::make_unique<TReader>();
        r->Names = std::move(names);
        r->Throw = namesThrow;
        return std::unique_ptr<TWorkbookReader>(std::move(r));
    };
    const std::vector<TCase> cases = {
        {"open dialog cancelled", false, [&](const std::string&) { return reader({"S"}, false); }},
        {"file cannot be opened", true,
         [](const std::string&) -> std::unique_ptr<TWorkbookReader> { throw EWorkbookError("no such file"); }},
        {"opener gives nothing", true, [](const std::string&) { return std::unique_ptr<TWorkbookReader>(); }},
        {"worksheet list fails", true, [&](const std::string&) { return reader({"S"}, true); }},
        {"no worksheet", true, [&](const std::string&) { return reader({}, false); }},
        {"real file missing", true, [](const std::string& path) { return OpenWorkbook(path); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImportRun run;
        LoadPrevious(run);
        // Without a file the host behaves as if the open dialog was cancelled, so the opener is
        // never reached in that case.
        run.Host.File = c.ChooseFile ? std::optional<std::string>("/nonexistent/prices.xlsx") : std::nullopt;
        // Every failure before a worksheet is chosen ends as Cancelled, with no message and no
        // worksheet list, and leaves the previously loaded data as it was.
        EXPECT_EQ(ImportPricesWith(run.Host, run.Group, c.Open, TFormatSettings::English()), TImportResult::Cancelled);
        EXPECT_TRUE(run.Host.Messages.empty());
        EXPECT_TRUE(run.Host.WorksheetLists.empty());
        ExpectPreviousData(run);
    }
}

TEST(ImportProcedure, TooFewColumnsOrObservationsAreRefused)
{
    struct TCase {
        const char* Name;
        TWorksheetTable Table;
        const char* Message;
    };
    // Refusals use a Warning under "Data import", unlike read errors, which use an Error under
    // "Import error".
    const char* columns = "Error: At least two data columns expected, please check your data";
    const char* observations = "Error: At least two data observations expected, please check your data";
    std::vector<TCase> cases = {
        {"only a date column", PriceTable({"Date"}, {}), columns},
        {"no column at all", PriceTable({}, {}), columns},
        {"one data row", PriceTable({"Date", "A", "B"}, {{1.0}, {2.0}}), observations},
        {"header only", PriceTable({"Date", "A"}, {{}}), observations},
        {"columns are tested first", PriceTable({"Date"}, {}), columns},
    };
    // The first case gets ten dated rows, so it is refused for its columns even though it has
    // observations enough; the last case fails both tests and still gets the columns message.
    cases[0].Table.Resize(10);
    for (int32_t i = 1; i <= 10; ++i)
        cases[0].Table.SetNumber(i, 0, 40000.0 + i, TCellKind::Date);
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImportRun run;
        LoadPrevious(run);
        run.Host.File = "/tmp/x.xlsx";
        EXPECT_EQ(run.Run([&](TFakeReader& r) {
            r.Names = {"S"};
            r.Tables["S"] = c.Table;
        }),
                  TImportResult::Refused);
        ExpectOneMessage(run.Host, c.Message, "Data import", TMessageIcon::Warning);
        ExpectPreviousData(run);
    }
}

TEST(ImportProcedure, ErrorsWhileReadingKeepTheLoadedData)
{
    struct TCase {
        const char* Name;
        std::function<void(TWorksheetTable&)> Spoil;
        std::string Message;
    };
    const std::vector<TCase> cases = {
        {"text that is no number", [](TWorksheetTable& t) { t.SetText(4, 2, "n/a"); },
         "'n/a' is not a valid floating point value"},
        {"empty text", [](TWorksheetTable& t) { t.SetText(2, 1, ""); }, "'' is not a valid floating point value"},
        {"error cell", [](TWorksheetTable& t) { t.SetText(7, 1, "#DIV/0!", TCellKind::Error); },
         "'#DIV/0!' is not a valid floating point value"},
        {"logical cell", [](TWorksheetTable& t) { t.SetNumber(3, 2, 1.0, TCellKind::Boolean); },
         "Cannot access field 'B' as type Float"},
        // The statistics' message comes first, then the assets that caused it.
        {"constant price",
         [](TWorksheetTable& t) {
             // Column 2 is asset B; a price of 7.5 on every row leaves B constant beside A.
             for (int32_t i = 1; i <= t.RecordCount(); ++i)
                 t.SetNumber(i, 2, 7.5);
         },
         "Invalid floating point operation\nAsset B has the same price on every day of its sample with Asset A, so "
         "their correlation is undefined."},
        {"constant return",
         [](TWorksheetTable& t) {
             // Prices of 2^i double every day, so A's return is 2^(i+1) / 2^i - 1 = 1 on every day
             // while its prices change.
             for (int32_t i = 1; i <= t.RecordCount(); ++i)
                 t.SetNumber(i, 1, std::ldexp(1.0, i));
         },
         "Invalid floating point operation\nAsset A has the same return on every day of its sample with Asset B, so "
         "their correlation is undefined."},
        {"two constant prices",
         [](TWorksheetTable& t) {
             // Both A and B are constant, which the message reports as one sentence about the
             // pair.
             for (int32_t i = 1; i <= t.RecordCount(); ++i) {
                 t.SetNumber(i, 1, 3.0);
                 t.SetNumber(i, 2, 4.0);
             }
         },
         "Invalid floating point operation\nAssets A and B each have the same price on every day of their common "
         "sample, so their correlation is undefined."},
        // Records are read in order, each one date first, then its prices from left to right.
        {"date before prices",
         [](TWorksheetTable& t) {
             // The same record holds text in a price cell and in its date cell; the date is read
             // first, so its text is the one reported.
             t.SetText(3, 1, "price");
             t.SetText(3, 0, "date");
         },
         "'date' is not a valid floating point value"},
        {"left to right, then down",
         [](TWorksheetTable& t) {
             // Row 3 comes before row 4, so 'first' fails before 'later' is reached, although
             // 'later' sits further left.
             t.SetText(4, 1, "later");
             t.SetText(3, 2, "first");
         },
         "'first' is not a valid floating point value"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImportRun run;
        LoadPrevious(run);
        run.Host.File = "/tmp/new.xlsx";
        EXPECT_EQ(run.Run([&](TFakeReader& r) {
            r.Names = {"S"};
            r.Tables["S"] = PriceTable(
                {"Date", "A", "B", "C"},
                {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {2, 3, 4, 5, 6, 7, 6, 5, 4, 3}, {9, 8, 9, 8, 9, 8, 9, 8, 9, 8}});
            // The spoiling is applied after the good table is built, so each case changes only the
            // cells it names.
            c.Spoil(r.Tables["S"]);
        }),
                  TImportResult::Failed);
        ExpectOneMessage(run.Host, c.Message, "Import error", TMessageIcon::Error);
        ExpectPreviousData(run);
    }
}

TEST(ImportProcedure, WorksheetThatCannotBeReadIsAnImportError)
{
    TImportRun run;
    LoadPrevious(run);
    run.Host.File = "/tmp/broken.xlsx";
    // The listing names "Gone" but no table exists under that name, so reading it fails.
    EXPECT_EQ(run.Run([](TFakeReader& r) { r.Names = {"Gone"}; }), TImportResult::Failed);
    ExpectOneMessage(run.Host, "The workbook has no worksheet named Gone.", "Import error", TMessageIcon::Error);
    ExpectPreviousData(run);

    // A worksheet too large for the memory.
    class THugeReader : public TFakeReader {
    public:
        // An allocation failure while reading becomes a message about memory instead of leaving
        // the procedure as an exception.
        TWorksheetTable ReadWorksheet(const std::string&) override { throw std::bad_alloc(); }
    };
    run.Host.Messages.clear();
    EXPECT_EQ(ImportPricesWith(run.Host, run.Group,
                               [](const std::string&) {
                                   auto r = std::make_unique<THugeReader>();
                                   r->Names = {"Huge"};
                                   return std::unique_ptr<TWorkbookReader>(std::move(r));
                               }),
              TImportResult::Failed);
    ExpectOneMessage(run.Host, "There is not enough memory to import this worksheet.", "Import error",
                     TMessageIcon::Error);
    ExpectPreviousData(run);
}

TEST(ImportProcedure, EmptyPriceCellIsMissingAndATypedZeroIsAPrice)
{
    TImportRun run;
    run.Host.File = "/tmp/gap.xlsx";
    ASSERT_EQ(run.Run([](TFakeReader& r) {
        r.Names = {"S"};
        TWorksheetTable t = PriceTable({"Date", "A", "B"}, {{5, 6, 7, 8, 9}, {1, 3, 2, 4, 3}});
        // Table row 3 is index 2 of the prices, since table rows count from 1 after the header;
        // with prices 5, 6, 7, 8, 9 the 7 becomes missing.
        t.SetKind(3, 1, TCellKind::Empty);
        // B's price of 1 in table row 2 becomes an explicit 0, which is kept as a price and not
        // treated as missing.
        t.SetNumber(2, 2, 0.0);
        r.Tables["S"] = t;
    }),
              TImportResult::Imported);
    const TAsset& a = run.Group.Item(0);
    EXPECT_TRUE(std::isnan(a.FPrices.FData[2][0]));
    EXPECT_TRUE(std::isnan(a.FReturns.FData[2][0]));
    // A return needs both its own price and the one before, so the missing price at index 2 also
    // removes the return at index 3.
    EXPECT_TRUE(std::isnan(a.FReturns.FData[3][0]));
    EXPECT_EQ(a.FReturns.FData[4][0], 9.0 / 8.0 - 1.0);
    // The mean skips missing returns: only indices 1 and 4 are valid, giving ((6/5 - 1) + (9/8 -
    // 1)) / 2.
    EXPECT_EQ(run.Group.FMeanReturns.FData[0][0], ((6.0 / 5.0 - 1.0) + (9.0 / 8.0 - 1.0)) / 2);
    const TAsset& b = run.Group.Item(1);
    EXPECT_EQ(b.FPrices.FData[1][0], 0.0);
    // A fall from 1 to 0 is a return of 0 / 1 - 1 = -1, while the return after a zero price is
    // missing rather than infinite.
    EXPECT_EQ(b.FReturns.FData[1][0], -1.0);
    EXPECT_TRUE(std::isnan(b.FReturns.FData[2][0]));
}

TEST(ImportProcedure, CountsAndTextNumbersFollowTheLocale)
{
    // 1,500 rows make the observation count large enough to need a thousands separator in the
    // status and message texts.
    std::vector<double> a(1500), b(1500);
    for (int i = 0; i < 1500; ++i) {
        a[std::size_t(i)] = 100.0 + std::sin(i * 0.1);
        b[std::size_t(i)] = 50.0 + std::cos(i * 0.07);
    }
    const TWorksheetTable table = PriceTable({"Date", "A", "B"}, {a, b});
    struct TCase {
        TFormatSettings Fs;
        const char* Number;
        double Value;
        const char* Status;
        const char* Message;
    };
    const TCase cases[] = {
        {TFormatSettings::English(), "1.5", 1.5, "Assets: 2 ; Price observations: 1,500 ; File: f.xls",
         "Data successfully imported.\r\n1,500 observations for 2 assets"},
        {TFormatSettings::German(), "1,5", 1.5, "Assets: 2 ; Price observations: 1.500 ; File: f.xls",
         "Data successfully imported.\r\n1.500 observations for 2 assets"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Status);
        TImportRun run;
        run.Host.File = "f.xls";
        ASSERT_EQ(run.Run(
                      [&](TFakeReader& r) {
                          r.Names = {"S"};
                          r.Tables["S"] = table;
                          // Table row 7, column 2 is B's seventh price, index 6, written as text
                          // with the locale's decimal separator; both locales must read it as 1.5.
                          r.Tables["S"].SetText(7, 2, c.Number);
                      },
                      c.Fs),
                  TImportResult::Imported);
        EXPECT_EQ(run.Group.Item(1).FPrices.FData[6][0], c.Value);
        // The same counts are grouped with "," under English settings and "." under German ones.
        EXPECT_EQ(run.Host.StatusTexts, std::vector<std::string>{c.Status});
        ExpectOneMessage(run.Host, c.Message, "Data import", TMessageIcon::Information);
    }
}
