/*
 * Turns one worksheet part into a TWorksheetTable. TSheetScan pulls tokens from TXmlPullScanner
 * and tracks where it is with a few flags in Run. Whenever it stands between cells of a row, it
 * first tries the fast path, which reads common-form cells straight from the scanner's lookahead.
 * Both paths go through StartCell, which sets position, type and style and clears the value
 * fields. Then the value fields are filled, and EndCell converts the cell by its type and style
 * into TTableCells. Build is called after Run.
 */
#include "import/core/xlsx/XlsxSheetReader.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "import/core/TableCells.h"
#include "import/core/TextDates.h"
#include "import/core/xlsx/XlsxPlainCells.h"
#include "import/core/xml/XmlNumbers.h"
#include "import/core/xml/XmlPullScanner.h"
#include "import/core/xml/XmlText.h"
#include "model/Blanks.h"
#include "model/CalendarDays.h"

namespace pelmora {

namespace {

constexpr int64_t kMaxRows = kMaxWorksheetRows;
constexpr int64_t kMaxColumns = kMaxWorksheetColumns;

// The cell types of the t attribute.
enum class TXlsxCellType : uint8_t {
    Number,        // "n": a number, or a date by the cell's format
    SharedString,  // "s": an index into the shared strings
    FormulaText,   // "str": the text a formula gives
    InlineText,    // "inlineStr": the text of the cell's <is> element
    Boolean,       // "b": 0 or 1, or "true" or "false"
    Error,         // "e": an error's text, such as "#N/A"
    IsoDate,       // "d": a date as ISO 8601 text
};

// Run must finish before Build is called; the scanner and the cell store live exactly as long as
// the scan.
class TSheetScan {
public:
    TSheetScan(TByteSource& source, const TXlsxSheetContext& context)
        : FXml(source, context.PartName), FContext(context), FCells(context.SheetName, context.Budget),
          FRows(context.Progress, TProgressStage::ReadingRows)
    {
        FCells.SetSharedTexts(context.SharedStrings);
    }

    void Run();
    TWorksheetTable Build() { return FCells.Build(); }

private:
    void StartRow();
    void StartCell();
    void StartCell(std::string_view r, std::string_view type, std::string_view style);
    void ReadPlainCells();
    void EndCell();
    [[noreturn]] void Damaged(const std::string& what) const;
    std::string CellName() const { return ColumnLetters(int32_t(FColumn)) + std::to_string(FCellRow); }

    TXmlPullScanner FXml;
    const TXlsxSheetContext& FContext;
    TTableCells FCells;  // rows 0-based: the part's row r is row r - 1 here
    TProgressTicker FRows;

    // FRow goes up by one for each <row> without r, or is set from r. FCellRow may differ when a
    // cell's reference names another row.
    int64_t FRow = 0;      // the current <row>
    int64_t FCellRow = 0;  // the row of the current cell
    // FColumn is -1 at each row start, so the first cell without a reference lands in column 0.
    int64_t FColumn = -1;  // the column of the current cell, 0-based

