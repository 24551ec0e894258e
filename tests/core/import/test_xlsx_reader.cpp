// Office Open XML workbooks written by several writers, read through OpenWorkbook, and damaged
// workbooks built here from the good ones.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "import/core/ImportMemory.h"
#include "import/core/WorkbookReader.h"
#include "import/core/xlsx/XlsxReader.h"
#include "support/TempPath.h"

using namespace pelmora;

namespace pelmora {
namespace {

// Fixtures are looked up in the xlsx folder under PELMORA_FIXTURES.
std::string Fixture(const std::string& name) { return std::string(PELMORA_FIXTURES) + "/xlsx/" + name; }

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The "xlsx-" prefix keeps these temporary names apart from the .xls tests' file.
std::string TempPath(const std::string& name) { return pelmora::test::TempPath("xlsx-" + name).string(); }

std::string WriteTemp(const std::string& name, const std::string& bytes)
{
    const std::string path = TempPath(name);
    // The unnamed stream is destroyed at the end of the statement, so the file is closed before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A copy of a fixture with parts replaced (a text) or removed (nullopt).
std::string WithParts(const std::string& fixture, const std::string& name,
                      const std::map<std::string, std::optional<std::string>>& changes)
{
    // Works on a copy in the temporary folder, leaving the fixture itself untouched.
    const std::string path = WriteTemp(name, ReadBytes(Fixture(fixture)));
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), 0, &error);
    EXPECT_NE(archive, nullptr);
    std::vector<std::string> keep;  // the buffers must live until zip_close
    // reserve keeps keep from reallocating; a reallocation could move short strings' characters
    // and leave libzip holding stale pointers before zip_close reads them.
    keep.reserve(changes.size());
    for (const auto& [part, text] : changes) {
        if (!text) {
            // A nullopt change deletes the entry located by that name.
            zip_delete(archive, zip_uint64_t(zip_name_locate(archive, part.c_str(), 0)));
            continue;
        }
        keep.push_back(*text);
        // The last argument 0 tells libzip not to free the buffer; keep owns it.
        zip_source_t* source = zip_source_buffer(archive, keep.back().data(), keep.back().size(), 0);
        // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing.
        EXPECT_GE(zip_file_add(archive, part.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    // libzip writes the changes only when the archive is closed, so a failure shows here.
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

std::string SheetXml(const std::string& rows)
{
    // A bare worksheet with only sheetData and no dimension element, so the table's size comes
    // from its cells alone.
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

TWorksheetTable Read(const std::string& path, const std::string& sheet)
{
    return OpenWorkbook(path)->ReadWorksheet(sheet);
}

// --- what the writers produce -----------------------------------------------------------------

TEST(XlsxReader, ListsWorksheetsInWorkbookOrderWithoutChartDialogOrMacroSheets)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"xlsxwriter.xlsx", {"Prices", "My prices", "Hidden"}},  // chart sheet between them
        {"openpyxl.xlsx", {"Data", "Second"}},
        {"libreoffice.xlsx", {"Kurse", "Notes"}},
        {"handmade.xlsx", {"Quirks", "Prefixed"}},  // macro and dialog sheets left out
    };
    for (const auto& [file, names] : cases)
        EXPECT_EQ(OpenWorkbook(Fixture(file))->WorksheetNames(), names) << file;
}

// Records is the number of data records under the header row; Columns are the names the header row
// gives.
struct TShapeCase {
    const char* File;
    const char* Sheet;
    int32_t Records;
    std::vector<std::string> Columns;
};

TEST(XlsxReader, SizesTheTableFromCellsThatHoldValues)
{
    const std::vector<TShapeCase> cases = {
        // A styled blank at J10 and a styled row 13 do not extend the table; the empty header D1
        // is named after its column number, the numeric one as General format shows it.
        {"xlsxwriter.xlsx", "Prices", 4, {"Date", "Alpha", "2020", "F4", "Beta Corp", "Stamp"}},
        {"xlsxwriter.xlsx", "My prices", 1, {"Date", "A"}},
        {"xlsxwriter.xlsx", "Hidden", 0, {"secret"}},
        {"openpyxl.xlsx", "Data", 2, {"Date", "Price", "Doubled", "Flag"}},
        {"libreoffice.xlsx",
         "Kurse",
         3,
         {"Datum", "Nord",
          "S\xC3\xBC"
          "d",
          "Quote", "Fehler", "Label"}},
        {"libreoffice.xlsx", "Notes", 0, {"only a note"}},
        // Rich text without its phonetic run, an inline string, a styled empty header cell.
        {"handmade.xlsx", "Quirks", 4, {"Date", "Alpha", "Gamma", "2020", "F5", "Fish & Chips"}},
        // <dimension ref="A1:XFD1048576"/> and a styled cell at XFD1048576 count for nothing.
        {"handmade.xlsx", "Prefixed", 1, {"Date", "P&Q <1>"}},
    };
    for (const TShapeCase& c : cases) {
        const TWorksheetTable table = Read(Fixture(c.File), c.Sheet);
        EXPECT_EQ(table.RecordCount(), c.Records) << c.File << " " << c.Sheet;
        EXPECT_EQ(table.ColumnNames, c.Columns) << c.File << " " << c.Sheet;
    }
}

struct TCellCase {
    const char* File;
    const char* Sheet;
    int32_t Record;
    int32_t Column;
    TCellKind Kind;
    double Value;      // Number, Date, Boolean
    std::string Text;  // Text, Error
};

TEST(XlsxReader, TypesEachCellAsTheWorkbookStoresIt)
{
    using K = TCellKind;
    const std::vector<TCellCase> cases = {
        // XlsxWriter: built-in date format 14, custom "dd.mm.yyyy hh:mm", stored formula results
        {"xlsxwriter.xlsx", "Prices", 1, 0, K::Date, 44200, ""},
        {"xlsxwriter.xlsx", "Prices", 1, 5, K::Date, 44200.75, ""},
        {"xlsxwriter.xlsx", "Prices", 1, 1, K::Number, 101.5, ""},
        {"xlsxwriter.xlsx", "Prices", 1, 4, K::Text, 0, "n/a"},
        {"xlsxwriter.xlsx", "Prices", 2, 3, K::Empty, 0, ""},
        {"xlsxwriter.xlsx", "Prices", 2, 4, K::Boolean, 1, ""},
        {"xlsxwriter.xlsx", "Prices", 3, 4, K::Error, 0, "#DIV/0!"},
        {"xlsxwriter.xlsx", "Prices", 4, 0, K::Empty, 0, ""},
        {"xlsxwriter.xlsx", "Prices", 4, 1, K::Number, 203.75, ""},
        {"xlsxwriter.xlsx", "Prices", 4, 2, K::FormulaWithoutResult, 0, ""},
        {"xlsxwriter.xlsx", "Prices", 4, 4, K::Text, 0, "xy"},
        // openpyxl: the 1904 date system, formulas without results, logical cells
        {"openpyxl.xlsx", "Data", 1, 0, K::Date, 44256, ""},
        {"openpyxl.xlsx", "Data", 2, 0, K::Date, 44257.25, ""},
        {"openpyxl.xlsx", "Data", 1, 2, K::FormulaWithoutResult, 0, ""},
        {"openpyxl.xlsx", "Data", 2, 3, K::Boolean, 0, ""},
        // LibreOffice: formula results (number, error, text) stored with the formulas
        {"libreoffice.xlsx", "Kurse", 1, 0, K::Date, 44200, ""},
        {"libreoffice.xlsx", "Kurse", 3, 1, K::Number, 12.5, ""},
        {"libreoffice.xlsx", "Kurse", 1, 3, K::Number, 0.5, ""},
        {"libreoffice.xlsx", "Kurse", 1, 4, K::Error, 0, "#DIV/0!"},
        {"libreoffice.xlsx", "Kurse", 3, 5, K::Text, 0, "r4"},
        // Hand-made quirks: row 2 and its cells without references, date1904="true"
        {"handmade.xlsx", "Quirks", 1, 0, K::Date, 43000 + 1462, ""},
        {"handmade.xlsx", "Quirks", 1, 1, K::Number, 1.5, ""},
        {"handmade.xlsx", "Quirks", 1, 2, K::Boolean, 1, ""},
        {"handmade.xlsx", "Quirks", 1, 3, K::Error, 0, "#N/A"},
        {"handmade.xlsx", "Quirks", 1, 4, K::Text, 0, "x"},
        {"handmade.xlsx", "Quirks", 1, 5, K::Number, 0.0025, ""},
        {"handmade.xlsx", "Quirks", 2, 0, K::Date, 43861.5, ""},  // t="d": an ISO date, no shift
        {"handmade.xlsx", "Quirks", 2, 1, K::FormulaWithoutResult, 0, ""},
        {"handmade.xlsx", "Quirks", 2, 2, K::Text, 0, "caf\xC3\xA9"},
        {"handmade.xlsx", "Quirks", 2, 3, K::Text, 0, "  padded  "},
        {"handmade.xlsx", "Quirks", 2, 4, K::Date, 43861 + 1462, ""},  // custom "[$-409]d/mmm/yyyy;@"
        {"handmade.xlsx", "Quirks", 2, 5, K::Text, 0, "a < b & A"},
        {"handmade.xlsx", "Quirks", 3, 0, K::Empty, 0, ""},    // row 4 is missing altogether
        {"handmade.xlsx", "Quirks", 4, 0, K::Number, -1, ""},  // 0.00" days" is no date
        {"handmade.xlsx", "Quirks", 4, 2, K::Text, 0, "Line\r\nBreak"},
        {"handmade.xlsx", "Quirks", 4, 5, K::Boolean, 0, ""},
        {"handmade.xlsx", "Prefixed", 1, 1, K::Number, 2, ""},
    };
    // Each file and sheet is read once and reused for all of its cases.
    std::map<std::string, TWorksheetTable> tables;
    for (const TCellCase& c : cases) {
        const std::string key = std::string(c.File) + "/" + c.Sheet;
        if (!tables.count(key))
            tables.emplace(key, Read(Fixture(c.File), c.Sheet));
        const TWorksheetTable& table = tables.at(key);
        SCOPED_TRACE(key + " record " + std::to_string(c.Record) + " column " + std::to_string(c.Column));
        // ASSERT ends the whole test at the first wrong kind.
        ASSERT_EQ(table.Kind(c.Record, c.Column), c.Kind);
        if (c.Kind == K::Text || c.Kind == K::Error)
            EXPECT_EQ(table.Text(c.Record, c.Column), c.Text);
        else
            EXPECT_DOUBLE_EQ(table.Value(c.Record, c.Column), c.Value);
    }
}

// Forms of XML that a writer may choose: each sheet holds a header "H" in A1 and one value in
// A2 that must read as 1.5 or as the text "a&b".
TEST(XlsxReader, AcceptsEveryWellFormedSpellingOfACell)
{
    // Header "H" in A1 as an inline string, so every case has exactly one column.
    const std::string head = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>H</t></is></c></row>";
    // Single quotes; blanks around = and line breaks or tabs inside tags with a leading plus;
    // comments and processing instructions inside elements, one splitting the value; CDATA;
    // decimal and hex character references in attributes and text; an entity in a str cell; CDATA
    // in an inline string. An empty second entry means a number is expected.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<row r='2'><c r='A2' ><v>1.5</v></c></row>", ""},
        {"<row r = \"2\"><c\n r=\"A2\"\t><v>+1.5</v ></c></row>", ""},
        {"<row r=\"2\"><!-- a comment --><c r=\"A2\"><?pi data?><v>1<!-- between -->.5</v></c></row>", ""},
        {"<row r=\"2\"><c r=\"A2\"><v><![CDATA[1.5]]></v></c></row>", ""},
        {"<row r=\"&#50;\"><c r=\"A&#x32;\"><v>&#49;.5</v></c></row>", ""},
        {"<row r=\"2\"><c r=\"A2\" t=\"str\"><v>a&amp;b</v></c></row>", "a&b"},
        {"<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t><![CDATA[a&b]]></t></is></c></row>", "a&b"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [row, text] = cases[i];
        SCOPED_TRACE(row);
        // A byte order mark before the declaration and a comment after the root element.
        const std::string sheet = "\xEF\xBB\xBF" + SheetXml(head + row) + "\n<!--end-->";
        const TWorksheetTable table = Read(
            WithParts("handmade.xlsx", "spelling" + std::to_string(i) + ".xlsx", {{"xl/worksheets/sheet1.xml", sheet}}),
            "Quirks");
        ASSERT_EQ(table.RecordCount(), 1);
        if (text.empty()) {
            ASSERT_EQ(table.Kind(1, 0), TCellKind::Number);
            EXPECT_EQ(table.Value(1, 0), 1.5);
        } else {
            ASSERT_EQ(table.Kind(1, 0), TCellKind::Text);
            EXPECT_EQ(table.Text(1, 0), text);
        }
    }
}

// Cells of the date type hold ISO 8601 text; they read as the day numbers of the 1900 date
// system, which counts a 29 February 1900 and so runs one ahead of the calendar until March 1900.
TEST(XlsxReader, ReadsIsoDateCellsInTheWorkbooksDateSystem)
{
    const std::string head = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>H</t></is></c></row>";
    // 1900-01-01 is day 1 and 1900-02-28 day 59, but 1900-03-01 is 61 because day 60 is the
    // counted 29 February; noon adds 0.5, and blanks around the text and a time after a space,
    // without seconds, still parse, 06:00 giving 0.25.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1900-01-01", 1},
        {"1900-02-28", 59},
        {"1900-03-01", 61},
        {"2020-01-31T12:00:00", 43861.5},
        {" 2020-01-31 06:00 ", 43861.25},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [text, dayNumber] = cases[i];
        SCOPED_TRACE(text);
        const std::string row = "<row r=\"2\"><c r=\"A2\" t=\"d\"><v>" + text + "</v></c></row>";
        const TWorksheetTable table = Read(WithParts("handmade.xlsx", "isodate" + std::to_string(i) + ".xlsx",
                                                     {{"xl/worksheets/sheet1.xml", SheetXml(head + row)}}),
                                           "Quirks");
        ASSERT_EQ(table.Kind(1, 0), TCellKind::Date);
        // Exact comparison holds, since halves and quarters are exact in a double.
        EXPECT_EQ(table.Value(1, 0), dayNumber);
    }
}

TEST(XlsxReader, ReadsWorkbooksHeldInMemoryAndUnderAnyName)
{
    const std::string bytes = ReadBytes(Fixture("handmade.xlsx"));
    // Read from memory, Quirks gives the same 4 records as from a file.
    EXPECT_EQ(OpenXlsxWorkbookFromMemory(bytes)->ReadWorksheet("Quirks").RecordCount(), 4);
    // A copy named .xlsm still opens and reads its 6 fields.
    const std::string macroEnabled = WriteTemp("renamed.xlsm", bytes);
    EXPECT_EQ(Read(macroEnabled, "Quirks").FieldCount(), 6);
}

TEST(XlsxReader, NamesAnUnknownWorksheet)
{
    try {
        // Chart1 names a sheet that is not a worksheet, so it is unknown; only part of the message
        // is checked.
        Read(Fixture("xlsxwriter.xlsx"), "Chart1");
        FAIL() << "a chart sheet was read";
    } catch (const EWorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("has no worksheet named 'Chart1'"), std::string::npos) << e.what();
    }
}

// --- damaged and hostile workbooks --------------------------------------------------------------

struct TDamageCase {
    const char* Name;
    std::string Path;
    const char* Sheet;        // nullptr: opening alone must fail
    const char* MessagePart;  // the message must hold this
};

TEST(XlsxReader, RefusesDamagedWorkbooksWithAClearMessage)
{
    const std::string good = ReadBytes(Fixture("handmade.xlsx"));
    const std::string row = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Date</t></is></c></row>";
    const std::string sheet = "xl/worksheets/sheet1.xml";
    // Cases with Sheet nullptr must fail in OpenWorkbook, the others in ReadWorksheet. Index 6 is
    // out of range since six strings run 0 to 5; row 1048577 and column XFE are one past 1048576
    // rows and 16384 columns; A1 with XFD1048576 spans 1048576 × 16384 = 17,179,869,184 cells.
    const std::vector<TDamageCase> cases = {
        {"text file", WriteTemp("text.xlsx", "Date;Price\n2021-01-04;10\n"), nullptr, "is not an Excel workbook"},
        {"zip header then garbage", WriteTemp("garbage.xlsx", std::string("PK\x03\x04", 4) + std::string(300, 'x')),
         nullptr, "The workbook is damaged"},
        {"cut in half", WriteTemp("half.xlsx", good.substr(0, good.size() / 2)), nullptr, "The workbook is damaged"},
        {"zip without workbook", WithParts("handmade.xlsx", "noworkbook.xlsx", {{"xl/workbook.xml", std::nullopt}}),
         nullptr, "no Excel workbook"},
        {"broken workbook part",
         WithParts("handmade.xlsx", "badbook.xlsx", {{"xl/workbook.xml", "<workbook><sheets>"}}), nullptr,
         "xl/workbook.xml is not well-formed XML"},
        {"missing sheet part", WithParts("handmade.xlsx", "nosheet.xlsx", {{sheet, std::nullopt}}), "Quirks",
         "xl/worksheets/sheet1.xml of worksheet 'Quirks' is missing"},
        {"missing shared strings part",
         WithParts("handmade.xlsx", "nosst.xlsx", {{"xl/sharedStrings.xml", std::nullopt}}), "Quirks",
         "xl/sharedStrings.xml is missing"},
        {"shared string without the part",
         WithParts("xlsxwriter.xlsx", "nosstrel.xlsx",
                   {{"xl/_rels/workbook.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"}}),
         "Prices", "refers to a shared string, but the workbook has no shared strings"},
        {"shared string index out of range",
         WithParts("handmade.xlsx", "sstrange.xlsx", {{sheet, SheetXml("<row><c t=\"s\"><v>6</v></c></row>")}}),
         "Quirks", "refers to the shared string 6, but the workbook has only 6"},
        {"sheet cut inside a tag", WithParts("handmade.xlsx", "cutxml.xlsx", {{sheet, SheetXml(row).substr(0, 150)}}),
         "Quirks", "is not well-formed XML"},
        {"end tag that does not match",
         WithParts("handmade.xlsx", "mismatch.xlsx", {{sheet, SheetXml("<row><c><v>1</c></v></row>")}}), "Quirks",
         "where </v> belongs"},
        {"unknown entity",
         WithParts("handmade.xlsx", "entity.xlsx", {{sheet, SheetXml("<row><c t=\"str\"><v>&bogus;</v></c></row>")}}),
         "Quirks", "unknown or malformed reference"},
        {"document type declaration",
         WithParts("handmade.xlsx", "doctype.xlsx",
                   {{sheet, "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaa\">]><worksheet/>"}}),
         "Quirks", "document type declaration"},
        {"value that is no number",
         WithParts("handmade.xlsx", "nan.xlsx", {{sheet, SheetXml("<row><c r=\"B1\"><v>1,5</v></c></row>")}}), "Quirks",
         "cell B1 with the value '1,5', which is no number"},
        {"row beyond the last possible row",
         WithParts("handmade.xlsx", "row.xlsx", {{sheet, SheetXml("<row r=\"1048577\"><c><v>1</v></c></row>")}}),
         "Quirks", "invalid number '1048577'"},
        {"column beyond the last possible column",
         WithParts("handmade.xlsx", "col.xlsx", {{sheet, SheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>")}}), "Quirks",
         "invalid reference 'XFE1'"},
        // A single value in the last cell of the grid would span 17 billion cells.
        {"value in the last cell",
         WithParts("handmade.xlsx", "corner.xlsx",
                   {{sheet, SheetXml(row + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>")}}),
         "Quirks", "too large to import: its cells span 1048576 rows and 16384 columns"},
    };
    for (const TDamageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            auto reader = OpenWorkbook(c.Path);
            // Fails when a case that must not open did open.
            EXPECT_NE(c.Sheet, nullptr) << "opened";
            if (c.Sheet)
                reader->ReadWorksheet(c.Sheet);
            // Reached only if neither opening nor reading threw.
            ADD_FAILURE() << "read";
        } catch (const EWorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.MessagePart), std::string::npos) << e.what();
            // Setting PELMORA_SHOW_MESSAGES prints every message, so they can be read side by
            // side.
            if (std::getenv("PELMORA_SHOW_MESSAGES"))
                std::printf("%-40s %s\n", c.Name, e.what());
        }
    }
}

// Every cut and every damaged byte either still reads or ends in EWorkbookError.
TEST(XlsxReader, SurvivesEveryCutAndFlippedByte)
{
    const std::string good = ReadBytes(Fixture("handmade.xlsx"));
    // Only EWorkbookError is caught; any other exception fails the test.
    auto readAll = [](const std::string& bytes) {
        try {
            auto reader = OpenXlsxWorkbookFromMemory(bytes);
            for (const std::string& name : reader->WorksheetNames())
                reader->ReadWorksheet(name);
        } catch (const EWorkbookError&) {
        }
    };
    // Tries every seventh prefix length, starting with the empty one.
    for (std::size_t cut = 0; cut < good.size(); cut += 7)
        readAll(good.substr(0, cut));
    for (std::size_t at = 0; at < good.size(); at += 3) {
        std::string bytes = good;
        // XOR with 0x5A changes several bits of one byte per copy, at every third position.
        bytes[at] = char(bytes[at] ^ 0x5A);
        readAll(bytes);
    }
}

// A sheet large enough to be unpacked ahead on a worker thread reads the same, and damage in
// its packed data comes out of ReadWorksheet as on the direct path.
TEST(XlsxReader, ReadsALargeSheetAheadAndReportsItsDamage)
{
    // 20000 data rows under the header make 20001 rows in all.
    constexpr int kRows = 20000;
    constexpr int kColumns = 10;
    // The header row has no r attribute, so its place comes from its order.
    std::string rows = "<row>";
    for (int c = 0; c < kColumns; ++c)
        rows += "<c t=\"inlineStr\"><is><t>H" + std::to_string(c) + "</t></is></c>";
    rows += "</row>";
    uint32_t seed = 7;
    char number[32];
    for (int r = 2; r <= kRows + 1; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < kColumns; ++c) {
            // seed / 4294967296.0 lies in [0, 1), so each value is its row number plus a fraction
            // and int() gives the row back.
            seed = seed * 134775813u + 1u;
            // %.17g writes every digit a double needs to read back unchanged.
            std::snprintf(number, sizeof number, "%.17g", r + seed / 4294967296.0);
            rows += std::string("<c><v>") + number + "</v></c>";
        }
        rows += "</row>";
    }
    const std::string path = WithParts("handmade.xlsx", "large.xlsx", {{"xl/worksheets/sheet1.xml", SheetXml(rows)}});
    const TWorksheetTable table = Read(path, "Quirks");
    ASSERT_EQ(table.RecordCount(), kRows);
    ASSERT_EQ(table.FieldCount(), kColumns);
    EXPECT_EQ(table.ColumnNames.back(), "H9");
    // Record k lies in row k + 1, so record 1 holds values in [2, 3) and record 20000 in [20001,
    // 20002).
    for (int32_t record : {1, 9999, kRows})
        EXPECT_EQ(int(table.Value(record, kColumns - 1)), record + 1) << record;

    std::string bytes = ReadBytes(path);
    // Inverts every bit of the middle byte of the packed file.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0xFF);
    try {
        Read(WriteTemp("large_damaged.xlsx", bytes), "Quirks");
        FAIL() << "read";
    } catch (const EWorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("The workbook is damaged"), std::string::npos) << e.what();
    }
}

TEST(XlsxReader, RefusesAZipBomb)
{
    // 80 MiB of blanks pack into some 80 KiB: far beyond what any real sheet packs to.
    std::string bomb = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    // 80 << 20 is 83,886,080 blanks.
    bomb.append(std::size_t(80) << 20, ' ');
    bomb += "</sheetData></worksheet>";
    const std::string path = WithParts("handmade.xlsx", "bomb.xlsx", {{"xl/worksheets/sheet1.xml", bomb}});
    // Frees the 80 MiB text before reading; the archive on disk holds the copy.
    std::string().swap(bomb);
    try {
        Read(path, "Quirks");
        FAIL() << "read";
    } catch (const EWorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("unpacks to more than 500 times its packed size"), std::string::npos)
            << e.what();
    }
}

TEST(XlsxReader, ALongSharedStringInManyCellsIsRefused)
{
    // One shared string of a million characters and 300 cells that show it: a file of some
    // 700 KB whose cells would hold 300 MB of copies.
    std::string text(1000000, 'a');
    uint32_t seed = 3;
    // Letters drawn from the top byte of the generator keep the part from packing at more than 500
    // to 1, which a million copies of one letter would do under deflate, tripping the unpacking
    // check instead of the texts limit.
    for (char& c : text) {
        seed = seed * 134775813u + 1u;
        c = char('a' + (seed >> 24) % 26);
    }
    const std::string sst =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
        "2006/main\"><si><t>" +
        text + "</t></si></sst>";
    std::string rows;
    // 3 rows of 100 cells make 300 references to string 0: 300 × 1,000,000 = 300,000,000 bytes,
    // more than 256 MiB, which is 268,435,456.
    for (int r = 1; r <= 3; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 100; ++c)
            rows += "<c t=\"s\"><v>0</v></c>";
        rows += "</row>";
    }
    const std::string path = WithParts("handmade.xlsx", "shared_copies.xlsx",
                                       {{"xl/sharedStrings.xml", sst}, {"xl/worksheets/sheet1.xml", SheetXml(rows)}});
    try {
        Read(path, "Quirks");
        FAIL() << "read";
    } catch (const EWorkbookError& e) {
        // The whole message is compared, not only a part of it.
        EXPECT_STREQ(e.what(), "The worksheet 'Quirks' is too large to import: its texts take more than 256 MiB.");
    }
}

// Shared strings and cells count against the memory limit while they are read: small stand-ins
// for the 10 million shared strings and 16.8 million cells that once took 540 MB before any
// limit was checked.
TEST(XlsxReader, SharedStringsAndCellsBeyondTheMemoryLimitAreRefused)
{
    std::string sst =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // 20000 distinct shared strings.
    for (int i = 0; i < 20000; ++i)
        sst += "<si><t>the shared string " + std::to_string(i) + "</t></si>";
    sst += "</sst>";
    std::string rows;
    // 400 rows of 100 numeric cells make 40,000 cells.
    for (int r = 1; r <= 400; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 100; ++c)
            rows += "<c><v>1.5</v></c>";
        rows += "</row>";
    }
    const std::string path = WithParts("handmade.xlsx", "memory.xlsx",
                                       {{"xl/sharedStrings.xml", sst}, {"xl/worksheets/sheet1.xml", SheetXml(rows)}});
    // The strings take about 1.7 MB, the cells and their table about 1.3 MB more.
    for (const uint64_t limit : {uint64_t(1000000), uint64_t(2500000)}) {
        SCOPED_TRACE(limit);
        const std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path);
        // The limit is set before ReadWorksheet, whose reading counts against it.
        reader->SetMemoryLimit(limit);
        try {
            reader->ReadWorksheet("Quirks");
            FAIL() << "read";
        } catch (const EImportMemoryError& e) {
            // The error names the worksheet, a Need above the limit and the whole limit as Spare.
            EXPECT_EQ(e.Subject, "the worksheet 'Quirks'");
            EXPECT_GT(e.Need, limit);
            EXPECT_EQ(e.Spare, limit);
        }
    }
    const std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path);
    // 8 MiB is 8,388,608 bytes, above the roughly 3 MB needed.
    reader->SetMemoryLimit(uint64_t(8) << 20);
    // Of the 400 rows, the first is the header, leaving 399 records.
    EXPECT_EQ(reader->ReadWorksheet("Quirks").RecordCount(), 399);
    // Removes this test's workbook from the temporary folder.
    std::remove(path.c_str());
}

}  // namespace
}  // namespace pelmora
