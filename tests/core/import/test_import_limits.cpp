// The import's limits and its progress: a worksheet too wide for the memory is refused before
// its data exists, and a cancelled progress ends the import with nothing changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeWorkbook.h"
#include "ImportTestSupport.h"
#include "import/core/ImportFromReader.h"
#include "import/core/ImportMemory.h"
#include "support/TempPath.h"

using namespace pelmora;
using namespace pelmora::test;

TEST(ImportLimits, AWorksheetTooWideForTheMemoryIsRefusedBeforeItsDataIsAllocated)
{
    // A worksheet with a stray cell in its last column: 16,383 assets over two observations,
    // whose covariances and correlations alone would take 4.3 GB, on a computer that can spare
    // 4 GB. The table itself is small.
    TWorksheetTable wide;
    wide.ColumnNames.resize(16384, "X");
    wide.Resize(2);
    for (int32_t i = 1; i <= 2; ++i)
        wide.SetNumber(i, 0, 40000.0 + i, TCellKind::Date);
    wide.SetNumber(1, 16383, 1.0);

    TImportRun run;
    LoadPrevious(run);
    run.Host.File = "/tmp/stray.xlsx";
    run.Host.Limit = 4000000000;
    EXPECT_EQ(run.Run([&](TFakeReader& r) {
        r.Names = {"S"};
        r.Tables["S"] = wide;
    }),
              TImportResult::Refused);
    ASSERT_EQ(run.Host.Messages.size(), 1u);
    EXPECT_EQ(run.Host.Messages[0].Text.rfind("Error: 16,383 assets over 2 observations would need about 4.3 GB "
                                              "of memory, more than the 4.0 GB this computer can spare, please "
                                              "check your data",
                                              0),
              0u)
        << run.Host.Messages[0].Text;
    EXPECT_EQ(run.Host.Messages[0].Caption, "Data import");
    EXPECT_EQ(run.Host.Messages[0].Icon, TMessageIcon::Warning);
    ExpectPreviousData(run);
    EXPECT_TRUE(run.Host.Reports.empty() || run.Host.Reports.back().Stage == TProgressStage::ReadingRows);
}

