/*
 * Reads Excel 95 and 97-2003 workbooks. OpenXlsWorkbookFromMemory takes the workbook stream out of
 * the compound file, and TXlsWorkbook parses its globals at construction: sheet names and offsets,
 * the shared string table, the date system, and which cell formats show dates. ReadWorksheet later
 * jumps to a sheet's offset. ForEachCell turns that sheet's cell records into TXlsCell values, and
 * a callback hands them to TTableCells, with shared texts passed by index instead of copied.
 * Damaged or unsupported data throws EWorkbookError.
 */
#include "import/core/xls/XlsReader.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "import/core/CellFormats.h"
#include "import/core/FileBytes.h"
#include "import/core/ImportMemory.h"
#include "import/core/TableCells.h"
#include "import/core/xls/BiffRecords.h"
#include "import/core/xls/CfbFile.h"
#include "model/CalendarDays.h"

namespace pelmora {

namespace {

using namespace biff;

constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kBiff5 = 0x0500;
constexpr uint16_t kGlobalsSubstream = 0x0005;
constexpr uint16_t kColumnLimit = 256;  // columns A ... IV

const char* const kEncryptedMessage =
    "The workbook is encrypted (protected by a password) and cannot be read. Open it in a "
    "spreadsheet program, remove the password, save it and try again.";

// One cell as the worksheet stores it; Text points into the shared strings (then SharedIndex
// is its index there) or a local copy.
struct TXlsCell {
    TCellKind Kind = TCellKind::Empty;
    double Value = 0.0;
    // May view a shared string, a static error text or a caller's local string, so it must be used
    // before that string goes away.
    std::string_view Text;
    // -1 when Text is not from the shared table.
    int64_t SharedIndex = -1;
};

// Codes not listed fall back to #N/A.
std::string_view ErrorText(uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return "#N/A";
    }
}

// Every fixed-offset read of a record is preceded by this check on its length.
void RequireSize(const TRecord& r, std::size_t size)
{
    if (r.Size < size)
        ThrowDamagedWorkbook("a record at offset " + std::to_string(r.Offset) + " is too short");
}

// An 8-bit text of `length` bytes at `offset` in the record (older workbooks).
std::string ByteString(const TRecord& r, std::size_t offset, std::size_t length)
{
    // For example, offset 3 and length 20 need a record of at least 23 bytes.
    RequireSize(r, offset + length);
    return CodePageText(r.Data + offset, length);
}

// Owns the whole workbook stream. Globals are parsed once at construction, while cells are parsed
// on each ReadWorksheet call.
class TXlsWorkbook final : public TWorkbookReader {
public:
    explicit TXlsWorkbook(std::vector<uint8_t> stream) : FStream(std::move(stream)) { ReadGlobals(); }

    std::vector<std::string> WorksheetNames() override
    {
        std::vector<std::string> names;
        for (const TSheet& s : FSheets)
            names.push_back(s.Name);
        return names;
    }

    TWorksheetTable ReadWorksheet(const std::string& name) override;

private:
    struct TSheet {
        std::string Name;
        // Position of the sheet's BOF record in FStream.
        uint32_t Offset = 0;
    };

    void ReadGlobals();
    void ReadSharedStrings(const TRecord& first, TRecordCursor& cursor);
    // A value is a date when its XF's format shows dates, and 1904-based workbooks are shifted by
    // kDate1904Offset. An XF index beyond the table gives a plain number.
    TXlsCell NumberCell(uint16_t xf, double value) const
    {
        if (xf < FXfIsDate.size() && FXfIsDate[xf])
            return {TCellKind::Date, FDate1904 ? value + kDate1904Offset : value, {}};
        return {TCellKind::Number, value, {}};
    }
    std::string CellString(const TRecord& r, TRecordCursor& cursor, std::size_t offset) const;
    template <class F>
    void ForEachCell(const TSheet& sheet, F&& visit) const;