    // The fields below describe the cell being read; StartCell resets them and EndCell consumes
    // them.
    TXlsxCellType FType = TXlsxCellType::Number;
    int64_t FStyle = 0;
    bool FHasValue = false;
    bool FHasFormula = false;
    bool FHasInline = false;
    std::string FValue;
    std::string FInline;
};

void TSheetScan::Damaged(const std::string& what) const
{
    throw EWorkbookError("The workbook is damaged: worksheet '" + FContext.SheetName + "' " + what + ".");
}

void TSheetScan::Run()
{
    enum class TCapture { None, Value, InlineText };
    TCapture capture = TCapture::None;
    bool inSheetData = false;
    bool inRow = false;
    bool inCell = false;
    bool inInline = false;
    int phoneticDepth = 0;
    for (;;) {
        // The fast path runs only between cells of a row; inside a cell, or outside the rows,
        // every token goes through the scanner.
        if (inRow && !inCell)
            ReadPlainCells();
        switch (FXml.Next()) {
        case TXmlPullScanner::TToken::StartElement: {
            const std::string_view name = FXml.LocalName();
            if (!inSheetData) {
                // Everything before <sheetData>, such as the sheet's own properties, is skipped.
                inSheetData = name == "sheetData";
            } else if (inCell) {
                if (name == "v") {
                    FHasValue = true;
                    FValue.clear();
                    // Nearly every value is a plain number right before its end tag.
                    if (FXml.IsEmptyElement() || !FXml.TryReadPlainTextElement(FValue))
                        capture = TCapture::Value;
                    else if (FValue.size() > kMaxCellText)
                        Damaged("has a cell text longer than " + std::to_string(kMaxCellText) + " bytes");
                } else if (name == "f") {
                    FHasFormula = true;
                } else if (name == "is") {
                    inInline = true;
                    FHasInline = true;
                } else if (inInline && name == "rPh") {
                    ++phoneticDepth;  // a reading aid, not part of the text
                } else if (inInline && name == "t" && phoneticDepth == 0) {
                    capture = TCapture::InlineText;
                }
            } else if (name == "row") {
                StartRow();
                inRow = true;
            } else if (name == "c") {
                StartCell();
                inCell = true;
            }
            break;
        }
        case TXmlPullScanner::TToken::EndElement: {
            // End tags before sheetData are ignored, which also keeps a stray end tag named c or
            // row from acting.
            if (!inSheetData)
                break;
            const std::string_view name = FXml.LocalName();
            if (inCell) {
                if (name == "c") {
                    EndCell();
                    inCell = inInline = false;
                    phoneticDepth = 0;
                    capture = TCapture::None;
                } else if (name == "v" || name == "t") {
                    capture = TCapture::None;
                } else if (name == "rPh") {
                    --phoneticDepth;
                } else if (name == "is") {
                    inInline = false;
                }
            } else if (name == "row") {
                inRow = false;
            } else if (name == "sheetData") {
                // Returning here means that anything after the cells, such as merged ranges, is
                // never read.
                return;  // nothing after the cells matters here
            }
            break;
        }
        case TXmlPullScanner::TToken::Text:
            if (capture == TCapture::Value)
                FValue.append(FXml.Text());
            else if (capture == TCapture::InlineText)
                FInline.append(FXml.Text());
            // The check runs after every text token, so a text split into many tokens cannot grow
            // past the limit.
            if (FValue.size() > kMaxCellText || FInline.size() > kMaxCellText)
                Damaged("has a cell text longer than " + std::to_string(kMaxCellText) + " bytes");
            break;
        case TXmlPullScanner::TToken::End:
            return;
        }
    }
}

void TSheetScan::StartRow()
{
    const std::string_view r = FXml.Attribute("r");
    // A row without r follows the one before it; one with r may jump ahead, for example from row 3
    // to row 10.
    if (r.empty()) {
        ++FRow;
    } else if (!ParseXmlUnsigned(r, kMaxRows, FRow) || FRow < 1) {
        Damaged("has a row with the invalid number '" + std::string(r) + "'");
    }
    if (FRow > kMaxRows)
        Damaged("has more than " + std::to_string(kMaxRows) + " rows");
    FCellRow = FRow;
    FColumn = -1;
}

void TSheetScan::StartCell()
{
    // A cell without t is a number, as the format's default.
    std::string_view r, type = "n", style;
    for (const TXmlPullScanner::TAttribute& attribute : FXml.Attributes()) {
        // Only unprefixed one-letter attributes count, so an attribute such as x:r is not taken as
        // the reference.
        if (attribute.Name.size() != 1)
            continue;
        switch (attribute.Name[0]) {
        case 'r':
            r = attribute.Value;
            break;
        case 't':
            type = attribute.Value;
            break;
        case 's':
            style = attribute.Value;
            break;
        default:
            break;
        }
    }
    StartCell(r, type, style);
}

// Reads as many cells as the buffer holds in the common form (see XlsxPlainCells.h).
void TSheetScan::ReadPlainCells()
{
    TPlainCell cell;
    // A cell cut off at the end of the lookahead bytes fails to match; it is then read through the
    // normal token path.
    while (ReadPlainCell(FXml.Lookahead(), cell)) {
        if (cell.Value.size() > kMaxCellText)
            Damaged("has a cell text longer than " + std::to_string(kMaxCellText) + " bytes");
        StartCell(cell.Reference, cell.Type, cell.Style);
        if (cell.HasValue) {
            FHasValue = true;
            FValue.assign(cell.Value);
        }
        EndCell();
        // The views in `cell` point into the lookahead bytes, so the bytes are consumed only after
        // EndCell has used them.
        FXml.Consume(cell.Length);
    }
}

void TSheetScan::StartCell(std::string_view r, std::string_view type, std::string_view style)
{
    if (r.empty()) {
        // Without a reference the cell follows the one before it.
        ++FColumn;
        if (FCellRow < 1)
            Damaged("has a cell outside a row");
        if (FColumn >= kMaxColumns)
            Damaged("has a row with more than " + std::to_string(kMaxColumns) + " cells");
    } else {
        std::size_t i = 0;
        int64_t column = 0;
        // Up to four letters make the column, counting A=1 to Z=26 in base 26; r[i] & 0x1F gives
        // the same number for upper and lower case. For example, "AB12" gives 1*26+2 = 28, so
        // FColumn is 27, and the row is 12.
        while (i < r.size() && i < 4 && ((r[i] >= 'A' && r[i] <= 'Z') || (r[i] >= 'a' && r[i] <= 'z'))) {
            column = column * 26 + (r[i] & 0x1F);
            ++i;
        }
        int64_t row = 0;
        // A fifth letter makes the row text invalid, and the 1-based column must not exceed
        // kMaxColumns.
        if (i == 0 || column > kMaxColumns || !ParseXmlUnsigned(r.substr(i), kMaxRows, row) || row < 1)
            Damaged("has a cell with the invalid reference '" + std::string(r) + "'");
        FColumn = column - 1;
        FCellRow = row;
    }
    static constexpr std::pair<std::string_view, TXlsxCellType> kTypes[] = {
        {"n", TXlsxCellType::Number},        {"s", TXlsxCellType::SharedString},
        {"str", TXlsxCellType::FormulaText}, {"inlineStr", TXlsxCellType::InlineText},
        {"b", TXlsxCellType::Boolean},       {"e", TXlsxCellType::Error},
        {"d", TXlsxCellType::IsoDate},
    };
    const auto known =
        std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto& t) { return t.first == type; });
    if (known != std::end(kTypes))
        FType = known->second;
    else
        Damaged("has the cell " + CellName() + " of the unknown type '" + std::string(type) + "'");
    // A missing or unreadable style falls back to style 0 without an error.
    if (style.empty() || !ParseXmlUnsigned(style, INT32_MAX, FStyle))
        FStyle = 0;
    // The clearing also matters after EndCell has moved FValue or FInline away, since it leaves
    // the moved-from strings in a known empty state.
    FHasValue = FHasFormula = FHasInline = false;
    FValue.clear();
    FInline.clear();
}