// A refusal compares what the data would need with what the computer can spare; where the two
// round to the same text, they get more digits, or the sentence would read as nonsense.
TEST(ImportLimits, TheTwoMemoryFiguresOfARefusalNeverReadTheSame)
{
    const struct {
        uint64_t Need, Spare;
        const char* NeedText;
        const char* SpareText;
    } cases[] = {
        {4300000000u, 4000000000u, "4.3 GB", "4.0 GB"},
        {4340000000u, 4260000000u, "4.34 GB", "4.26 GB"},
        {4300000001u, 4300000000u, "4.300000001 GB", "4.300000000 GB"},
        {850400000u, 849600000u, "850.4 MB", "849.6 MB"},
        {1000000000u, 999999999u, "1.0 GB", "1,000 MB"},
        {5000000u, 5000000u, "5 MB", "5 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.NeedText);
        const auto [need, spare] = MemorySizeTexts(c.Need, c.Spare, TFormatSettings::English());
        EXPECT_EQ(need, c.NeedText);
        EXPECT_EQ(spare, c.SpareText);
    }
    EXPECT_EQ(MemorySizeTexts(4340000000u, 4260000000u, TFormatSettings::German()).first, "4,34 GB");
}

TEST(ImportLimits, TheMemoryLimitCountsTheDataLoadedNow)
{
    // 300 assets over 3 observations: allowed exactly what they need beside the data loaded
    // now, they are imported; a byte less, and they are refused with the previous data kept.
    std::vector<std::string> names{"Date"};
    std::vector<std::vector<double>> prices;
    for (int j = 0; j < 300; ++j) {
        names.push_back(ColumnLetters(j + 1));
        prices.push_back({10.0 + j, 11.0 + j * 1.5, 10.5 + (j % 7)});
    }
    const TWorksheetTable table = PriceTable(names, prices);
    TImportRun run;
    LoadPrevious(run);
    const uint64_t need = AssetGroupBytes(300, 3) + AssetGroupBytes(run.Group);
    EXPECT_GT(need, uint64_t(2) * 300 * 300 * sizeof(double));
    run.Host.File = "/tmp/wide.csv";
    run.Host.Limit = need - 1;
    EXPECT_EQ(run.Run([&](TFakeReader& r) {
        r.Names = {"S"};
        r.Tables["S"] = table;
    }),
              TImportResult::Refused);
    ExpectPreviousData(run);
    run.Host.Messages.clear();
    run.Host.Limit = need;
    EXPECT_EQ(run.Run([&](TFakeReader& r) {
        r.Names = {"S"};
        r.Tables["S"] = table;
    }),
              TImportResult::Imported);
    EXPECT_EQ(run.Group.FCount, 300);

    // By default an import may take half of the memory this process may use.
    const uint64_t usable = UsableMemoryBytes();
    ASSERT_GT(usable, 0u);
    EXPECT_LE(usable, PhysicalMemoryBytes());
    EXPECT_EQ(TRecordingHost().MemoryLimit(), usable / 2);
}

// In a container or a sandbox the control group's limit, not the computer's memory, is what the
// process may use before it is killed: the lowest limit of its group and the groups above it.
TEST(ImportLimits, TheControlGroupsLimitCountsWhereItIsLower)
{
    const std::filesystem::path root = pelmora::test::TempPath("cgroup");
    const auto write = [&root](const std::string& file, const std::string& text) {
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("app.slice/memory.max", "2147483648\n");
    write("unlimited/memory.max", "max\n");
    write("memory/docker/abc/memory.limit_in_bytes", "1073741824\n");
    write("memory/free/memory.limit_in_bytes", "9223372036854771712\n");
    // Limits set on a group above the process's own.
    write("parent.slice/memory.max", "2147483648\n");
    write("parent.slice/child.scope/memory.max", "max\n");
    write("outer/memory.max", "3221225472\n");
    write("outer/middle/memory.max", "1073741824\n");
    write("outer/middle/inner/memory.max", "max\n");
    write("memory/parent/memory.limit_in_bytes", "1073741824\n");
    write("memory/parent/child/memory.limit_in_bytes", "9223372036854771712\n");
    write("memory/stat/memory.limit_in_bytes", "9223372036854771712\n");
    write("memory/stat/memory.stat", "cache 0\nrss 4096\nhierarchical_memory_limit 536870912\n");
    const struct {
        const char* membership;
        uint64_t limit;
    } cases[] = {
        {"0::/app.slice\n", 2147483648u},
        {"0::/unlimited\n", 0},
        {"0::/missing\n", 0},
        {"4:memory:/docker/abc\n0::/\n", 1073741824u},
        {"4:cpuacct,memory:/docker/abc\n", 1073741824u},
        {"4:memory:/free\n", 0},  // version 1 writes a huge number for "no limit"
        {"0::/parent.slice/child.scope\n", 2147483648u},
        {"0::/outer/middle/inner\n", 1073741824u},
        {"0::/outer/middle/inner/\n", 1073741824u},
        {"0::/outer\n", 3221225472u},
        {"4:memory:/parent/child\n", 1073741824u},
        {"4:memory:/stat\n", 536870912u},
        {"4:cpu:/docker/abc\n", 0},
        {"", 0},
        {"garbage without colons\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.membership);
        EXPECT_EQ(ControlGroupMemoryLimit(c.membership, root.string()), c.limit);
    }
    std::filesystem::remove_all(root);
}

// Thousands of assets take their covariance and correlation matrices' memory from the system for
// seconds: the import reports while it does, so that its progress shows and can be cancelled,
// and reports once at the start of each phase, from which the progress counts its delay.
TEST(ImportLimits, CommittingTheMemoryOfManyAssetsReportsItsProgress)
{
    std::vector<std::string> names{"Date"};
    std::vector<std::vector<double>> prices;
    for (int j = 0; j < 1100; ++j) {
        names.push_back(ColumnLetters(j + 1));
        prices.push_back({10.0 + j, 11.0 + j * 0.5, 10.5 + (j % 7)});
    }
    const TWorksheetTable table = PriceTable(names, prices);
    TImportRun run;
    run.Host.File = "/tmp/wide.csv";
    ASSERT_EQ(run.Run([&](TFakeReader& r) {
        r.Names = {"S"};
        r.Tables["S"] = table;
    }),
              TImportResult::Imported);
    const std::vector<TProgressReport>& reports = run.Host.Reports;
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[0].Stage, TProgressStage::ReadingRows);  // the listing starts
    EXPECT_EQ(reports[0].Done, 0);
    // 1,100 x 1,100 elements twice, in blocks of 2^20: at least four reports before the pairs.
    int preparing = 0;
    for (const TProgressReport& report : reports)
        preparing += report.Stage == TProgressStage::Statistics && report.Total == 0;
    EXPECT_GE(preparing, 4);

    // Cancelled while the memory is committed, the import ends with nothing changed.
    TImportRun cancelled;
    LoadPrevious(cancelled);
    cancelled.Host.File = "/tmp/wide.csv";
    cancelled.Host.CancelAt = TProgressStage::Statistics;
    EXPECT_EQ(cancelled.Run([&](TFakeReader& r) {
        r.Names = {"S"};
        r.Tables["S"] = table;
    }),
              TImportResult::Cancelled);
    EXPECT_EQ(cancelled.Host.Reports.back().Total, 0);
    ExpectPreviousData(cancelled);
}

TEST(ImportLimits, CancellingTheProgressEndsTheImportWithNothingChanged)
{
    // A reader that reports its rows as the real ones do; the host stops the import at the
    // first report of a stage, while reading or while computing the statistics.
    class TReportingReader : public TFakeReader {
    public:
        TWorksheetTable ReadWorksheet(const std::string& name) override
        {
            TProgressTicker rows(Progress(), TProgressStage::ReadingRows);
            for (int64_t row = 1; row <= 100000; ++row)
                rows.Step(row);
            return TFakeReader::ReadWorksheet(name);
        }
    };
    std::vector<std::string> names{"Date"};
    std::vector<std::vector<double>> prices;
    for (int j = 0; j < 40; ++j) {
        names.push_back(ColumnLetters(j + 1));
        std::vector<double> series;
        for (int i = 0; i < 200; ++i)
            series.push_back(100.0 + j + std::sin(i * 0.3 + j));
        prices.push_back(series);
    }
    const TWorksheetTable table = PriceTable(names, prices);
    for (const TProgressStage stop : {TProgressStage::ReadingRows, TProgressStage::Statistics}) {
        SCOPED_TRACE(int(stop));
        TImportRun run;
        LoadPrevious(run);
        run.Host.File = "/tmp/long.xlsx";
        run.Host.CancelAt = stop;
        run.Host.ProgressEnds = 0;
        const TImportResult result = ImportPricesWith(run.Host, run.Group, [&](const std::string&) {
            auto reader = std::make_unique<TReportingReader>();
            reader->Names = {"S"};
            reader->Tables["S"] = table;
            return std::unique_ptr<TWorkbookReader>(std::move(reader));
        });
        EXPECT_EQ(result, TImportResult::Cancelled);
        ASSERT_FALSE(run.Host.Reports.empty());
        EXPECT_EQ(run.Host.Reports.back().Stage, stop);
        EXPECT_TRUE(run.Host.Messages.empty());
        EXPECT_GE(run.Host.ProgressEnds, 1);
        ExpectPreviousData(run);
    }

    // Left to run, the same import reports rows, then the statistics up to every pair.
    TImportRun run;
    run.Host.File = "/tmp/long.xlsx";
    ASSERT_EQ(run.Run([&](TFakeReader& r) {
        r.Names = {"S"};
        r.Tables["S"] = table;
    }),
              TImportResult::Imported);
    ASSERT_FALSE(run.Host.Reports.empty());
    EXPECT_EQ(run.Host.Reports.front().Stage, TProgressStage::ReadingRows);
    EXPECT_EQ(run.Host.Reports.back().Stage, TProgressStage::Statistics);
    EXPECT_EQ(run.Host.Reports.back().Done, 40 * 39 / 2);
    EXPECT_EQ(run.Host.Reports.back().Total, 40 * 39 / 2);
}

// Reading counts against the same limit while the data grows: a text table too large for the
// memory is refused with a sentence, before it is read when the file alone is too large, and
// the loaded data stays. (A small stand-in for a 1 GiB file under a tight control group.)
TEST(ImportLimits, ATableTooLargeForTheMemoryIsRefusedWhileItIsRead)
{
    const std::filesystem::path file = pelmora::test::TempPath("memory.csv");
    {
        std::ofstream out(file, std::ios::binary);
        out << "Date,A,B\n";
        for (int i = 0; i < 20000; ++i)
            out << "2024-01-01," << 100 + i % 7 << ".25," << 50 + i % 5 << ".5\n";
    }
    const uint64_t size = std::filesystem::file_size(file);
    const std::string previous = PELMORA_FIXTURES "/csv/download.csv";
    struct TCase {
        uint64_t Spare;  // beside the loaded data
        bool Imported;
    };
    // The file alone is too large; the file fits but its cells do not; everything fits.
    const TCase cases[] = {{size / 2, false}, {size + 400000, false}, {uint64_t(64) << 20, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Spare);
        TRecordingHost host;
        TAssetGroup group;
        host.File = previous;
        ASSERT_EQ(ImportPrices(host, group, TFormatSettings::English()), TImportResult::Imported);
        host = TRecordingHost();
        host.File = file.string();
        host.Limit = AssetGroupBytes(group) + c.Spare;
        const TImportResult result = ImportPrices(host, group, TFormatSettings::English());
        if (c.Imported) {
            EXPECT_EQ(result, TImportResult::Imported);
            EXPECT_EQ(group.FDates.FRowCount, 20000);
            continue;
        }
        EXPECT_EQ(result, TImportResult::Refused);
        ASSERT_EQ(host.Messages.size(), 1u);
        const std::string& text = host.Messages[0].Text;
        EXPECT_EQ(text.rfind("Error: reading the worksheet '" + file.stem().string() + "' would need at least ", 0), 0u)
            << text;
        EXPECT_NE(text.find(" of memory, more than the " + MemorySizeText(c.Spare, TFormatSettings::English()) +
                            " this computer can spare, please check your data"),
                  std::string::npos)
            << text;
        EXPECT_EQ(host.Messages[0].Caption, "Data import");
        EXPECT_EQ(group.FReadFromFile, previous);
        EXPECT_EQ(group.FCount, 6);
    }
    std::filesystem::remove(file);
}
