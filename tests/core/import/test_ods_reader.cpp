// OpenDocument spreadsheets: a workbook written by LibreOffice (tools/make_ods_csv_fixtures.py),
// content parts written here for what other writers and damaged files hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "OdsTestSupport.h"
#include "import/core/ImportMemory.h"
#include "import/core/WorkbookReader.h"
#include "import/core/ods/OdsReader.h"
#include "import/core/xlsx/XlsxSheetReader.h"

namespace pelmora {
namespace {

using pelmora::testing::OdsContent;
using pelmora::testing::WriteOds;
using pelmora::testing::WriteZip;

// A workbook saved by LibreOffice with the tables Prices, Repeated, Merged, Texts and Hidden,
// which the tests below read.
const std::string LibreOffice = PELMORA_FIXTURES "/ods/libreoffice.ods";

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The attributes string is appended as given, so it must begin with a space; the rows are inserted
// as XML and are not escaped.
std::string Table(const std::string& name, const std::string& rows, const std::string& attributes = "")
{
    return "<table:table table:name=\"" + name + "\"" + attributes + ">" + rows + "</table:table>";
}

// Same convention as Table: the attributes start with a space, and the cells are raw XML.
std::string Row(const std::string& cells, const std::string& attributes = "")
{
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// Text is inserted unescaped, so a caller can put entities and markup into the paragraph, as the
// damage cases do with "&bogus;".
std::string Text(const std::string& text)
{
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
}

// The value stays attribute text, so a case can give a value that is no number, such as "1,5".
std::string Number(const std::string& value, const std::string& attributes = "")
{
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + value + "\"" + attributes + "/>";
}

// The first row of every generated table. It becomes the column names, so the data rows are the
// records.
const std::string Header = Row(Text("Date") + Text("A"));

// Reads whichever worksheet is listed first.
TWorksheetTable ReadOnly(const std::string& path)
{
    auto reader = OpenWorkbook(path);
    return reader->ReadWorksheet(reader->WorksheetNames().at(0));
}

// Names come in document order, and a hidden table is listed too. A copy renamed to .xlsx and the
// same bytes read from memory must list the same names.
TEST(OdsReader, ListsEveryTableInDocumentOrderHiddenOnesIncluded)
{
    const std::vector<std::string> names = {"Prices", "Repeated", "Merged", "Texts", "Hidden"};
    EXPECT_EQ(OpenWorkbook(LibreOffice)->WorksheetNames(), names);
    // The content decides, not the name.
    const std::string renamed = pelmora::test::TempPath("ods-renamed.xlsx").string();
    std::filesystem::copy_file(LibreOffice, renamed, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(OpenWorkbook(renamed)->WorksheetNames(), names);
    EXPECT_EQ(OpenOdsWorkbookFromMemory(ReadBytes(LibreOffice))->WorksheetNames(), names);
}

// The record and column counts come from cells that hold content, not from styled or repeated
// empty cells.
TEST(OdsReader, SizesEachTableFromTheCellsThatHoldSomething)
{
    struct TCase {
        const char* Sheet;
        int32_t Records;
        std::vector<std::string> Columns;
    };
    const std::vector<TCase> cases = {
        // Styled empty rows and cells beyond the data count for nothing; the empty header D1 is
        // named after its column, the numeric one as General format shows it.
        {"Prices", 4, {"Date", "Alpha", "2020", "F4", "Beta Corp", "Stamp"}},
        // Three repeated rows, two empty ones between the data.
        {"Repeated", 6, {"Date", "A", "B", "C"}},
        {"Merged", 3, {"Date", "Wide", "F3", "Last"}},
        // A run of spaces, paragraphs, a text span, entities, a counted run of spaces.
        {"Texts", 1, {"Two  spaces", "Tabhere", "Line\ntwo", "Fish & Chips", "caf\xC3\xA9    x"}},
        {"Hidden", 1, {"secret"}},
    };
    // One reader serves every case, so this also checks that several tables can be read from a
    // single open workbook.
    auto reader = OpenWorkbook(LibreOffice);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sheet);
        const TWorksheetTable table = reader->ReadWorksheet(c.Sheet);
        EXPECT_EQ(table.RecordCount(), c.Records);
        EXPECT_EQ(table.ColumnNames, c.Columns);
    }
}

// One expected cell. Record numbers run from 1 to RecordCount, because the header row is not a
// record. Value is checked for numbers and dates, Text for texts and errors.
struct TCellCase {
    const char* Sheet;
    int32_t Record;
    int32_t Column;
    TCellKind Kind;
    double Value;
    std::string Text;
};

// Each sheet is read once and kept in the map. A wrong kind stops the whole call through ASSERT,
// so the later cases are not checked.
void ExpectCells(TWorkbookReader& reader, const std::vector<TCellCase>& cases)
{
    std::map<std::string, TWorksheetTable> tables;
    for (const TCellCase& c : cases) {
        if (!tables.count(c.Sheet))
            tables.emplace(c.Sheet, reader.ReadWorksheet(c.Sheet));
        const TWorksheetTable& table = tables.at(c.Sheet);
        SCOPED_TRACE(std::string(c.Sheet) + " record " + std::to_string(c.Record) + " column " +
                     std::to_string(c.Column));
        ASSERT_EQ(table.Kind(c.Record, c.Column), c.Kind);
        if (c.Kind == TCellKind::Text || c.Kind == TCellKind::Error)
            EXPECT_EQ(table.Text(c.Record, c.Column), c.Text);
        else
            EXPECT_DOUBLE_EQ(table.Value(c.Record, c.Column), c.Value);
    }
}

// Dates and times are day numbers with fractions, percentages and currencies are plain numbers,
// and formula cells give their cached result.
TEST(OdsReader, TypesEachCellAsLibreOfficeStoresIt)
{
    using K = TCellKind;
    const std::vector<TCellCase> cases = {
        {"Prices", 1, 0, K::Date, 44200, ""},  // 2021-01-04
        {"Prices", 1, 1, K::Number, 101.5, ""},
        {"Prices", 1, 4, K::Text, 0, "n/a"},
        {"Prices", 1, 5, K::Date, 0.75, ""},      // a time of day: 18:00
        {"Prices", 2, 1, K::Number, 102.25, ""},  // its comment is no part of it
        {"Prices", 2, 3, K::Number, 0.125, ""},   // a percentage
        {"Prices", 3, 3, K::Empty, 0, ""},
        {"Prices", 3, 4, K::Error, 0, "#DIV/0!"},
        {"Prices", 3, 5, K::Text, 0, "xy"},  // a formula's text result
        {"Prices", 4, 0, K::Empty, 0, ""},
        {"Prices", 4, 1, K::Number, 203.75, ""},  // a formula's number result
        {"Prices", 4, 2, K::Number, 9.99, ""},    // a currency
        {"Repeated", 1, 0, K::Date, 44621, ""},
        {"Repeated", 3, 2, K::Number, 5, ""},
        {"Repeated", 3, 3, K::Number, 9, ""},
        {"Repeated", 4, 0, K::Empty, 0, ""},
        {"Repeated", 5, 3, K::Empty, 0, ""},
        {"Repeated", 6, 3, K::Number, 8, ""},
        // Merged cells: the value sits in the first cell, the covered ones keep their places.
        {"Merged", 2, 1, K::Number, 4, ""},
        {"Merged", 2, 2, K::Empty, 0, ""},
        {"Merged", 2, 3, K::Number, 6, ""},
        {"Merged", 3, 1, K::Empty, 0, ""},
        {"Merged", 3, 3, K::Number, 9, ""},
        {"Hidden", 1, 0, K::Number, 1, ""},
    };
    ExpectCells(*OpenWorkbook(LibreOffice), cases);
}

// What other writers put into a content part: prefixes of their own, references, white space,
// repeats over the whole grid, cells without a value type.
TEST(OdsReader, ReadsOtherWritersHabits)
{
    // Row 1 is the header; the rows after it become records 1 to 5 in the cases below.
    const std::string rows =
        Header +
        // Empty cells repeated far beyond any grid in the middle of a row; covered cells holding a value.
        Row("<table:table-cell office:value-type=\"date\" office:date-value=\"2020-02-29T12:00:00Z\"/>"
            "<table:table-cell table:number-columns-repeated=\"4000000000\"/>") +
        Row("<table:table-cell office:value-type='float' office:value='1&#46;5'/>"
            "<table:covered-table-cell office:value-type=\"float\" office:value=\"3\"/>") +
        // Text without a value type; a string value that the paragraph only shows.
        Row("<table:table-cell><text:p>  loose\n   text  </text:p></table:table-cell>"
            "<table:table-cell office:value-type=\"string\" office:string-value=\"stored\"><text:p>shown</text:p>"
            "</table:table-cell>") +
        // A comment, a line break, a nested table and a footnote inside cells.
        Row("<table:table-cell office:value-type=\"string\"><office:annotation><text:p>note</text:p>"
            "</office:annotation><text:p>a<text:line-break/>b<text:note><text:p>x</text:p></text:note></text:p>"
            "</table:table-cell>"
            "<table:table-cell office:value-type=\"float\" office:value=\"2\"><table:table table:name=\"Inner\">" +
            Row(Number("99")) + "</table:table></table:table-cell>") +
        // A formula without a result; a row repeated to the end of the grid, empty.
        Row("<table:table-cell table:formula=\"of:=1+1\"/>" + Number("-1E-05")) +
        Row("<table:table-cell table:number-columns-repeated=\"16384\"/>", " table:number-rows-repeated=\"1048570\"") +
        Row("<table:table-cell table:style-name=\"x\" table:number-columns-repeated=\"3\"/>",
            " table:number-rows-repeated=\"2000000000\"");
    // Rows in groups and header rows, under prefixes of another writer.
    std::string content = OdsContent(Table("First", "<table:table-header-rows>" + rows.substr(0, Header.size()) +
                                                        "</table:table-header-rows><table:table-row-group>" +
                                                        rows.substr(Header.size()) + "</table:table-row-group>"));
    const TWorksheetTable withGroups = ReadOnly(WriteOds("ods-habits.ods", content));

    using K = TCellKind;
    const std::vector<TCellCase> cases = {
        {"First", 1, 0, K::Date, 43890.5, ""},  {"First", 2, 0, K::Number, 1.5, ""},
        {"First", 2, 1, K::Number, 3, ""},      {"First", 3, 0, K::Text, 0, "loose text "},
        {"First", 3, 1, K::Text, 0, "stored"},  {"First", 4, 0, K::Text, 0, "a\nb"},
        {"First", 4, 1, K::Number, 2, ""},      {"First", 5, 0, K::FormulaWithoutResult, 0, ""},
        {"First", 5, 1, K::Number, -1e-05, ""},
    };
    EXPECT_EQ(withGroups.RecordCount(), 5);
    EXPECT_EQ(withGroups.FieldCount(), 2);

    // The same under other prefixes: the token path reads what the fast path does.
    std::string prefixed = content;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"<table:", "<t:"},
                                                                                   {"</table:", "</t:"},
                                                                                   {" table:", " t:"},
                                                                                   {"<office:", "<o:"},
                                                                                   {"</office:", "</o:"},
                                                                                   {" office:", " o:"},
                                                                                   {"<text:", "<x:"},
                                                                                   {"</text:", "</x:"},
                                                                                   {"xmlns:table=", "xmlns:t="},
                                                                                   {"xmlns:office=", "xmlns:o="},
                                                                                   {"xmlns:text=", "xmlns:x="}})
        for (std::size_t at = prefixed.find(from); at != std::string::npos; at = prefixed.find(from, at + to.size()))
            prefixed.replace(at, from.size(), to);
    // Confirms that no table element keeps its usual prefix, so the prefixed copy really has to be
    // read through its namespace declarations.
    ASSERT_EQ(prefixed.find("<table:"), std::string::npos);
    for (const std::string& path : {WriteOds("ods-habits2.ods", content), WriteOds("ods-prefixed.ods", prefixed)}) {
        SCOPED_TRACE(path);
        auto reader = OpenWorkbook(path);
        EXPECT_EQ(reader->WorksheetNames(), std::vector<std::string>{"First"});
        ExpectCells(*reader, cases);
        EXPECT_EQ(reader->ReadWorksheet("First").RecordCount(), 5);
    }
}

