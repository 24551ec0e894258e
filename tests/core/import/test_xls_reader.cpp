// Excel 97-2003 workbooks: what the reader makes of files from two writers and of record
// layouts that only a hand-made workbook shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "import/core/WorkbookReader.h"
#include "import/core/xls/XlsReader.h"
#include "support/TempPath.h"
#include "test_xls_builder.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

std::string Fixture(const std::string& name) { return std::string(PELMORA_FIXTURES) + "/xls/" + name; }

// Writes `bytes` to a temporary file and opens it the way the import does.
std::unique_ptr<TWorkbookReader> OpenBytes(const TBytes& bytes)
{
    // The temporary name is the same on every call, so each OpenBytes overwrites the file the
    // previous call wrote.
    const auto path = pelmora::test::TempPath("reader.xls");
    {
        // The writer sits in its own block so the stream is flushed and closed before OpenWorkbook
        // reads the file; without that the reader could find a short or empty file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto reader = OpenWorkbook(path.string());
    // The file is deleted as soon as the reader is open, yet the tests go on calling ReadWorksheet
    // on the returned reader, so they rely on it not reopening the path.
    std::filesystem::remove(path);
    return reader;
}

// Wraps a workbook stream in a compound file and reads one sheet; the default name matches the "S"
// that the hand-built workbooks below give their worksheet.
TWorksheetTable ReadSheet(const TBytes& stream, const std::string& name = "S")
{
    return OpenBytes(CompoundFile(stream))->ReadWorksheet(name);
}

// One expected cell: Record counts data records from 1, Column counts fields from 0; Value is
// compared for numeric kinds and Text for Text and Error.
struct TExpectedCell {
    int32_t Record;
    int32_t Column;
    TCellKind Kind;
    double Value;
    std::string Text;
};

void ExpectCells(const TWorksheetTable& t, const std::vector<TExpectedCell>& cells)
{
    for (const TExpectedCell& e : cells) {
        SCOPED_TRACE("record " + std::to_string(e.Record) + ", column " + std::to_string(e.Column));
        // Records run from 1 up to RecordCount, hence LE, while columns run from 0, hence LT; a
        // failed bound returns from this helper, so the remaining cells go unchecked.
        ASSERT_LE(e.Record, t.RecordCount());
        ASSERT_LT(e.Column, t.FieldCount());
        EXPECT_EQ(t.Kind(e.Record, e.Column), e.Kind);
        // Empty, Boolean, Number, Date and FormulaWithoutResult all go through Value, so an Empty
        // cell is expected to read as 0 and a Boolean as 1 or 0.
        if (e.Kind == TCellKind::Text || e.Kind == TCellKind::Error)
            EXPECT_EQ(t.Text(e.Record, e.Column), e.Text);
        else
            EXPECT_DOUBLE_EQ(t.Value(e.Record, e.Column), e.Value);
    }
}

// One-letter aliases keep the expectation tables below in aligned columns.
constexpr auto N = TCellKind::Number;
constexpr auto D = TCellKind::Date;
constexpr auto T = TCellKind::Text;
constexpr auto B = TCellKind::Boolean;
constexpr auto E = TCellKind::Error;
constexpr auto X = TCellKind::Empty;

}  // namespace

TEST(XlsReader, ListsWorksheetsInWorkbookOrderWithHiddenOnes)
{
    // Hidden and very hidden sheets are listed like visible ones, in the order the workbook stores
    // them.
    EXPECT_EQ(OpenWorkbook(Fixture("xlwt_mixed.xls"))->WorksheetNames(),
              (std::vector<std::string>{"Prices", "My prices", "Hidden", "Very hidden", "Long"}));
    EXPECT_EQ(OpenWorkbook(Fixture("lo_formulas.xls"))->WorksheetNames(),
              (std::vector<std::string>{"Data", "Second sheet", "Hidden one"}));
}

