// Damaged, encrypted and foreign files: each must end in EWorkbookError with a message that
// says what is wrong, never in a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "import/core/WorkbookReader.h"
#include "import/core/xls/XlsReader.h"
#include "support/TempPath.h"
#include "test_xls_builder.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

TBytes LoadFixture(const std::string& name)
{
    std::ifstream in(std::string(PELMORA_FIXTURES) + "/xls/" + name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian read with no bounds check, so the caller must keep at + 3 inside the buffer.
uint32_t Get32(const TBytes& b, std::size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
// Little-endian write over existing bytes; the buffer must already reach at + 3.
void Put32(TBytes& b, std::size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + std::size_t(k)] = uint8_t(v >> (8 * k));
}
void Put16(TBytes& b, std::size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Where things are in a compound file with 512-byte sectors whose directory fits in its
// first sector and whose allocation table's first sector covers the workbook stream's start.
struct TLayout {
    std::size_t FatOffset;      // of the first allocation table sector
    std::size_t WorkbookEntry;  // offset of the workbook's directory entry
    uint32_t WorkbookStart;     // its first sector
    std::size_t StreamOffset;   // file offset of its first sector
};

TLayout Locate(const TBytes& file)
{
    TLayout l{};
    // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512; 0x4C holds the
    // first allocation-table sector, so sector 0 gives offset 512.
    l.FatOffset = std::size_t(Get32(file, 0x4C) + 1) * 512;
    // 0x30 holds the directory's first sector, which is turned into a file offset in the same way.
    const std::size_t dir = std::size_t(Get32(file, 0x30) + 1) * 512;
    // Each directory entry is 128 bytes and its name is UTF-16, so only every second byte of
    // "Work" is compared; if no entry matches, WorkbookStart stays 0.
    for (std::size_t at = dir; at < dir + 512; at += 128)
        if (file[at] == 'W' && file[at + 2] == 'o' && file[at + 4] == 'r' && file[at + 6] == 'k') {
            l.WorkbookEntry = at;
            l.WorkbookStart = Get32(file, at + 0x74);
        }
    l.StreamOffset = std::size_t(l.WorkbookStart + 1) * 512;
    return l;
}

// The fixture with the record after the workbook's BOF turned into a FILEPASS record, as an
// encrypted workbook has it.
TBytes WithFilePass(const std::string& name)
{
    TBytes f = LoadFixture(name);
    const std::size_t bof = Locate(f).StreamOffset;
    // A record header is a 2-byte type and a 2-byte length, so bof + 4 + the BOF's length lands on
    // the next record's type, which is rewritten while its length and body stay as they were.
    Put16(f, bof + 4 + (f[bof + 2] | (f[bof + 3] << 8)), 0x002F);
    return f;
}

// Opens the bytes as the import does and reads every worksheet.
void ReadEverything(const TBytes& bytes)
{
    // The bytes go to a file because OpenWorkbook takes a path; the inner scope closes the stream
    // so that everything is written before the file is opened.
    const auto path = pelmora::test::TempPath("malformed.xls");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Deletes the file when the function exits, also when the reader throws, which every error
    // case expects it to do.
    struct TRemove {
        std::filesystem::path P;
        ~TRemove() { std::filesystem::remove(P); }
    } remove{path};
    auto reader = OpenWorkbook(path.string());
    // Every worksheet is read, because some damage only shows when a sheet's records are parsed.
    for (const std::string& name : reader->WorksheetNames())
        reader->ReadWorksheet(name);
}

// A small workbook of our own whose stream has no padding, so that its last record ends the
// stream: S!A1 = shared text 0, A2 = 1.
TBytes SmallStream(const TBytes& sheetCells, const TBytes& sst)
{
    TBytes globals;
    // Adding 4004 bytes puts the stream above 4096, so CompoundFile adds no padding and the
    // sheet's EOF is the stream's last four bytes, which the cut and overlong-length cases rely
    // on.
    Record(globals, 0x00EB, TBytes(4000, 0));  // filler: a drawing group no one reads
    TBytes stream = WorkbookStream({{"S", sheetCells}}, sst, globals);
    return stream;
}

TBytes OneStringSst(const std::string& text)
{
    TBytes sst;
    // Two 32-bit counts of one, then the single string.
    Record(sst, 0x00FC, TData().U32(1).U32(1).Str16(text));
    return sst;
}

TBytes GoodCells()
{
    // A1 holds shared string 0 and A2 the number 1; rows and columns count from zero.
    TBytes cells = LabelSstCell(0, 0, 0);
    Append(cells, NumberCell(1, 0, 1));
    return cells;
}

struct TCase {
    const char* Name;
    std::function<TBytes()> Make;
    const char* Message;  // a part of the error's text
};

}  // namespace

// The undamaged inputs must read without error, so in the cases below it is the change that causes
// the error.
TEST(XlsMalformed, GoodStartingPointsRead)
{
    ReadEverything(LoadFixture("xlwt_mixed.xls"));
    ReadEverything(LoadFixture("lo_formulas.xls"));
    ReadEverything(CompoundFile(SmallStream(GoodCells(), OneStringSst("Date"))));
}

TEST(XlsMalformed, EndsInAClearError)
{
    const std::vector<TCase> cases = {
        {"header cut short",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             // Leaves 100 bytes, less than the 512-byte header.
             f.resize(100);
             return f;
         },
         "header is incomplete"},
        {"file cut in half",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             f.resize(f.size() / 2);
             return f;
         },
         "damaged"},
        {"last sectors missing",
         [] {
             TBytes f = LoadFixture("lo_formulas.xls");
             // Removes 700 bytes, more than one 512-byte sector.
             f.resize(f.size() - 700);
             return f;
         },
         "damaged"},
        {"a text file renamed",
         [] {
             std::string t = "Date;Price\n2020-01-01;5\n";
             return TBytes(t.begin(), t.end());
         },
         "not an Excel workbook"},
        {"unknown sector size",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             // 0x1E is the sector-shift field that the builder fills in.
             Put16(f, 0x1E, 15);
             return f;
         },
         "unknown sector size"},
        {"allocation table larger than the file",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             // 0x2C is the count of allocation-table sectors.
             Put32(f, 0x2C, 0x7FFFFFFF);
             return f;
         },
         "allocation table"},
        {"allocation table sector outside the file",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             // The first header entry listing allocation-table sectors is pointed far beyond the
             // file.
             Put32(f, 0x4C, 0x00FFFFFF);
             return f;
         },
         "outside the file"},
        {"stream chain leaves the table",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             const TLayout l = Locate(f);
             // The workbook's first sector now points to a sector id far outside the allocation
             // table.
             Put32(f, l.FatOffset + 4 * l.WorkbookStart, 0x7FFFFF00);
             return f;
         },
         "is broken"},
        {"stream chain loops",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             const TLayout l = Locate(f);
             // Sector WorkbookStart + 2 now leads back to the first sector, so a chain that passes
             // through it returns to its start.
             Put32(f, l.FatOffset + 4 * (l.WorkbookStart + 2), l.WorkbookStart);
             return f;
         },
         "loops"},
        {"directory chain loops",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             const uint32_t dir = Get32(f, 0x30);
             // The directory sector's own entry points to itself.
             Put32(f, Locate(f).FatOffset + 4 * dir, dir);
             return f;
         },
         "directory"},
        {"stream larger than the file",
         [] {
             TBytes f = LoadFixture("xlwt_mixed.xls");
             // 0x78 is the low half of the entry's 64-bit size.
             Put32(f, Locate(f).WorkbookEntry + 0x78, 0x7FFFFFF0);
             return f;
         },
         "larger than the file"},
        {"encrypted (FILEPASS after BOF), xlwt", [] { return WithFilePass("xlwt_mixed.xls"); },
         "The workbook is encrypted"},
        {"encrypted (FILEPASS after BOF), LibreOffice", [] { return WithFilePass("lo_formulas.xls"); },
         "The workbook is encrypted"},
        {"encrypted package of a newer workbook", [] { return CompoundFile(TBytes(5000, 1), u"EncryptedPackage"); },
         "The workbook is encrypted"},
        {"another kind of Office document", [] { return CompoundFile(TBytes(5000, 1), u"WordDocument"); },
         "holds no Excel workbook"},
        {"a format before Excel 95",
         [] {
             TBytes s = SmallStream(GoodCells(), OneStringSst("Date"));
             // Offset 4 is the version field of the globals' BOF, after its 4-byte header; the
             // builder writes 0x0600 there.
             Put16(s, 4, 0x0400);
             return CompoundFile(s);
         },
         "older than Excel 95"},
        {"record length past the end",
         [] {
             TBytes s = SmallStream(GoodCells(), OneStringSst("Date"));
             // The stream ends with the sheet's EOF, so s.size() - 2 is its length field, which
             // now claims 256 bytes that are not there.
             Put16(s, s.size() - 2, 0x0100);  // the last EOF
             return CompoundFile(s);
         },
         "runs past the end"},
        {"globals without their end",
         [] {
             TBytes s = SmallStream(GoodCells(), OneStringSst("Date"));
             for (std::size_t at = 0; at + 8 < s.size(); ++at)
                 if (s[at] == 0x85 && s[at + 1] == 0x00) {
                     // The first sheet-list record's offset field gives the position of the
                     // sheet's BOF; cutting 4 bytes before it drops the globals' empty EOF that
                     // the builder puts directly in front.
                     s.resize(Get32(s, at + 4) - 4);  // up to the sheet, without the globals' EOF
                     break;
                 }
             return CompoundFile(s);
         },
         "ends before"},
        {"worksheet without its end",
         [] {
             TBytes s = SmallStream(GoodCells(), OneStringSst("Date"));
             // Removes the sheet's empty EOF, which is the last 4 bytes.
             s.resize(s.size() - 4);
             return CompoundFile(s);
         },
         "ends before its end-of-file"},
        {"worksheet offset beyond the stream",
         [] {
             TBytes s = SmallStream(GoodCells(), OneStringSst("Date"));
             for (std::size_t at = 0; at + 4 < s.size(); ++at)
                 if (s[at] == 0x85 && s[at + 1] == 0x00) {
                     // The sheet list's offset field now lies far beyond the stream.
                     Put32(s, at + 4, 0x7FFFFFFF);
                     break;
                 }
             return CompoundFile(s);
         },
         "not where the workbook says"},
        {"shared text index out of range",
         [] { return CompoundFile(SmallStream(LabelSstCell(0, 0, 7), OneStringSst("Date"))); }, "shared text 7"},
        {"shared text longer than its table",
         [] {
             TBytes sst;
             // Declares 0xFFFF characters with option byte 1, two bytes per character, but only 4
             // bytes follow.
             Record(sst, 0x00FC, TData().U32(1).U32(1).U16(0xFFFF).U8(1).Raw("abcd"));
             return CompoundFile(SmallStream(LabelSstCell(0, 0, 0), sst));
         },
         "ends early"},
        {"phonetic data beyond the table",
         [] {
             TBytes sst;
             // Option byte 4 adds a 32-bit size of extra data after the characters; here it claims
             // nearly 4 GB.
             Record(sst, 0x00FC, TData().U32(1).U32(1).U16(1).U8(4).U32(0xFFFFFFF0).Raw("a"));
             return CompoundFile(SmallStream(LabelSstCell(0, 0, 0), sst));
         },
         "ends early"},
        {"text cell longer than its record",
         [] {
             TBytes cells;
             // A text cell declaring 0xFFFF two-byte characters while only two bytes follow.
             Record(cells, 0x0204, TData().U16(0).U16(0).U16(0).U16(0xFFFF).U8(1).Raw("ab"));
             return CompoundFile(SmallStream(cells, {}));
         },
         "ends early"},
        {"cell record too short",
         [] {
             TBytes cells;
             // A number cell with only row, column and format, missing its 8-byte value.
             Record(cells, 0x0203, TData().U16(0).U16(0).U16(0));
             return CompoundFile(SmallStream(cells, {}));
         },
         "too short"},
        {"cell beyond column IV", [] { return CompoundFile(SmallStream(NumberCell(1, 300, 1), {})); },
         "beyond column IV"},
    };
    // Each case must throw EWorkbookError whose text contains Message; returning normally is a
    // failure, and any other exception escapes and fails the test.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes bytes = c.Make();
        try {
            ReadEverything(bytes);
            ADD_FAILURE() << "no error";
        } catch (const EWorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

TEST(XlsMalformed, DeclaredSizesAllocateNothing)
{
    // A shared-string table that claims four billion strings, rows at the format's limit and
    // a dimensions record of a billion rows: the table is as large as what the cells hold.
    TBytes sst;
    Record(sst, 0x00FC, TData().U32(0xFFFFFFFF).U32(0xFFFFFFFF).Str16("Date"));
    TBytes cells = LabelSstCell(0, 0, 0);
    // Declares a billion rows and columns up to 255, far beyond the cells that follow.
    Record(cells, 0x0200, TData().U32(0).U32(1000000000).U16(0).U16(255).U16(0));
    // The last cell sits in row 65535, the largest 16-bit row, and column B.
    Append(cells, NumberCell(65535, 1, 1));
    const TWorksheetTable t = OpenXlsWorkbookFromMemory(CompoundFile(SmallStream(cells, sst)))->ReadWorksheet("S");
    // The sizes follow the cells, not the declared counts: rows up to 65535 give 65535 records,
    // and columns A and B give 2 fields.
    EXPECT_EQ(t.RecordCount(), 65535);
    EXPECT_EQ(t.FieldCount(), 2);
}

TEST(XlsMalformed, RandomDamageNeverCrashes)
{
    // Bytes changed at random places: whatever the reader makes of it, it either reads or
    // raises EWorkbookError.
    std::mt19937 random(12345);
    for (const char* name : {"xlwt_mixed.xls", "lo_formulas.xls", "xlwt_date1904.xls"}) {
        const TBytes good = LoadFixture(name);
        for (int round = 0; round < 150; ++round) {
            TBytes bad = good;
            // Each round changes 1 to 8 bytes, 150 rounds for each of the three fixtures.
            const int changes = 1 + int(random() % 8);
            for (int k = 0; k < changes; ++k)
                bad[random() % bad.size()] = uint8_t(random());
            // Only EWorkbookError is caught; a crash or any other exception fails the test.
            try {
                auto reader = OpenXlsWorkbookFromMemory(bad);
                for (const std::string& sheet : reader->WorksheetNames())
                    reader->ReadWorksheet(sheet);
            } catch (const EWorkbookError&) {
            }
        }
    }
}