// Repeat counts count as cells: 100 × 1000 reads, but 1000 × 1,000,000 is over the 16,777,216-cell
// limit. A value after 16,384 empty columns, or after 1,048,576 empty rows, falls outside the
// grid.
TEST(OdsReader, RepeatedValuesCountAgainstTheLimits)
{
    struct TCase {
        const char* Name;
        std::string Rows;
        const char* Message;  // nullptr: reads
    };
    const std::vector<TCase> cases = {
        {"value repeated over a block",
         Row(Number("1", " table:number-columns-repeated=\"100\""), " table:number-rows-repeated=\"1000\""), nullptr},
        {"value repeated beyond the cell limit",
         Row(Number("1", " table:number-columns-repeated=\"1000\""), " table:number-rows-repeated=\"1000000\""),
         "is too large to import: it holds more than 16777216 cells"},
        {"value beyond the last column",
         Row("<table:table-cell table:number-columns-repeated=\"16384\"/>" + Number("1")),
         "is too large to import: it has cells beyond column 16384"},
        {"value beyond the last row", Row("", " table:number-rows-repeated=\"1048576\"") + Row(Number("1")),
         "is too large to import: it has cells beyond row 1048576"},
        {"values in two corners",
         Row(Number("1")) + Row("", " table:number-rows-repeated=\"1048573\"") +
             Row("<table:table-cell table:number-columns-repeated=\"16383\"/>" + Number("1")),
         "its cells span 1048576 rows and 16384 columns"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = WriteOds(
            "ods-limits.ods", OdsContent(Table("Big", Header + c.Rows) + Table("Small", Header + Row(Number("1")))));
        auto reader = OpenWorkbook(path);
        EXPECT_EQ(reader->WorksheetNames(), (std::vector<std::string>{"Big", "Small"}));
        // Another table of the workbook still reads.
        EXPECT_EQ(reader->ReadWorksheet("Small").RecordCount(), 1);
        if (!c.Message) {
            const TWorksheetTable table = reader->ReadWorksheet("Big");
            EXPECT_EQ(table.RecordCount(), 1000);
            EXPECT_EQ(table.FieldCount(), 100);
            continue;
        }
        // The refusal must name the table in quotes along with the reason.
        try {
            reader->ReadWorksheet("Big");
            ADD_FAILURE() << "read";
        } catch (const EWorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("'Big'"), std::string::npos) << e.what();
        }
    }
}