TEST(XlsReader, ReadsCellsOfEveryKind)
{
    const TWorksheetTable t = OpenWorkbook(Fixture("xlwt_mixed.xls"))->ReadWorksheet("Prices");
    // Styled blanks right of and below the data do not widen the used area.
    EXPECT_EQ(t.ColumnNames,
              (std::vector<std::string>{"Date", "Custom date", "A", "2020", "F5", "Note", "Flag", "Err"}));
    // Three data records below the header row, although styled blanks lie further down.
    EXPECT_EQ(t.RecordCount(), 3);
    // Cells (3,6) and (3,7) lie inside the used area but hold nothing, so they read as Empty with
    // value 0.
    ExpectCells(t, {
                       {1, 0, D, 44200, ""},  // 2021-01-04, built-in date format
                       {3, 1, D, 44202, ""},  // custom format yyyy-mm-dd
                       {1, 2, N, 10, ""},     // integers, stored as RK and MULRK
                       {3, 2, N, 12, ""},
                       {1, 3, N, 1.5, ""},
                       {2, 3, N, 0.25, ""},
                       {3, 3, N, 123456.789, ""},
                       {3, 4, N, -3, ""},
                       {1, 5, T, 0, "n/a"},
                       {2, 5, T, 0, "Zürich €"},
                       {1, 6, B, 1, ""},
                       {2, 6, B, 0, ""},
                       {1, 7, E, 0, "#DIV/0!"},
                       {2, 7, E, 0, "#N/A"},
                       {3, 6, X, 0, ""},
                       {3, 7, X, 0, ""},
                   });
}

TEST(XlsReader, ReadsStoredFormulaResults)
{
    // Formula results are read as stored, of every kind: number, text, boolean, error, and at
    // (1,6) an empty text result that is Text with no characters rather than Empty.
    const TWorksheetTable t = OpenWorkbook(Fixture("lo_formulas.xls"))->ReadWorksheet("Data");
    EXPECT_EQ(t.ColumnNames,
              (std::vector<std::string>{"Date", "Price", "Double", "Level", "Dear", "Ratio", "Blank", "Joined"}));
    EXPECT_EQ(t.RecordCount(), 3);
    ExpectCells(t, {
                       {1, 0, D, 44621, ""},  // 2022-03-01
                       {2, 1, N, 101.25, ""},
                       {1, 2, N, 199, ""},
                       {2, 2, N, 202.5, ""},
                       {1, 3, T, 0, "low"},
                       {2, 3, T, 0, "high"},
                       {1, 4, B, 0, ""},
                       {2, 4, B, 1, ""},
                       {1, 5, N, -2, ""},
                       {3, 5, E, 0, "#DIV/0!"},
                       {1, 6, T, 0, ""},
                       {2, 7, T, 0, "p=101.25"},
                   });
}

TEST(XlsReader, ReadsSharedStringsContinuedOverSeveralRecords)
{
    std::string ascii;
    for (int i = 0; i < 9000; ++i)
        ascii += char('a' + i % 26);
    std::string wide;
    // The wide text repeats "Ωmega-" 1500 times and ends with "end", 9003 characters; the Ω cannot
    // be held in 8-bit characters, so the text is stored in 16-bit ones.
    for (int i = 0; i < 1500; ++i)
        wide += "Ωmega-";
    wide += "end";
    // The same wide text is read from two writers' files; the cell at record 39 of "Long" checks
    // that texts after the long ones still line up.
    for (const auto& [file, sheet, record, text] : std::vector<std::tuple<std::string, std::string, int, std::string>>{
             {"xlwt_mixed.xls", "Long", 1, ascii},
             {"xlwt_mixed.xls", "Long", 2, wide},
             {"xlwt_mixed.xls", "Long", 39, "after 39"},
             {"lo_formulas.xls", "Second sheet", 1, wide}}) {
        SCOPED_TRACE(file + " " + sheet);
        const TWorksheetTable t = OpenWorkbook(Fixture(file))->ReadWorksheet(sheet);
        // Guards the record index before Text reads it.
        ASSERT_GE(t.RecordCount(), record);
        EXPECT_EQ(t.Text(record, 0), text);
    }
}

TEST(XlsReader, Date1904WorkbookGivesDayNumbersOf1900System)
{
    const TWorksheetTable t = OpenWorkbook(Fixture("xlwt_date1904.xls"))->ReadWorksheet("Sheet1");
    // Dates in a 1904 workbook come out in the 1900 system, while the plain number 1.25 is left as
    // it is.
    ExpectCells(t, {{1, 0, D, 43831, ""}, {2, 0, D, 43832, ""}, {1, 1, N, 1.25, ""}});
}