    std::vector<uint8_t> FStream;
    // Set for BIFF5 streams, whose texts are 8-bit and whose shared string table is not read.
    bool FBiff5 = false;
    bool FDate1904 = false;
    std::vector<std::string> FSharedStrings;
    // Memory estimate of the shared strings, charged to each worksheet's budget.
    uint64_t FSharedStringBytes = 0;
    // Indexed by XF record order.
    std::vector<bool> FXfIsDate;
    std::vector<TSheet> FSheets;
};

// Reads from the first BOF through the globals' EOF. Sheets are reached later through their
// BOUNDSHEET offsets, not by reading on.
void TXlsWorkbook::ReadGlobals()
{
    TRecordCursor cursor(FStream, 0);
    TRecord r;
    if (!cursor.Next(r) || r.Type != kBof || r.Size < 4)
        ThrowDamagedWorkbook("the workbook data does not begin with a beginning-of-file record");
    const uint16_t version = U16(r.Data);
    if (version == kBiff5)
        FBiff5 = true;
    else if (version != kBiff8)
        throw EWorkbookError(
            "This workbook is stored in a format older than Excel 95, which cannot be "
            "read. Save it as an Excel 97-2003 or Excel workbook and try again.");
    if (U16(r.Data + 2) != kGlobalsSubstream)
        ThrowDamagedWorkbook("the workbook data does not begin with the workbook globals");

    std::vector<uint16_t> xfFormats;
    std::unordered_map<uint16_t, bool> customFormatIsDate;
    bool ended = false;
    while (!ended && cursor.Next(r)) {
        switch (r.Type) {
        case kFilePass:
            throw EWorkbookError(kEncryptedMessage);
        case kDateMode:
            RequireSize(r, 2);
            FDate1904 = U16(r.Data) == 1;
            break;
        case kXf:
            RequireSize(r, 4);
            // XF records are numbered by order, so the n-th one read is XF n; only its format
            // index is kept.
            xfFormats.push_back(U16(r.Data + 2));
            break;
        // BIFF5 stores an 8-bit length at byte 2 and 8-bit text from byte 3. BIFF8 stores the text
        // as an XLUnicodeString after the 16-bit index, hence Skip(2).
        case kFormat: {
            RequireSize(r, 3);
            std::string code;
            if (FBiff5) {
                code = ByteString(r, 3, r.Data[2]);
            } else {
                TContinuedData data(r);
                data.Skip(2);
                code = data.UnicodeString16();
            }
            // Keyed by format index, so a custom code overrides the built-in decision for that
            // index below.
            customFormatIsDate[U16(r.Data)] = IsDateFormatCode(code);
            break;
        }
        case kBoundSheet: {
            // Bytes 0-3 give the sheet's BOF offset and byte 5 its type; the name starts at byte
            // 6.
            RequireSize(r, 7);
            TSheet sheet;
            sheet.Offset = U32(r.Data);
            const uint8_t type = r.Data[5];
            if (FBiff5) {
                sheet.Name = ByteString(r, 7, r.Data[6]);
            } else {
                TContinuedData data(r);
                data.Skip(6);
                sheet.Name = data.UnicodeString8();
            }
            // Hidden and very hidden worksheets count; chart sheets, macro sheets and
            // modules do not.
            if (type == 0)
                FSheets.push_back(std::move(sheet));
            break;
        }
        case kSst:
            // ReadSharedStrings also consumes the CONTINUE records, so the loop resumes after
            // them.
            if (!FBiff5)
                ReadSharedStrings(r, cursor);
            break;
        case kEof:
            ended = true;
            break;
        default:
            break;
        }
    }
    // Without the globals' EOF the sheet list may be partial, so the workbook is refused.
    if (!ended)
        ThrowDamagedWorkbook("the workbook data ends before the list of its sheets is complete");

    // For example, an XF with format 14 is decided by its FORMAT record if one declared index 14,
    // and otherwise by IsBuiltInDateFormat(14).
    FXfIsDate.resize(xfFormats.size());
    for (std::size_t i = 0; i < xfFormats.size(); ++i) {
        const auto custom = customFormatIsDate.find(xfFormats[i]);
        FXfIsDate[i] = custom != customFormatIsDate.end() ? custom->second : IsBuiltInDateFormat(xfFormats[i]);
    }
}

void TXlsWorkbook::ReadSharedStrings(const TRecord& first, TRecordCursor& cursor)
{
    TContinuedData data(first, cursor);
    // The first count is read only to move past it; the second gives the number of unique strings.
    data.U32();  // references to the strings in the workbook
    const uint32_t unique = data.U32();
    // The declared count only sizes a first reservation; the table grows with what is there.
    FSharedStrings.reserve(std::min<uint32_t>(unique, 65536));
    // Stops early when the data runs out, so a short table gives fewer strings, and a LABELSST
    // beyond them throws later.
    for (uint32_t i = 0; i < unique && !data.AtEnd(); ++i) {
        FSharedStrings.push_back(data.UnicodeString16());
        FSharedStringBytes += ListedTextBytes(FSharedStrings.back().size());
    }
}

// BIFF5 reads a 16-bit length and 8-bit text at `offset`. BIFF8 reads a 16-bit count and an option
// byte, then the characters through r's CONTINUE records, which moves `cursor` past them.
// Rich-text runs after the characters are left unread.
std::string TXlsWorkbook::CellString(const TRecord& r, TRecordCursor& cursor, std::size_t offset) const
{
    if (FBiff5) {
        RequireSize(r, offset + 2);
        return ByteString(r, offset + 2, U16(r.Data + offset));
    }
    TContinuedData data(r, cursor);
    data.Skip(offset);
    const uint16_t count = data.U16();
    const uint8_t options = data.U8();
    return data.Characters(count, (options & 1) != 0);
}

// Walks records from the sheet's BOF to its matching EOF and calls visit(row, col, cell) for each
// value-bearing cell in stream order.
template <class F>
void TXlsWorkbook::ForEachCell(const TSheet& sheet, F&& visit) const
{
    TRecordCursor cursor(FStream, sheet.Offset);
    TRecord r;
    if (sheet.Offset >= FStream.size() || !cursor.Next(r) || r.Type != kBof)
        ThrowDamagedWorkbook("the worksheet '" + sheet.Name + "' is not where the workbook says");

    // Refuses columns from 256 on before the callback sees them.
    auto emit = [&](uint16_t row, uint16_t col, const TXlsCell& cell) {
        if (col >= kColumnLimit)
            ThrowDamagedWorkbook("the worksheet '" + sheet.Name + "' has a cell beyond column IV");
        visit(row, col, cell);
    };

    // A formula whose result is a text keeps it in the STRING record that follows (shared
    // and array formula records may come in between).
    bool pendingText = false;
    uint16_t pendingRow = 0, pendingCol = 0;
    int depth = 1;  // embedded charts bring their own BOF ... EOF
    while (cursor.Next(r)) {
        if (pendingText) {
            if (r.Type == kString) {
                pendingText = false;
                const std::string text = CellString(r, cursor, 0);
                emit(pendingRow, pendingCol, {TCellKind::Text, 0.0, text});
                continue;
            }
            if (r.Type == kShrFmla || r.Type == kArray || r.Type == kTable)
                continue;
            // Any other record ends the wait: the cell goes out as a formula without a result, and
            // the record is then processed as usual.
            pendingText = false;
            emit(pendingRow, pendingCol, {TCellKind::FormulaWithoutResult, 0.0, {}});
        }
        if (r.Type == kBof) {
            ++depth;
            continue;
        }
        if (r.Type == kEof) {
            if (--depth == 0)
                return;
            continue;
        }
        // Records inside an embedded chart are skipped.
        if (depth > 1)
            continue;
        const uint8_t* p = r.Data;
        switch (r.Type) {
        case kNumber:
            RequireSize(r, 14);
            emit(U16(p), U16(p + 2), NumberCell(U16(p + 4), F64(p + 6)));
            break;
        case kRk:
            RequireSize(r, 10);
            emit(U16(p), U16(p + 2), NumberCell(U16(p + 4), RkValue(U32(p + 6))));
            break;
        case kMulRk: {
            RequireSize(r, 6);
            const uint16_t row = U16(p);
            const uint32_t first = U16(p + 2);
            // Items are 6 bytes each (XF and RK), and 6 bytes of the record lie outside them; for
            // example, Size 24 gives (24 - 6) / 6 = 3 cells.
            const std::size_t count = (r.Size - 6) / 6;
            for (std::size_t i = 0; i < count; ++i) {
                const uint8_t* item = p + 4 + 6 * i;
                // Clamped to 0xFFFF so that an overflowing column reaches emit's check instead of
                // wrapping.
                emit(row, uint16_t(std::min<uint32_t>(first + uint32_t(i), 0xFFFF)),
                     NumberCell(U16(item), RkValue(U32(item + 2))));
            }
            break;
        }
        case kLabelSst: {
            RequireSize(r, 10);
            // Bytes 0-5 hold the row, column and XF, and the string index follows at byte 6.
            const uint32_t index = U32(p + 6);
            if (index >= FSharedStrings.size())
                ThrowDamagedWorkbook("a cell refers to shared text " + std::to_string(index) +
                                     ", but the workbook holds " + std::to_string(FSharedStrings.size()));
            // SharedIndex lets the receiver store the index instead of copying the text.
            emit(U16(p), U16(p + 2), {TCellKind::Text, 0.0, FSharedStrings[index], int64_t(index)});
            break;
        }
        case kLabel:
        case kRString: {
            RequireSize(r, 8);
            // The text starts at byte 6, after the row, column and XF.
            const std::string text = CellString(r, cursor, 6);
            emit(U16(p), U16(p + 2), {TCellKind::Text, 0.0, text});
            break;
        }
        case kBoolErr:
            RequireSize(r, 8);
            // Byte 7 tells an error (code in byte 6) from a boolean (value in byte 6).
            if (p[7] != 0)
                emit(U16(p), U16(p + 2), {TCellKind::Error, 0.0, ErrorText(p[6])});
            else
                emit(U16(p), U16(p + 2), {TCellKind::Boolean, p[6] != 0 ? 1.0 : 0.0, {}});
            break;
        case kFormula: {
            RequireSize(r, 20);
            const uint16_t row = U16(p), col = U16(p + 2);
            // A result whose bytes 12-13 are not 0xFFFF is a double in bytes 6-13. Otherwise byte
            // 6 gives the kind, with any value in byte 8: 0 means text in a following STRING
            // record, 1 boolean, 2 error and 3 empty text.
            if (U16(p + 12) != 0xFFFF) {
                emit(row, col, NumberCell(U16(p + 4), F64(p + 6)));
                break;
            }
            switch (p[6]) {
            case 0:
                pendingText = true;
                pendingRow = row;
                pendingCol = col;
                break;
            case 1:
                emit(row, col, {TCellKind::Boolean, p[8] != 0 ? 1.0 : 0.0, {}});
                break;
            case 2:
                emit(row, col, {TCellKind::Error, 0.0, ErrorText(p[8])});
                break;
            case 3:
                emit(row, col, {TCellKind::Text, 0.0, {}});
                break;
            default:
                emit(row, col, {TCellKind::FormulaWithoutResult, 0.0, {}});
                break;
            }
            break;
        }
        default:
            break;  // blanks, row and column formats, drawings, ...
        }
    }
    // Reached only when the records run out before the depth returns to zero.
    ThrowDamagedWorkbook("the worksheet '" + sheet.Name + "' ends before its end-of-file record");
}

TWorksheetTable TXlsWorkbook::ReadWorksheet(const std::string& name)
{
    // Names are compared exactly, and the first match wins.
    const auto sheet = std::find_if(FSheets.begin(), FSheets.end(), [&](const TSheet& s) { return s.Name == name; });
    if (sheet == FSheets.end())
        throw EWorkbookError("The workbook has no worksheet named '" + name + "'.");

    // The workbook's stream and its shared texts stay in memory while the sheet is read.
    TMemoryBudget budget(MemoryLimit(), Subject(name));
    // The budget starts charged with the stream and the shared strings, which stay in memory
    // during the read.
    budget.Take(FStream.size() + FSharedStringBytes);
    TTableCells cells(sheet->Name, &budget);
    // Registered so that AddSharedText can take indices into FSharedStrings.
    cells.SetSharedTexts(&FSharedStrings);
    TProgressTicker rows(Progress(), TProgressStage::ReadingRows);
    ForEachCell(*sheet, [&](uint16_t row, uint16_t col, const TXlsCell& cell) {
        // Progress follows the row number of each cell in record order.
        rows.Step(row);
        switch (cell.Kind) {
        case TCellKind::Text:
        case TCellKind::Error:
            // Error cells take the text path because their value is the error text.
            if (cell.SharedIndex >= 0)
                cells.AddSharedText(row, col, uint32_t(cell.SharedIndex), cell.Kind);
            else
                cells.AddText(row, col, std::string(cell.Text), cell.Kind);
            break;
        default:
            if (cell.Kind == TCellKind::FormulaWithoutResult)
                cells.AddFormulaWithoutResult(row, col);
            else
                cells.AddValue(row, col, cell.Value, cell.Kind);
            break;
        }
    });
    return cells.Build();
}

}  // namespace

// Looks for a stream named Workbook, then Book. If neither exists, an EncryptedPackage stream
// gives the password message, and anything else gives the not-a-workbook message.
std::unique_ptr<TWorkbookReader> OpenXlsWorkbookFromMemory(const std::vector<uint8_t>& bytes)
{
    const TCfbFile container(bytes);
    std::optional<std::vector<uint8_t>> stream = container.ReadRootStream(u"Workbook");
    if (!stream)
        stream = container.ReadRootStream(u"Book");
    if (!stream) {
        if (container.ReadRootStream(u"EncryptedPackage"))
            throw EWorkbookError(kEncryptedMessage);
        throw EWorkbookError("The file holds no Excel workbook (it may be another kind of Office document).");
    }
    // The reader owns the copied stream; the container is not needed once the stream is copied
    // out.
    return std::make_unique<TXlsWorkbook>(std::move(*stream));
}

std::unique_ptr<TWorkbookReader> OpenXlsWorkbook(const std::string& path)
{
    return OpenXlsWorkbookFromMemory(ReadFileBytes(path));
}

}  // namespace pelmora
