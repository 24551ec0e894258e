#include "import/core/XlsxSheetReader.h"

#include "import/core/TextDates.h"
#include "import/core/XlsxParts.h"
#include "import/core/XlsxPlainCells.h"
#include "import/core/XmlNumbers.h"
#include "import/core/XmlPullScanner.h"
#include "import/core/XmlText.h"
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

enum class TTextSource : uint8_t { None, Local, Shared };

// One cell that holds something, as the part gives it; the table is laid out once the last
// row and column are known.
struct TRawCell {
    uint32_t Row;     // 1-based
    uint16_t Column;  // 0-based
    TCellKind Kind;
    TTextSource Source;
    double Value;  // the number, or the index of the text
};

class TSheetScan {
public:
    TSheetScan(TByteSource& source, const TXlsxSheetContext& context)
        : FXml(source, context.PartName), FContext(context), FRows(context.Progress, TProgressStage::ReadingRows)
    {}

    void Run();
    TWorksheetTable Build();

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
    std::vector<TRawCell> FCells;
    std::vector<std::string> FTexts;
    uint64_t FTextBytes = 0;  // what the table's copies of the texts will take
    TProgressTicker FRows;

    int64_t FRow = 0;      // the current <row>
    int64_t FCellRow = 0;  // the row of the current cell
    int64_t FColumn = -1;  // the column of the current cell, 0-based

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
        if (inRow && !inCell)
            ReadPlainCells();
        switch (FXml.Next()) {
        case TXmlPullScanner::TToken::StartElement: {
            const std::string_view name = FXml.LocalName();
            if (!inSheetData) {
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
                return;  // nothing after the cells matters here
            }
            break;
        }
        case TXmlPullScanner::TToken::Text:
            if (capture == TCapture::Value)
                FValue.append(FXml.Text());
            else if (capture == TCapture::InlineText)
                FInline.append(FXml.Text());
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
    std::string_view r, type = "n", style;
    for (const TXmlPullScanner::TAttribute& attribute : FXml.Attributes()) {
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
    while (ReadPlainCell(FXml.Lookahead(), cell)) {
        if (cell.Value.size() > kMaxCellText)
            Damaged("has a cell text longer than " + std::to_string(kMaxCellText) + " bytes");
        StartCell(cell.Reference, cell.Type, cell.Style);
        if (cell.HasValue) {
            FHasValue = true;
            FValue.assign(cell.Value);
        }
        EndCell();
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
        while (i < r.size() && i < 4 && ((r[i] >= 'A' && r[i] <= 'Z') || (r[i] >= 'a' && r[i] <= 'z'))) {
            column = column * 26 + (r[i] & 0x1F);
            ++i;
        }
        int64_t row = 0;
        if (i == 0 || column > kMaxColumns || !ParseXmlUnsigned(r.substr(i), kMaxRows, row) || row < 1)
            Damaged("has a cell with the invalid reference '" + std::string(r) + "'");
        FColumn = column - 1;
        FCellRow = row;
    }
    if (type == "n")
        FType = TXlsxCellType::Number;
    else if (type == "s")
        FType = TXlsxCellType::SharedString;
    else if (type == "str")
        FType = TXlsxCellType::FormulaText;
    else if (type == "inlineStr")
        FType = TXlsxCellType::InlineText;
    else if (type == "b")
        FType = TXlsxCellType::Boolean;
    else if (type == "e")
        FType = TXlsxCellType::Error;
    else if (type == "d")
        FType = TXlsxCellType::IsoDate;
    else
        Damaged("has the cell " + CellName() + " of the unknown type '" + std::string(type) + "'");
    if (style.empty() || !ParseXmlUnsigned(style, INT32_MAX, FStyle))
        FStyle = 0;
    FHasValue = FHasFormula = FHasInline = false;
    FValue.clear();
    FInline.clear();
}

void TSheetScan::EndCell()
{
    TRawCell cell{uint32_t(FCellRow), uint16_t(FColumn), TCellKind::Empty, TTextSource::None, 0.0};
    FRows.Step(FCellRow);
    auto localText = [&](std::string text, TCellKind kind) {
        CountWorksheetText(FTextBytes, text.size(), FContext.SheetName);
        cell.Kind = kind;
        cell.Source = TTextSource::Local;
        cell.Value = double(FTexts.size());
        FTexts.push_back(std::move(text));
    };
    const bool textType = FType == TXlsxCellType::FormulaText || FType == TXlsxCellType::InlineText;
    if (FHasInline) {
        DecodeXmlCharEscapes(FInline);
        localText(FInline, TCellKind::Text);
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
            if (uint64_t(index) >= FContext.SharedStrings->size())
                Damaged("has the cell " + CellName() + " that refers to the shared string " + std::to_string(index) +
                        ", but the workbook has only " + std::to_string(FContext.SharedStrings->size()));
            // Each cell gets a copy of the shared string: a long one in many cells adds up.
            CountWorksheetText(FTextBytes, (*FContext.SharedStrings)[std::size_t(index)].size(), FContext.SheetName);
            cell.Kind = TCellKind::Text;
            cell.Source = TTextSource::Shared;
            cell.Value = double(index);
            break;
        }
        case TXlsxCellType::FormulaText:
        case TXlsxCellType::InlineText:
            DecodeXmlCharEscapes(FValue);
            localText(FValue, TCellKind::Text);
            break;
        case TXlsxCellType::Error:
            localText(std::string(Trim(FValue)), TCellKind::Error);
            break;
        case TXlsxCellType::Boolean: {
            const std::string_view v = Trim(FValue);
            double number = 0;
            if (v == "true")
                number = 1;
            else if (v != "false" && !ParseXmlNumber(v, number))
                Damaged("has the cell " + CellName() + " with the invalid logical value '" + FValue + "'");
            cell.Kind = TCellKind::Boolean;
            cell.Value = number != 0 ? 1.0 : 0.0;
            break;
        }
        case TXlsxCellType::IsoDate:
            if (!ParseIsoDate(Trim(FValue), cell.Value))
                Damaged("has the cell " + CellName() + " with the invalid date '" + FValue + "'");
            // The 1900 date system counts a 29 February 1900 that never was: its days before
            // March 1900 are one lower than the day count.
            if (cell.Value >= 1 && cell.Value < 61)
                cell.Value -= 1;
            cell.Kind = TCellKind::Date;
            break;
        case TXlsxCellType::Number:
            if (!ParseXmlNumber(FValue, cell.Value))
                Damaged("has the cell " + CellName() + " with the value '" + FValue + "', which is no number");
            cell.Kind = TCellKind::Number;
            if (FContext.DateStyles && uint64_t(FStyle) < FContext.DateStyles->size() &&
                (*FContext.DateStyles)[std::size_t(FStyle)]) {
                cell.Kind = TCellKind::Date;
                if (FContext.Date1904)
                    cell.Value += kDate1904Offset;
            }
        }
    } else if (FHasFormula) {
        cell.Kind = TCellKind::FormulaWithoutResult;
    } else {
        return;  // empty, perhaps styled: it does not count
    }
    if (int64_t(FCells.size()) >= kMaxWorksheetCells)
        throw EWorkbookError("The worksheet '" + FContext.SheetName + "' is too large to import: it holds more than " +
                             std::to_string(kMaxWorksheetCells) + " cells.");
    FCells.push_back(cell);
}