TEST(XlsReader, UnknownWorksheetIsAnError)
{
    auto reader = OpenWorkbook(Fixture("xlwt_mixed.xls"));
    // An unknown sheet name throws EWorkbookError rather than giving an empty table.
    EXPECT_THROW(reader->ReadWorksheet("Nope"), EWorkbookError);
}

TEST(XlsReader, ChartMacroAndModuleSheetsAreNoWorksheets)
{
    TBytes chartBody = NumberCell(0, 0, 1);  // a chart sheet's own records are never cells
    // Only "S" and "Later" are expected back: chart, macro and module sheets are dropped wherever
    // they stand, and a sheet after them is still found.
    const TBytes stream = WorkbookStream({{"Chart", chartBody, 2, 0, 0x0020},
                                          {"S", NumberCell(0, 0, 1)},
                                          {"Macro", {}, 1, 0, 0x0040},
                                          {"Module", {}, 6, 0, 0x0100},
                                          {"Later", NumberCell(0, 0, 1), 0, 1}});
    EXPECT_EQ(OpenBytes(CompoundFile(stream))->WorksheetNames(), (std::vector<std::string>{"S", "Later"}));
}

TEST(XlsReader, UsedAreaComesFromCellsThatHoldSomething)
{
    // Header in A1 and C1, values in B2 and A4; an embedded chart's substream and blanks far out
    // count for nothing.
    TBytes cells;
    Append(cells, NumberCell(0, 0, 2020));
    Append(cells, NumberCell(0, 2, 0.5));
    Append(cells, NumberCell(1, 1, 7));
    Append(cells, NumberCell(3, 0, 8));
    // The blank cell, the run of blanks, the row record for row 9000 and a dimensions record
    // claiming a huge range all describe space without values and must not widen the table.
    Record(cells, 0x0201, TData().U16(500).U16(200).U16(0));                              // BLANK
    Record(cells, 0x00BE, TData().U16(600).U16(0).U16(0).U16(0).U16(0).U16(2));           // MULBLANK
    Record(cells, 0x0208, TData().U16(9000).U16(0).U16(10).U16(0).U16(0).U16(0).U32(0));  // ROW
    Record(cells, 0x0200, TData().U32(0).U32(1000000000).U16(0).U16(255).U16(0));         // DIMENSIONS
    // A nested BOF opens an embedded substream; its cell at row 700, column 100 must be skipped up
    // to the matching EOF.
    Append(cells, Bof(0x0020));
    Append(cells, NumberCell(700, 100, 1));
    Append(cells, Eof());
    const TWorksheetTable t = ReadSheet(WorkbookStream({{"S", cells}}));
    // Row 0 gives the headers: 2020 in A1 and 0.5 in C1; B1 holds nothing, so it is named F
    // followed by its 1-based column number, "F2".
    EXPECT_EQ(t.ColumnNames, (std::vector<std::string>{"2020", "F2", "0.5"}));
    // Cells span rows 0 to 3, so there are three data records; row 2 has no cells, which makes
    // record 2 Empty throughout.
    EXPECT_EQ(t.RecordCount(), 3);
    ExpectCells(t, {{1, 1, N, 7, ""}, {3, 0, N, 8, ""}, {2, 0, X, 0, ""}, {1, 0, X, 0, ""}});
}

TEST(XlsReader, HeaderCellsOfEveryKindNameTheirColumns)
{
    TBytes cells;
    // Header cells of kinds other than text: a boolean, an error, an empty text and a large
    // number.
    Record(cells, 0x0205, TData().U16(0).U16(0).U16(0).U8(1).U8(0));     // TRUE
    Record(cells, 0x0205, TData().U16(0).U16(1).U16(0).U8(0x17).U8(1));  // #REF!
    Record(cells, 0x0204, TData().U16(0).U16(2).U16(0).Str16(""));       // empty text
    // A large number names its column as General format shows it, with six significant digits:
    // 1234567890123 becomes "1.23457E+12".
    Append(cells, NumberCell(0, 3, 1234567890123.0));
    // The value in E2 brings column 4 into the table; it has no header cell, so it is named "F5".
    Append(cells, NumberCell(1, 4, 1));
    const TWorksheetTable t = ReadSheet(WorkbookStream({{"S", cells}}));
    // The empty text header at column 2 is named "F3", as a missing one would be.
    EXPECT_EQ(t.ColumnNames, (std::vector<std::string>{"TRUE", "#REF!", "F3", "1.23457E+12", "F5"}));
}