// Tables too large to keep after the listing are read again when chosen.
TEST(OdsReader, ReadsAgainWhatItDidNotKeep)
{
    // The block holds 1000 × 2100 = 2,100,000 cells, enough for each table holding it not to be
    // kept while the names are listed.
    const std::string block =
        Row(Number("1", " table:number-columns-repeated=\"1000\""), " table:number-rows-repeated=\"2100\"");
    const std::string path = WriteOds(
        "ods-large.ods", OdsContent(Table("One", Header + block) + Table("Two", Header + block + Row(Number("2"))) +
                                    Table("Three", Header + Row(Number("3")))));
    auto reader = OpenWorkbook(path);
    EXPECT_EQ(reader->WorksheetNames(), (std::vector<std::string>{"One", "Two", "Three"}));
    const TWorksheetTable two = reader->ReadWorksheet("Two");
    // The 2,100 block rows plus the row holding 2 give 2,101 records; the last row has a value
    // only in column 0.
    ASSERT_EQ(two.RecordCount(), 2101);
    EXPECT_EQ(two.FieldCount(), 1000);
    EXPECT_EQ(two.Value(2101, 0), 2.0);
    EXPECT_EQ(two.Kind(2101, 1), TCellKind::Empty);
    EXPECT_EQ(reader->ReadWorksheet("Three").Value(1, 0), 3.0);
    // One is read last, after the others, to show it can still be read from the file again.
    EXPECT_EQ(reader->ReadWorksheet("One").RecordCount(), 2100);
}

