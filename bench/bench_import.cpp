// Time of "Load prices from XLS file" end to end on a workbook of 200 assets x 5,000 days, as
// .xlsx, .xls, .ods and .csv, and of its stages: reading the worksheet, filling the group,
// statistics.
// The end-to-end figures' CPU time is the whole process's, the threads that unpack included: on a
// busy machine it compares the formats better than the time on the clock does.
// The workbooks are written once into the temporary folder by tools/make_import_fixtures.py.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "import/core/ImportProcedure.h"
#include "import/core/WorkbookReader.h"
#include "import/core/ods/OdsContent.h"
#include "import/core/ods/OdsReader.h"
#include "import/core/xlsx/XlsxSheetReader.h"
#include "import/core/zip/ZipArchive.h"

using namespace pelmora;

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path BenchDir = fs::temp_directory_path() / "pelmora-bench-import";

std::string Workbook(const char* extension)
{
    const fs::path file = BenchDir / (std::string("bench_200x5000.") + extension);
    bool complete = true;
    for (const char* made : {"xlsx", "xls", "ods", "csv"})
        complete = complete && fs::exists(BenchDir / (std::string("bench_200x5000.") + made));
    if (complete)
        return file.string();
    std::fprintf(stderr, "Writing the benchmark workbooks into %s ...\n", BenchDir.c_str());
    std::string python = "/usr/bin/python3";
    std::string script = PELMORA_SOURCE_DIR "/tools/make_import_fixtures.py";
    std::string option = "--bench";
    std::string dir = BenchDir.string();
    char* argv[] = {python.data(), script.data(), option.data(), dir.data(), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0)
        waitpid(pid, &status, 0);
    if (status != 0) {
        std::fprintf(stderr, "tools/make_import_fixtures.py --bench failed\n");
        std::exit(1);
    }
    return file.string();
}

class TSilentHost : public pelmora::TImportHost {
public:
    explicit TSilentHost(std::string file) : FFile(std::move(file)) {}
    std::optional<std::string> ChooseFile() override { return FFile; }
    std::string ChooseWorksheet(const std::vector<std::string>& names) override { return names.front(); }
    void ShowMessage(const std::string& text, const std::string&, pelmora::TMessageIcon icon) override
    {
        if (icon != pelmora::TMessageIcon::Information)
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    void SetStatusText(const std::string&) override {}

private:
    std::string FFile;
};

void ImportEndToEnd(benchmark::State& state, const char* extension)
{
    TSilentHost host(Workbook(extension));
    TAssetGroup group;
    for (auto _ : state) {
        if (pelmora::ImportPrices(host, group) != pelmora::TImportResult::Imported)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(group.FCorrelations.FData[0][1]);
    }
}

void ReadWorksheet(benchmark::State& state, const char* extension)
{
    const std::string file = Workbook(extension);
    for (auto _ : state) {
        auto reader = pelmora::OpenWorkbook(file);
        const pelmora::TWorksheetTable table = reader->ReadWorksheet(reader->WorksheetNames().front());
        benchmark::DoNotOptimize(table.RecordCount());
    }
}

// Unpacking the part that holds the cells, and nothing else: the floor under the time of a
// zip-based format, since a part unpacks as one stream.
void UnpackOnly(benchmark::State& state, const char* extension, const char* part)
{
    const std::string file = Workbook(extension);
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        const pelmora::TZipArchive zip = pelmora::TZipArchive::OpenFile(file);
        const std::unique_ptr<pelmora::TByteSource> stream = zip.OpenPart(part, /*readAhead=*/true);
        std::size_t total = 0;
        while (const std::size_t got = stream->Read(buffer.data(), buffer.size()))
            total += got;
        benchmark::DoNotOptimize(total);
    }
}

// Scanning the unpacked part alone, from memory: what the reader's own code costs.
class TMemorySource final : public pelmora::TByteSource {
public:
    explicit TMemorySource(const std::string& bytes) : FBytes(bytes) {}
    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, FBytes.size() - FPos);
        std::memcpy(buffer, FBytes.data() + FPos, count);
        FPos += count;
        return count;
    }

private:
    const std::string& FBytes;
    std::size_t FPos = 0;
};

void ScanOnly(benchmark::State& state, const char* extension, const char* part)
{
    const std::string bytes = pelmora::TZipArchive::OpenFile(Workbook(extension)).ReadPart(part, uint64_t(1) << 30);
    // The benchmark workbook holds its texts inline; its second cell format shows dates.
    const std::vector<uint8_t> dateStyles = {0, 1, 0, 0};
    for (auto _ : state) {
        TMemorySource source(bytes);
        if (std::string_view(extension) == "ods") {
            benchmark::DoNotOptimize(pelmora::ReadOdsContent(source, part).size());
        } else {
            pelmora::TXlsxSheetContext context;
            context.DateStyles = &dateStyles;
            benchmark::DoNotOptimize(pelmora::ReadXlsxSheet(source, context).RecordCount());
        }
    }
}

void FillAndReturns(benchmark::State& state)
{
    auto reader = pelmora::OpenWorkbook(Workbook("xlsx"));
    const pelmora::TWorksheetTable table = reader->ReadWorksheet(reader->WorksheetNames().front());
    const int32_t c = table.FieldCount(), r = table.RecordCount();
    for (auto _ : state) {
        TAssetGroup group;
        group.SetAssetCount(c - 1);
        group.SetObservationsLength(r);
        for (int32_t i = 1; i <= r; ++i) {
            group.FDates.FData[i - 1][0] = pelmora::CellAsFloat(table, i, 0);
            for (int32_t j = 1; j < c; ++j)
                group.Item(j - 1).FPrices.FData[i - 1][0] = pelmora::CellAsFloat(table, i, j);
        }
        group.CalculateReturnsFromPrices();
        benchmark::DoNotOptimize(group.Item(0).FReturns.FData[1][0]);
    }
}

void Statistics(benchmark::State& state)
{
    TSilentHost host(Workbook("xlsx"));
    TAssetGroup group;
    pelmora::ImportPrices(host, group);
    for (auto _ : state) {
        group.CalculateMeansCorrelationsAndCovariances();
        benchmark::DoNotOptimize(group.FCorrelations.FData[0][1]);
    }
}

}  // namespace

BENCHMARK_CAPTURE(ImportEndToEnd, xlsx, "xlsx")->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(ImportEndToEnd, xls, "xls")->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(ImportEndToEnd, ods, "ods")->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(ImportEndToEnd, csv, "csv")->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(ReadWorksheet, xlsx, "xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadWorksheet, xls, "xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadWorksheet, ods, "ods")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadWorksheet, csv, "csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UnpackOnly, xlsx, "xlsx", "xl/worksheets/sheet1.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UnpackOnly, ods, "ods", "content.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanOnly, xlsx, "xlsx", "xl/worksheets/sheet1.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanOnly, ods, "ods", "content.xml")->Unit(benchmark::kMillisecond);
BENCHMARK(FillAndReturns)->Unit(benchmark::kMillisecond);
BENCHMARK(Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