TEST(XlsReader, FormulaResultsOfEveryKind)
{
    // Builds a formula cell in row 1: row, column and format index, then the eight result bytes
    // taken from result, then the rest of the record with the tokens for =1.
    auto formula = [](TBytes& out, uint16_t col, TData result, uint16_t xf = 0) {
        TData d;
        d.U16(1).U16(col).U16(xf);
        for (uint8_t b : result.Bytes())
            d.U8(b);
        d.U16(0).U32(0).U16(3).U8(0x1E).U16(1);  // formula =1
        Record(out, 0x0006, d);
    };
    // The expectations below show the type byte read as 0 text, 1 boolean, 2 error and 3 empty
    // text, with the third byte holding the boolean or the error code.
    auto special = [](uint8_t type, uint8_t value) {
        return TData().U8(type).U8(0).U8(value).U8(0).U16(0).U16(0xFFFF);
    };
    TBytes cells;
    // A number in H1 gives column 7 a header, so the table reaches column 7 whatever the formula
    // cells count for.
    Append(cells, NumberCell(0, 7, 0));
    formula(cells, 0, TData().F64(2.5));
    // kXfDate makes a numeric formula result read as Date.
    formula(cells, 1, TData().F64(44000), kXfDate);
    formula(cells, 2, special(0, 0));  // text in the STRING record, after a shared formula
    // This record stands between the formula and its STRING record, so the reader has to look past
    // it to find the text.
    Record(cells, 0x04BC, TData().U32(0).U16(0));
    Record(cells, 0x0207, TData().Str16("up"));
    formula(cells, 3, special(1, 1));
    formula(cells, 4, special(2, 0x24));
    formula(cells, 5, special(3, 0));
    // The next record is another formula, so this text result finds no STRING record and reads as
    // FormulaWithoutResult.
    formula(cells, 6, special(0, 0));  // text result, but no STRING record follows
    formula(cells, 7, special(9, 0));  // a result type no writer uses
    const TWorksheetTable t = ReadSheet(WorkbookStream({{"S", cells}}));
    ExpectCells(t, {{1, 0, N, 2.5, ""},
                    {1, 1, D, 44000, ""},
                    {1, 2, T, 0, "up"},
                    {1, 3, B, 1, ""},
                    {1, 4, E, 0, "#NUM!"},
                    {1, 5, T, 0, ""},
                    {1, 6, TCellKind::FormulaWithoutResult, 0, ""},
                    {1, 7, TCellKind::FormulaWithoutResult, 0, ""}});
}

TEST(XlsReader, SharedStringsSwitchCharacterWidthAtEachContinuation)
{
    // String 0: "abc" then, in a CONTINUE record with option byte 1, "Ωz" in 16 bits.
    // String 1: rich text (2 runs) with phonetic data, both split off into the next record.
    // String 2: 16-bit start continued in 8 bits.
    TBytes sst;
    // First record: counts 3 and 3, then string 0 with 5 characters and option byte 0 for 8-bit,
    // of which only "abc" fits before the record ends.
    Record(sst, 0x00FC, TData().U32(3).U32(3).U16(5).U8(0).Raw("abc"));
    // The continuation opens with option 1, so "Ωz" completes string 0 in 16-bit characters;
    // string 1 follows with 2 characters, options 0x0C, 2 runs, 6 bytes of phonetic data, "hi" and
    // its first 4-byte run.
    Record(sst, 0x003C, TData().U8(1).U16(0x03A9).U16('z').U16(2).U8(0x0C).U16(2).U32(6).Raw("hi").U32(0));
    // Runs and phonetic bytes continue with no option byte in front: the second run and "PHONET"
    // are skipped, then string 2 begins with 3 characters in 16 bits, of which only é is here.
    Record(sst, 0x003C, TData().U32(0).Raw("PHONET").U16(3).U8(1).U16(0x00E9));
    // Its last two characters continue in 8 bits after option byte 0, giving "éte".
    Record(sst, 0x003C, TData().U8(0).Raw("te"));
    TBytes cells;
    Append(cells, LabelSstCell(0, 0, 0));
    Append(cells, LabelSstCell(0, 1, 1));
    Append(cells, LabelSstCell(0, 2, 2));
    // A data row under the header so the sheet holds a record.
    Append(cells, NumberCell(1, 0, 1));
    const TWorksheetTable t = ReadSheet(WorkbookStream({{"S", cells}}, sst));
    EXPECT_EQ(t.ColumnNames, (std::vector<std::string>{"abcΩz", "hi", "éte"}));
}