struct TDamageCase {
    const char* Name;
    std::string Path;
    bool Lists;               // the table names can still be listed
    const char* MessagePart;  // the message must hold this
};

// The first five cases must fail while opening or listing. The others list their names and then
// fail when the first table is read.
TEST(OdsReader, RefusesDamagedFilesWithAClearMessage)
{
    const std::string good = ReadBytes(LibreOffice);
    const std::string table = Table("T", Header + Row(Number("1") + Number("2")));
    // Wraps a table fragment in a full content part and packs it into an ODS package.
    auto damaged = [](const std::string& name, const std::string& content) {
        return WriteOds(name, OdsContent(content));
    };
    // Writes raw bytes that are not packed, for damage to the package itself.
    auto temp = [](const std::string& name, const std::string& bytes) {
        const std::string path = pelmora::test::TempPath(name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const std::vector<TDamageCase> cases = {
        {"cut in half", temp("ods-half.ods", good.substr(0, good.size() / 2)), false, "The workbook is damaged"},
        {"no content part",
         WriteZip("ods-nocontent.ods", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}), false,
         "has no part content.xml"},
        {"a text document", WriteOds("ods-text.odt", OdsContent(""), "application/vnd.oasis.opendocument.text"), false,
         "is an OpenDocument file but no spreadsheet"},
        {"encrypted",
         WriteZip("ods-encrypted.ods", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                        {"META-INF/manifest.xml", "<manifest:encryption-data/>"},
                                        {"content.xml", "\x93\x11garbage"}}),
         false, "encrypted"},
        {"no spreadsheet", WriteOds("ods-nosheet.ods", "<office:document-content/>"), false, "holds no spreadsheet"},
        {"cut inside the first table", WriteOds("ods-cut.ods", OdsContent(table).substr(0, 700)), true,
         "content.xml is not well-formed XML"},
        {"end tag that does not match",
         damaged("ods-mismatch.ods", table + Table("U", "<table:table-row></table:table>")), true,
         "where </table:table-row> belongs"},
        {"unknown entity", damaged("ods-entity.ods", table + Table("U", Row(Text("&bogus;")))), true,
         "unknown or malformed reference"},
        {"value that is no number", damaged("ods-nan.ods", Table("T", Header + Row(Number("1,5")))), true,
         "table 'T' has the cell A2 with the value '1,5', which is no number"},
        {"invalid date",
         damaged("ods-date.ods", Table("T", Row("<table:table-cell office:value-type=\"date\" "
                                                "office:date-value=\"2021-02-30\"/>"))),
         true, "cell A1 with the invalid date '2021-02-30'"},
        {"unknown value type",
         damaged("ods-type.ods", Table("T", Row("<table:table-cell office:value-type=\"matrix\"/>"))), true,
         "of the unknown type 'matrix'"},
        {"invalid repeat count", damaged("ods-repeat.ods", Table("T", Row("", " table:number-rows-repeated=\"-3\""))),
         true, "invalid repeat count '-3'"},
        {"row inside a row",
         damaged("ods-nested.ods", Table("T", "<table:table-row>" + Row("") + "</table:table-row>")), true,
         "has a row inside a row"},
    };
    for (const TDamageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            auto reader = OpenWorkbook(c.Path);
            const std::vector<std::string> names = reader->WorksheetNames();
            EXPECT_TRUE(c.Lists) << "listed";
            // Every table of a damaged content part is refused, not only the damaged one.
            reader->ReadWorksheet(names.at(0));
            ADD_FAILURE() << "read";
        } catch (const EWorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.MessagePart), std::string::npos) << e.what();
            // Setting this environment variable prints every message, so the sentences can be
            // read.
            if (std::getenv("PELMORA_SHOW_MESSAGES"))
                std::printf("%-40s %s\n", c.Name, e.what());
        }
    }
}

