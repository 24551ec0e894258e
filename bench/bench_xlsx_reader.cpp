// Reading a price sheet of 200 columns (a date column and 199 prices) by 5,000 rows from an
// .xlsx workbook that the benchmark writes once into a temporary folder, as a spreadsheet
// program stores it: a reference on every row and cell. Prices come at full precision (17
// significant digits, as computed values are stored) or rounded to cents (as quoted prices are).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "import/core/WorkbookReader.h"

using namespace pelmora;

namespace {

constexpr int kColumns = 200;
constexpr int kRows = 5000;

void WriteSheet(const std::string& path, bool cents)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    std::fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<dimension ref=\"A1:GR5001\"/><sheetData>",
        out);
    std::string letters[kColumns];
    for (int c = 0; c < kColumns; ++c)
        letters[c] = pelmora::ColumnLetters(c);
    std::fprintf(out, "<row r=\"1\" spans=\"1:%d\">", kColumns);
    for (int c = 0; c < kColumns; ++c)
        std::fprintf(out, "<c r=\"%s1\" t=\"inlineStr\"><is><t>%s</t></is></c>", letters[c].c_str(),
                     c == 0 ? "Date" : ("Asset " + std::to_string(c)).c_str());
    std::fputs("</row>", out);
    double prices[kColumns];
    for (double& p : prices)
        p = 100.0;
    uint32_t seed = 12345;
    for (int r = 2; r <= kRows + 1; ++r) {
        std::fprintf(out, "<row r=\"%d\" spans=\"1:%d\">", r, kColumns);
        std::fprintf(out, "<c r=\"A%d\" s=\"1\"><v>%d</v></c>", r, 40000 + r);
        for (int c = 1; c < kColumns; ++c) {
            seed = seed * 134775813u + 1u;
            prices[c] *= 1.0 + (double(seed) / 4294967296.0 - 0.5) * 0.02;
            if (cents)
                std::fprintf(out, "<c r=\"%s%d\"><v>%.2f</v></c>", letters[c].c_str(), r, prices[c]);
            else
                std::fprintf(out, "<c r=\"%s%d\"><v>%.17g</v></c>", letters[c].c_str(), r, prices[c]);
        }
        std::fputs("</row>", out);
    }
    std::fputs("</sheetData></worksheet>", out);
    std::fclose(out);
}

void Add(zip_t* archive, const char* name, const std::string& text)
{
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    if (!source || zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0)
        throw std::runtime_error(std::string("cannot add ") + name);
}

std::string WriteWorkbook(bool cents)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string suffix = cents ? "_cents" : "_full";
    const std::string book = (folder / ("pelmora_bench_prices" + suffix + ".xlsx")).string();
    const std::string sheet = (folder / ("pelmora_bench_sheet1" + suffix + ".xml")).string();
    WriteSheet(sheet, cents);
    std::filesystem::remove(book);
    int error = 0;
    zip_t* archive = zip_open(book.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + book);
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    std::string parts[4];  // the buffers must live until zip_close
    parts[0] = "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
               "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    parts[1] = "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
               "\"><sheets><sheet name=\"Prices\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts[2] = "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
               "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
               "/styles\" Target=\"styles.xml\"/></Relationships>";
    parts[3] = "<styleSheet xmlns=\"" + main +
               "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    Add(archive, "_rels/.rels", parts[0]);
    Add(archive, "xl/workbook.xml", parts[1]);
    Add(archive, "xl/_rels/workbook.xml.rels", parts[2]);
    Add(archive, "xl/styles.xml", parts[3]);
    zip_source_t* source = zip_source_file(archive, sheet.c_str(), 0, -1);
    if (!source || zip_file_add(archive, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE) < 0)
        throw std::runtime_error("cannot add the sheet");
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + book);
    std::filesystem::remove(sheet);
    return book;
}

const std::string& Workbook(bool cents)
{
    static const std::string full = WriteWorkbook(false);
    static const std::string rounded = WriteWorkbook(true);
    return cents ? rounded : full;
}

void BM_ReadPriceSheet(benchmark::State& state)
{
    const std::string& path = Workbook(state.range(0) != 0);
    for (auto _ : state) {
        const pelmora::TWorksheetTable table = pelmora::OpenWorkbook(path)->ReadWorksheet("Prices");
        if (table.RecordCount() != kRows || table.FieldCount() != kColumns ||
            table.Kind(1, 0) != pelmora::TCellKind::Date)
            state.SkipWithError("the table is not the one written");
        benchmark::DoNotOptimize(table);
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["cells"] = double(kColumns) * kRows;
}
// Argument 0: prices at full precision; 1: prices in cents. Wall time: the part is unpacked on
// a second thread.
BENCHMARK(BM_ReadPriceSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