TEST(XlsReader, FourKilobyteSectorsAndOlderBookStream)
{
    TBytes cells = NumberCell(0, 0, 5);
    Append(cells, NumberCell(1, 0, 6, kXfCustomDate));
    // The last argument asks CompoundFile for 4 KiB sectors, and the custom date format must still
    // make the cell read as Date.
    EXPECT_EQ(OpenBytes(CompoundFile(WorkbookStream({{"S", cells}}), u"Workbook", 12))->ReadWorksheet("S").Kind(1, 0),
              D);

    // Excel 95: "Book" stream, BIFF5 records with 8-bit texts in the western code page.
    TBytes globals = Bof(0x0005, 0x0500);
    Record(globals, 0x00E0, TData().U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U32(0).U32(0));
    // patch points four bytes past the start of the next record, at the U32 written there as 0; it
    // is filled in once the sheet's position is known.
    const std::size_t patch = globals.size() + 4;
    Record(globals, 0x0085, TData().U32(0).U8(0).U8(0).U8(4).Raw("Alt\x80"));
    Append(globals, Eof());
    // The sheet's BOF is appended right after the globals' EOF, so the current size is its offset
    // within the stream.
    const uint32_t offset = uint32_t(globals.size());
    std::memcpy(globals.data() + patch, &offset, 4);
    Append(globals, Bof(0x0010, 0x0500));
    // A text cell in the old form, a 16-bit length and 8-bit characters, which the assertion below
    // expects to read through the western code page.
    Record(globals, 0x0204, TData().U16(0).U16(0).U16(0).U16(4).Raw("Caf\xE9"));
    Append(globals, NumberCell(1, 0, 3));
    Append(globals, Eof());
    // The stream is named "Book" rather than "Workbook".
    auto reader = OpenBytes(CompoundFile(globals, u"Book"));
    ASSERT_EQ(reader->WorksheetNames(), (std::vector<std::string>{"Alt€"}));
    EXPECT_EQ(reader->ReadWorksheet("Alt€").ColumnNames, (std::vector<std::string>{"Café"}));
}

TEST(XlsReader, ALongSharedTextInManyCellsIsRefused)
{
    // One shared text of 65,535 characters, the longest the format allows, continued over
    // several records, and 4,200 cells that show it: their copies would take 275 MB.
    const std::string text(65535, 'x');
    TBytes sst;
    // 11 bytes of header fields plus 8213 characters make 8224 bytes of data in the first record;
    // each continuation below is one option byte plus up to 8223 characters, also 8224.
    std::size_t at = 8213;
    Record(sst, 0x00FC, TData().U32(4200).U32(1).U16(65535).U8(0).Raw(text.substr(0, at)));
    // The remaining 57322 characters take six full continuations and a last one of 7984.
    while (at < text.size()) {
        const std::size_t piece = std::min<std::size_t>(8223, text.size() - at);
        Record(sst, 0x003C, TData().U8(0).Raw(text.substr(at, piece)));
        at += piece;
    }
    TBytes cells;
    for (uint16_t i = 0; i < 4200; ++i)
        Append(cells, LabelSstCell(uint16_t(1 + i / 100), uint16_t(i % 100), 0));
    try {
        ReadSheet(WorkbookStream({{"S", cells}}, sst));
        // Reached only if ReadSheet returns instead of throwing.
        FAIL() << "read";
    } catch (const EWorkbookError& e) {
        EXPECT_STREQ(e.what(), "The worksheet 'S' is too large to import: its texts take more than 256 MiB.");
    }
}