void TSheetScan::EndCell()
{
    // Progress follows the row of each cell.
    FRows.Step(FCellRow);
    // TTableCells counts rows from 0, so row 1 of the part is row 0 here.
    const int64_t row = FCellRow - 1;
    const bool textType = FType == TXlsxCellType::FormulaText || FType == TXlsxCellType::InlineText;
    // An <is> element wins over any <v> in the same cell.
    if (FHasInline) {
        DecodeXmlCharEscapes(FInline);
        FCells.AddText(row, FColumn, std::move(FInline), TCellKind::Text);
    } else if (FHasValue && (textType || !Trim(FValue).empty())) {
        switch (FType) {
        case TXlsxCellType::SharedString: {
            int64_t index = 0;
            if (!ParseXmlUnsigned(FValue, INT32_MAX, index))
                Damaged("has the cell " + CellName() + " with the invalid shared string index '" + FValue + "'");
            if (!FContext.SharedStrings)
                Damaged("has the cell " + CellName() +
                        " that refers to a shared string, but the workbook has no "
                        "shared strings");
            // The index is checked against the list here, so AddSharedText only ever gets an index
            // that exists.
            if (uint64_t(index) >= FContext.SharedStrings->size())
                Damaged("has the cell " + CellName() + " that refers to the shared string " + std::to_string(index) +
                        ", but the workbook has only " + std::to_string(FContext.SharedStrings->size()));
            FCells.AddSharedText(row, FColumn, uint32_t(index), TCellKind::Text);
            break;
        }
        case TXlsxCellType::FormulaText:
        case TXlsxCellType::InlineText:
            DecodeXmlCharEscapes(FValue);
            FCells.AddText(row, FColumn, std::move(FValue), TCellKind::Text);
            break;
        case TXlsxCellType::Error:
            // Error texts are kept as written, trimmed, for example "#N/A".
            FCells.AddText(row, FColumn, std::string(Trim(FValue)), TCellKind::Error);
            break;
        case TXlsxCellType::Boolean: {
            const std::string_view v = Trim(FValue);
            double number = 0;
            // Any other number counts as true when it is not zero, so "2" gives 1.
            if (v == "true")
                number = 1;
            else if (v != "false" && !ParseXmlNumber(v, number))
                Damaged("has the cell " + CellName() + " with the invalid logical value '" + FValue + "'");
            FCells.AddValue(row, FColumn, number != 0 ? 1.0 : 0.0, TCellKind::Boolean);
            break;
        }
        case TXlsxCellType::IsoDate: {
            double day = 0;
            if (!ParseIsoDate(Trim(FValue), day))
                Damaged("has the cell " + CellName() + " with the invalid date '" + FValue + "'");
            // The 1900 date system counts a 29 February 1900 that never was: its days before
            // March 1900 are one lower than the day count.
            if (day >= 1 && day < 61)
                day -= 1;
            FCells.AddValue(row, FColumn, day, TCellKind::Date);
            break;
        }
        case TXlsxCellType::Number: {
            double value = 0;
            if (!ParseXmlNumber(FValue, value))
                Damaged("has the cell " + CellName() + " with the value '" + FValue + "', which is no number");
            TCellKind kind = TCellKind::Number;
            // The cell is a date only when its style index is inside the list and flagged there.
            // An index past the end, as with a missing styles part, leaves the cell a plain
            // number.
            if (FContext.DateStyles && uint64_t(FStyle) < FContext.DateStyles->size() &&
                (*FContext.DateStyles)[std::size_t(FStyle)]) {
                kind = TCellKind::Date;
                if (FContext.Date1904)
                    value += kDate1904Offset;
            }
            FCells.AddValue(row, FColumn, value, kind);
            break;
        }
        }
    } else if (FHasFormula) {
        // A formula with no usable stored result is recorded as such; only its cell's position is
        // kept.
        FCells.AddFormulaWithoutResult(row, FColumn);
    }
    // Otherwise the cell is empty, perhaps styled: it does not count.
}

}  // namespace

TWorksheetTable ReadXlsxSheet(TByteSource& source, const TXlsxSheetContext& context)
{
    TSheetScan scan(source, context);
    scan.Run();
    return scan.Build();
}

}  // namespace pelmora
