// Text tables: separators, quotes, decimal separators and dates as the data show them, files
// written by LibreOffice and in the download layout (tools/make_ods_csv_fixtures.py), and what
// is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "import/core/WorkbookReader.h"
#include "import/core/csv/CsvReader.h"
#include "support/TempPath.h"

namespace pelmora {
namespace {

const std::string CsvDir = PELMORA_FIXTURES "/csv/";

std::string WriteTemp(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path dir = pelmora::test::TempPath("csv");
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// An expected cell: a number, a date, a text or (kind Empty) nothing.
struct TCell {
    TCellKind Kind;
    double Value = 0;
    std::string Text;
};
TCell N(double value) { return {TCellKind::Number, value, ""}; }
TCell D(double value) { return {TCellKind::Date, value, ""}; }
TCell T(const std::string& text) { return {TCellKind::Text, 0, text}; }
const TCell E{TCellKind::Empty, 0, ""};

struct TCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Columns;
    std::vector<std::vector<TCell>> Records;
};

void ExpectTable(const TWorksheetTable& table, const TCase& c)
{
    EXPECT_EQ(table.ColumnNames, c.Columns);
    ASSERT_EQ(table.RecordCount(), int32_t(c.Records.size()));
    for (std::size_t r = 0; r < c.Records.size(); ++r)
        for (std::size_t k = 0; k < c.Records[r].size(); ++k) {
            const TCell& cell = c.Records[r][k];
            const int32_t record = int32_t(r + 1), column = int32_t(k);
            SCOPED_TRACE("record " + std::to_string(record) + " column " + std::to_string(column));
            ASSERT_EQ(table.Kind(record, column), cell.Kind);
            if (cell.Kind == TCellKind::Text)
                EXPECT_EQ(table.Text(record, column), cell.Text);
            else
                EXPECT_EQ(table.Value(record, column), cell.Value);
        }
}

const double Jan2 = 45293;  // 2024-01-02

TEST(CsvReader, ReadsSeparatorsQuotesAndNumbersAsTheDataShowThem)
{
    const std::vector<TCase> cases = {
        {"comma, LF",
         "Date,A,B\n2024-01-02,1.5,-2\n2024-01-03,1e3,+.25\n",
         {"Date", "A", "B"},
         {{D(Jan2), N(1.5), N(-2)}, {D(Jan2 + 1), N(1000), N(0.25)}}},
        {"semicolon with decimal commas, CR LF",
         "Datum;A;B\r\n02.01.2024;1,5;2\r\n3.1.2024;-0,25;1.234,5\r\n",
         {"Datum", "A", "B"},
         {{D(Jan2), N(1.5), N(2)}, {D(Jan2 + 1), N(-0.25), N(1234.5)}}},
        {"semicolon with decimal points",
         "Date;A\n2024-01-02;1.5\n2024-01-03;2.25\n2024-01-04;1,5\n",
         {"Date", "A"},
         {{D(Jan2), N(1.5)}, {D(Jan2 + 1), N(2.25)}, {D(Jan2 + 2), T("1,5")}}},
        {"tab with decimal commas, lone CR", "Date\tA\r2024-01-02\t7,5\r", {"Date", "A"}, {{D(Jan2), N(7.5)}}},
        {"tab with decimal points", "Date\tA, inc.\n2024-01-02\t7.5\n", {"Date", "A, inc."}, {{D(Jan2), N(7.5)}}},
        // A comma file never has decimal commas: a quoted 1,234.5 groups its digits.
        {"comma with quoted grouped numbers",
         "Date,A\n2024-01-02,\"1,234.5\"\n2024-01-03,\"12,34\"\n",
         {"Date", "A"},
         {{D(Jan2), N(1234.5)}, {D(Jan2 + 1), T("12,34")}}},
        {"quotes: doubled, separators and line breaks inside",
         "\"Da\"\"te\",\"A;B\",\"x\ny\"\n\"2024-01-02\",\"1.5\",\"say \"\"hi\"\", then\r\ngo\"\n",
         {"Da\"te", "A;B", "x\ny"},
         {{D(Jan2), N(1.5), T("say \"hi\", then\r\ngo")}}},
        {"quote inside an unquoted field and after a closing one",
         "Date,A\n2024-01-02,5\"\n2024-01-03,\"a\"b\n",
         {"Date", "A"},
         {{D(Jan2), T("5\"")}, {D(Jan2 + 1), T("ab")}}},
        {"byte-order mark, blanks around values, a header that is a number",
         "\xEF\xBB\xBF"
         "Date, 2020 \n 2024-01-02 , 3 \n",
         {"Date", " 2020 "},
         {{D(Jan2), N(3)}}},
        {"empty cells, empty lines inside and at the end, trailing separators",
         "Date,A,B,\n2024-01-02,,1,\n\n2024-01-04,2,,\n\n\n",
         {"Date", "A", "B"},
         {{D(Jan2), E, N(1)}, {E, E, E}, {D(Jan2 + 2), N(2), E}}},
        {"ISO dates with a time dropped",
         "Date,A\n2024-01-02 16:00,1\n2024-01-03T09:30:00Z,2\n2024-01-04T24,3\n",
         {"Date", "A"},
         {{D(Jan2), N(1)}, {D(Jan2 + 1), N(2)}, {T("2024-01-04T24"), N(3)}}},
        {"dates that are none",
         "Date,A\n2023-02-29,1\n31.04.2024,2\n1.1.24,3\n2024-1-2,4\n",
         {"Date", "A"},
         {{T("2023-02-29"), N(1)}, {T("31.04.2024"), N(2)}, {T("1.1.24"), N(3)}, {T("2024-1-2"), N(4)}}},
        {"texts stay as written", "Date,A\nn/a,  padded  \n", {"Date", "A"}, {{T("n/a"), T("  padded  ")}}},
        {"one column", "Date\n2024-01-02\n", {"Date"}, {{D(Jan2)}}},
        {"header only, no final line end", "Date,A,B", {"Date", "A", "B"}, {}},
        {"nothing at all", "", {}, {}},
        {"a missing header cell", "Date,,B\n2024-01-02,1,2\n", {"Date", "F2", "B"}, {{D(Jan2), N(1), N(2)}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectTable(ReadCsvTable(c.Text, "t", "t.csv"), c);
    }
}

// Plain decimals are read in the same pass as the fields; every other form goes the long way.
// Each field, alone, last on its line, before a separator and at the very end of the text, is
// the number the long way gives bit for bit, or else not a number.
TEST(CsvReader, PlainDecimalsReadInOnePassAreTheNumbersTheFieldsSay)
{
    const std::vector<std::string> fields = {"1.5",
                                             "-2",
                                             "0",
                                             "-0",
                                             "5.",
                                             ".5",
                                             "-.5",
                                             "007",
                                             "123456789012345",
                                             "1234567890123456",
                                             "0.000000000000001",
                                             "99.99999999999999",
                                             "0.1",
                                             "3.3333",
                                             "+1.5",
                                             " 1.5",
                                             "1.5 ",
                                             "1e3",
                                             "1.5.3",
                                             "--1",
                                             "-",
                                             ".",
                                             "1-2",
                                             "\"1.5\"",
                                             "2024-01-02",
                                             "12.5x",
                                             "4294967296.25",
                                             "1.2E-3",
                                             "9007199254740993"};
    for (const std::string& f : fields) {
        SCOPED_TRACE("field '" + f + "'");
        double expected = 0;
        const bool number = ParseCsvNumber(f.front() == '"' ? f.substr(1, f.size() - 2) : f, '.', expected);
        for (const std::string& text :
             {"A\n" + f + "\n", "A,B\n" + f + ",1\n", "A,B\n1," + f, "A;B\n" + f + ";1\r\n", "A\tB\n" + f + "\t1\r"}) {
            const TWorksheetTable table = ReadCsvTable(text, "t", "t.csv");
            const int32_t column = text.find("\n1,") != std::string::npos ? 1 : 0;
            ASSERT_EQ(table.RecordCount(), 1) << text;
            if (number) {
                ASSERT_EQ(table.Kind(1, column), TCellKind::Number) << text;
                const double read = table.Value(1, column);
                EXPECT_EQ(std::memcmp(&expected, &read, sizeof read), 0) << text;
            } else {
                EXPECT_NE(table.Kind(1, column), TCellKind::Number) << text;
            }
        }
    }
}

TEST(CsvReader, ChoosesTheSeparatorThatTheFirstLinesUseConsistently)
{
    const std::vector<std::pair<std::string, char>> cases = {
        {"a,b,c\n1,2,3\n", ','},         {"a;b\n1,5;2,5\n1,25;3\n", ';'},  // commas in the numbers only
        {"a\tb;c\n1\t2;3\n", '\t'},                                        // both consistent: the tab wins
        {"\"x;y\",b\n\"1;2\",3\n", ','},                                   // semicolons inside quotes do not count
        {"name\nvalue\n", ','},                                            // one column
        {"a,b\n1,2\n3,4\n5,6,7\n", ','},                                   // a ragged line does not change the choice
    };
    for (const auto& [text, separator] : cases)
        EXPECT_EQ(DetectCsvSeparator(text), separator) << text;
}

TEST(CsvReader, ReadsLibreOfficeExportsAndTheDownloadLayout)
{
    // LibreOffice with every text quoted, ISO dates; and with semicolons and German formats as
    // shown (1.251,13 is the shown 1251.125).
    const std::vector<std::vector<double>> a = {{1234.5, 1240, 1238.75, 1251.125, 1249},
                                                {1234.5, 1240, 1238.75, 1251.13, 1249}};
    const std::vector<double> b = {98.25, 97.5, 99, 98.75, 100.5};
    const std::vector<double> dates = {Jan2, Jan2 + 1, Jan2 + 2, Jan2 + 3, Jan2 + 6};
    int variant = 0;
    for (const char* file : {"lo_comma.csv", "lo_semicolon.csv"}) {
        SCOPED_TRACE(file);
        auto reader = OpenWorkbook(CsvDir + file);
        const std::string name = std::filesystem::path(file).stem().string();
        ASSERT_EQ(reader->WorksheetNames(), std::vector<std::string>{name});
        const TWorksheetTable table = reader->ReadWorksheet(name);
        EXPECT_EQ(table.ColumnNames, (std::vector<std::string>{"Date", "Index, wide", "Fund \"B\""}));
        ASSERT_EQ(table.RecordCount(), 5);
        for (int32_t i = 1; i <= 5; ++i) {
            EXPECT_EQ(table.Kind(i, 0), TCellKind::Date);
            EXPECT_EQ(table.Value(i, 0), dates[i - 1]);
            EXPECT_EQ(table.Value(i, 1), a[variant][i - 1]);
            EXPECT_EQ(table.Value(i, 2), b[i - 1]);
        }
        ++variant;
    }

    const TWorksheetTable download = OpenWorkbook(CsvDir + "download.csv")->ReadWorksheet("download");
    EXPECT_EQ(download.ColumnNames,
              (std::vector<std::string>{"Date", "Open", "High", "Low", "Close", "Adj Close", "Volume"}));
    ASSERT_EQ(download.RecordCount(), 8);
    EXPECT_EQ(download.Value(1, 0), 45089);  // 2023-06-12
    EXPECT_EQ(download.Value(8, 5), 156.065);
    EXPECT_EQ(download.Value(8, 6), 1086415);
}

TEST(CsvReader, TheSignatureDecidesAndTheNameMakesATextATable)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Message;  // nullptr: a table
    };
    const std::string workbook = [] {
        std::ifstream in(PELMORA_FIXTURES "/import/one_sheet.xlsx", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::vector<TCase> cases = {
        {"prices.TXT", "Date\tA\n2024-01-02\t1\n", nullptr},
        {"prices.dat", "Date,A\n2024-01-02,1\n", "is not an Excel workbook"},
        {"prices.xlsx", "Date,A\n2024-01-02,1\n", "is not an Excel workbook"},
        // A workbook under a text name is read as the workbook it is, and so is its damage.
        {"renamed.csv", workbook, nullptr},
        {"damaged.csv", workbook.substr(0, workbook.size() / 2), "The workbook is damaged"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = WriteTemp(c.Name, c.Bytes);
        try {
            auto reader = OpenWorkbook(path);
            const TWorksheetTable table = reader->ReadWorksheet(reader->WorksheetNames().at(0));
            EXPECT_EQ(c.Message, nullptr);
            EXPECT_GE(table.RecordCount(), 1);
        } catch (const EWorkbookError& e) {
            ASSERT_NE(c.Message, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(OpenWorkbook(WriteTemp("my prices.v2.csv", "a,b\n"))->WorksheetNames(),
              std::vector<std::string>{"my prices.v2"});
}

// A cell that is no number is quoted in the message whole: a NUL byte in it shows as \0 instead
// of ending the message, a control character as \xHH.
TEST(CsvReader, ACellWithANulByteIsQuotedWholeInTheMessage)
{
    static const char bytes[] = "Date,A\n2024-01-02,1\0002\n2024-01-03,\x01x\n";
    const std::string path = WriteTemp("nul.csv", std::string(bytes, sizeof bytes - 1));
    const TWorksheetTable table = OpenWorkbook(path)->ReadWorksheet("nul");
    ASSERT_EQ(table.RecordCount(), 2);
    const std::pair<int32_t, std::string> cases[] = {
        {1, "'1\\02' is not a valid floating point value"},
        {2, "'\\x01x' is not a valid floating point value"},
    };
    for (const auto& [record, message] : cases) {
        try {
            CellAsFloat(table, record, 1, TFormatSettings::English());
            ADD_FAILURE() << "record " << record << " was read as a number";
        } catch (const ECellConversionError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(CsvReader, RefusesWhatIsNoTextTableWithAClearMessage)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Date,A\n2024-01-02,1\n2024-01-03,caf\xE9\n", "line 3 is not valid UTF-8 text"},
        {"Date,A\r\n\"multi\r\nline\",1\r\n\xC0\xAF,2\r\n", "line 4 is not valid UTF-8 text"},  // an overlong form
        {"Date,A\r\r\xED\xA0\x80\n", "line 3 is not valid UTF-8 text"},                         // a surrogate
        {"Date,A\n2024-01-02,\xF0\x9F\x98", "line 2 is not valid UTF-8 text"},  // cut inside a character
        {std::string("\xFF\xFE"
                     "D\0a\0",
                     6),
         "it is written in UTF-16"},
        {"Date,A\n2024-01-02,1\n2024-01-03,\"open\n2024-01-04,3\n",
         "the quoted field that begins on line 3 has no closing quote"},
        {"Date,A\n2024-01-02," + std::string(16384, ',') + "1\n", "it has cells beyond column 16384"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        try {
            ReadCsvTable(text, "t", "bad.csv");
            ADD_FAILURE() << "read";
        } catch (const EWorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            // The table's limits name the table, everything else the file.
            EXPECT_NE(
                std::string(e.what()).find(message.find("beyond") != std::string::npos ? "'t'" : "The file bad.csv"),
                std::string::npos)
                << e.what();
            if (std::getenv("PELMORA_SHOW_MESSAGES"))
                std::printf("%s\n", e.what());
        }
    }
    // Valid UTF-8 of every length reads.
    const TWorksheetTable table = ReadCsvTable("N\xC3\xA4me,\xE2\x82\xAC,\xF0\x9F\x98\x80\n", "t", "t.csv");
    EXPECT_EQ(table.ColumnNames, (std::vector<std::string>{"N\xC3\xA4me", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}));
}

}  // namespace
}  // namespace pelmora