// Every cut and every damaged byte either still reads or ends in EWorkbookError.
TEST(OdsReader, SurvivesEveryCutAndFlippedByte)
{
    const std::string content = OdsContent(
        Table("T", Header + Row(Number("1") + Text("a b")) +
                       Row(Number("2", " table:number-columns-repeated=\"2\""), " table:number-rows-repeated=\"2\"")));
    // An EWorkbookError is an accepted outcome; any other exception escapes and fails the test.
    auto readAll = [](const std::string& bytes) {
        try {
            auto reader = OpenOdsWorkbookFromMemory(bytes);
            for (const std::string& name : reader->WorksheetNames())
                reader->ReadWorksheet(name);
        } catch (const EWorkbookError&) {
        }
    };
    const std::string good = ReadBytes(WriteOds("ods-small.ods", content));
    // Every fifth prefix length of the package, starting with the empty file.
    for (std::size_t cut = 0; cut < good.size(); cut += 5)
        readAll(good.substr(0, cut));
    for (std::size_t at = 0; at < good.size(); at += 2) {
        std::string bytes = good;
        // Damages one byte at a time, every second position in turn, by XOR with a fixed mask.
        bytes[at] = char(bytes[at] ^ 0x5A);
        readAll(bytes);
    }
    // The content part itself, cut and damaged, packed intact.
    for (std::size_t cut = 0; cut < content.size(); cut += 11)
        readAll(ReadBytes(WriteOds("ods-cut-content.ods", content.substr(0, cut))));
}

