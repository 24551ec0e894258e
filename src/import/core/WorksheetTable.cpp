#include "import/core/WorksheetTable.h"

#include "import/core/CellFormats.h"
#include "model/ErrorText.h"
#include "model/RealMatrix.h"

namespace pelmora {

void TWorksheetTable::Resize(int32_t records)
{
    FRecordCount = records < 0 ? 0 : records;
    FCells.assign(std::size_t(FRecordCount) * ColumnNames.size(), TCell{});
    FTexts.clear();
    FTexts.emplace_back();  // index 0: the empty text
}

void TWorksheetTable::SetNumber(int32_t record, int32_t column, double value, TCellKind kind)
{
    TCell& cell = Cell(record, column);
    cell.Value = value;
    cell.TextIndex = 0;
    cell.Kind = kind;
}

void TWorksheetTable::SetText(int32_t record, int32_t column, std::string text, TCellKind kind)
{
    TCell& cell = Cell(record, column);
    cell.TextIndex = uint32_t(FTexts.size());
    FTexts.push_back(std::move(text));
    cell.Value = 0.0;
    cell.Kind = kind;
}

void TWorksheetTable::SetKind(int32_t record, int32_t column, TCellKind kind) { Cell(record, column).Kind = kind; }

const std::string& TWorksheetTable::Text(int32_t record, int32_t column) const
{
    return FTexts[Cell(record, column).TextIndex];
}

std::string ColumnLetters(int32_t column)
{
    std::string letters;
    int64_t n = int64_t(column) + 1;
    while (n > 0) {
        const int64_t rem = (n - 1) % 26;
        letters.insert(letters.begin(), char('A' + rem));
        n = (n - 1) / 26;
    }
    return letters;
}

std::string EmptyHeaderName(int32_t column)
{
    std::string name = "F";
    name += std::to_string(int64_t(column) + 1);
    return name;
}

std::string HeaderName(TCellKind kind, double value, std::string_view text, int32_t column)
{
    switch (kind) {
    case TCellKind::Number:
    case TCellKind::Date:
        return GeneralNumberText(value);
    case TCellKind::Boolean:
        return value != 0.0 ? "TRUE" : "FALSE";
    case TCellKind::Text:
    case TCellKind::Error:
        if (!text.empty())
            return std::string(text);
        break;
    default:
        break;
    }
    return EmptyHeaderName(column);
}

double CellAsFloat(const TWorksheetTable& table, int32_t record, int32_t column, const TFormatSettings& fs)
{
    switch (table.Kind(record, column)) {
    case TCellKind::Empty:
        return 0.0;
    case TCellKind::Number:
    case TCellKind::Date:
        return table.Value(record, column);
    case TCellKind::Text: {
        double value = 0.0;
        if (TryParseFloat(table.Text(record, column), value, fs))
            return value;
        throw ECellConversionError("'" + EscapedForMessage(table.Text(record, column)) +
                                   "' is not a valid floating point value");
    }
    case TCellKind::Error:
        throw ECellConversionError("'" + EscapedForMessage(table.Text(record, column)) +
                                   "' is not a valid floating point value");
    case TCellKind::Boolean:
        throw ECellConversionError("Cannot access field '" + table.ColumnNames[std::size_t(column)] +
                                   "' as type Float");
    case TCellKind::FormulaWithoutResult:
        throw ECellConversionError("Cell " + ColumnLetters(column) + std::to_string(int64_t(record) + 1) +
                                   " holds a formula without a stored result. Open and save the "
                                   "workbook in a spreadsheet program first.");
    }
    return 0.0;
}

double CellAsPrice(const TWorksheetTable& table, int32_t record, int32_t column, const TFormatSettings& fs)
{
    if (table.Kind(record, column) == TCellKind::Empty)
        return MissingValue();
    return CellAsFloat(table, record, column, fs);
}

}  // namespace pelmora