TWorksheetTable TSheetScan::Build()
{
    int64_t lastRow = 0;
    int64_t lastColumn = -1;
    for (const TRawCell& cell : FCells) {
        lastRow = std::max<int64_t>(lastRow, cell.Row);
        lastColumn = std::max<int64_t>(lastColumn, cell.Column);
    }
    const int64_t records = lastRow >= 2 ? lastRow - 1 : 0;
    const int64_t columns = lastColumn + 1;
    if (records * columns > kMaxWorksheetCells)
        throw EWorkbookError("The worksheet '" + FContext.SheetName + "' is too large to import: its cells span " +
                             std::to_string(lastRow) + " rows and " + std::to_string(columns) + " columns, more than " +
                             std::to_string(kMaxWorksheetCells) + " cells.");
    TWorksheetTable table;
    table.ColumnNames.resize(std::size_t(columns));
    for (int64_t column = 0; column < columns; ++column)
        table.ColumnNames[std::size_t(column)] = EmptyHeaderName(int32_t(column));
    auto takeText = [&](const TRawCell& cell) -> std::string {
        const std::size_t index = std::size_t(cell.Value);
        if (cell.Source == TTextSource::Shared)
            return (*FContext.SharedStrings)[index];
        return std::move(FTexts[index]);
    };
    for (const TRawCell& cell : FCells) {
        if (cell.Row != 1)
            continue;
        const bool text = cell.Kind == TCellKind::Text || cell.Kind == TCellKind::Error;
        table.ColumnNames[cell.Column] =
            HeaderName(cell.Kind, cell.Value, text ? takeText(cell) : std::string(), int32_t(cell.Column));
    }
    table.Resize(int32_t(records));
    for (const TRawCell& cell : FCells) {
        if (cell.Row < 2)
            continue;
        const int32_t record = int32_t(cell.Row - 1);
        if (cell.Source == TTextSource::None)
            table.SetNumber(record, cell.Column, cell.Value, cell.Kind);
        else
            table.SetText(record, cell.Column, takeText(cell), cell.Kind);
    }
    return table;
}

}  // namespace

TWorksheetTable ReadXlsxSheet(TByteSource& source, const TXlsxSheetContext& context)
{
    TSheetScan scan(source, context);
    scan.Run();
    return scan.Build();
}

}  // namespace pelmora