// A block of repeated cells counts once per position against the memory limit: the table is
// not kept while the tables are listed, and refused with a sentence when it is read.
TEST(OdsReader, RepeatedCellsBeyondTheMemoryLimitAreRefused)
{
    // One row repeated 1,000 times with 100 repeated cells gives 100,000 cells, but only a few
    // bytes of XML.
    const std::string path =
        WriteOds("ods-memory.ods", OdsContent("<table:table table:name=\"Big\">"
                                              "<table:table-row table:number-rows-repeated=\"1000\">"
                                              "<table:table-cell office:value-type=\"float\" "
                                              "office:value=\"1\" table:number-columns-repeated=\"100\"/>"
                                              "</table:table-row></table:table>"));
    // Listing must still succeed under the limit; only reading the table is refused.
    const std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path);
    reader->SetMemoryLimit(1000000);  // 100,000 cells take 3.2 MB with their table
    EXPECT_EQ(reader->WorksheetNames(), std::vector<std::string>{"Big"});
    try {
        reader->ReadWorksheet("Big");
        FAIL() << "read";
    } catch (const EImportMemoryError& e) {
        EXPECT_EQ(e.Subject, "the worksheet 'Big'");
        EXPECT_GT(e.Need, 1000000u);
    }
    const std::unique_ptr<TWorkbookReader> unlimited = OpenWorkbook(path);
    // Without a limit the table reads: 1,000 rows minus the header row give 999 records.
    EXPECT_EQ(unlimited->ReadWorksheet("Big").RecordCount(), 999);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace pelmora
