#pragma once
// One worksheet as the import reads it: the column names from the first row and one record
// per further row of the used area, each cell typed as the workbook stores it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "import/core/WorkbookError.h"
#include "model/NumberFormat.h"

namespace pelmora {

// A cell that cannot be read as a floating-point number.
class ECellConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TCellKind : uint8_t {
    Empty,
    Number,                // Value holds the number
    Date,                  // Value holds the day number in the 1900 date system
    Text,                  // Text holds the text
    Boolean,               // Value holds 0 or 1
    Error,                 // Text holds the error's text, such as "#N/A"
    FormulaWithoutResult,  // a formula whose result the file does not store
};

class TWorksheetTable {
public:
    // c column names; a numeric header is written as a spreadsheet shows it in General format,
    // an empty header cell as "F" and the 1-based column number.
    std::vector<std::string> ColumnNames;

    // What each cell of a table takes, its text aside.
    static constexpr uint64_t kCellBytes = 16;

    int32_t FieldCount() const { return int32_t(ColumnNames.size()); }
    int32_t RecordCount() const { return FRecordCount; }

    // Sizes the table to `records` x ColumnNames.size() empty cells.
    void Resize(int32_t records);
    // record is 1 ... RecordCount(), column 0 ... FieldCount() - 1.
    void SetNumber(int32_t record, int32_t column, double value, TCellKind kind = TCellKind::Number);
    void SetText(int32_t record, int32_t column, std::string text, TCellKind kind = TCellKind::Text);
    void SetKind(int32_t record, int32_t column, TCellKind kind);

    TCellKind Kind(int32_t record, int32_t column) const { return Cell(record, column).Kind; }
    double Value(int32_t record, int32_t column) const { return Cell(record, column).Value; }
    const std::string& Text(int32_t record, int32_t column) const;

private:
    struct TCell {
        double Value = 0.0;
        uint32_t TextIndex = 0;
        TCellKind Kind = TCellKind::Empty;
    };
    const TCell& Cell(int32_t record, int32_t column) const
    {
        return FCells[std::size_t(record - 1) * ColumnNames.size() + std::size_t(column)];
    }
    TCell& Cell(int32_t record, int32_t column)
    {
        return FCells[std::size_t(record - 1) * ColumnNames.size() + std::size_t(column)];
    }
    static_assert(sizeof(TCell) == kCellBytes);
    int32_t FRecordCount = 0;
    std::vector<TCell> FCells;
    std::vector<std::string> FTexts;
};

// "A", "B", ... "Z", "AA", ... for a 0-based column index.
std::string ColumnLetters(int32_t column);

// The name of a column whose first row gives none: "F" and the 1-based column number.
std::string EmptyHeaderName(int32_t column);
// The name a cell of the first row gives its column (0-based): a number or date as a
// spreadsheet shows it in General format, a logical value as TRUE or FALSE, a text or an error
// as it stands; EmptyHeaderName when that is empty (an empty cell, an empty text, a formula
// without a stored result).
std::string HeaderName(TCellKind kind, double value, std::string_view text, int32_t column);

// The cell as a floating-point number: a number or date gives its value, an empty cell 0, a
// text is parsed in the locale (blanks around it allowed); otherwise ECellConversionError with
// "'%s' is not a valid floating point value" (text, error cells), "Cannot access field '%s' as
// type Float" (logical cells) or the message for a formula without a stored result.
double CellAsFloat(const TWorksheetTable& table, int32_t record, int32_t column,
                   const TFormatSettings& fs = FormatSettings());
// The cell as a price: an empty cell is a missing price (NaN), which the returns and statistics
// leave out, not a price of 0; any other cell as CellAsFloat (a typed 0 stays 0). A cell is
// empty when the workbook holds nothing for it: no cell, a cell with only a format, or in a
// text table a field with nothing but blanks. A text cell, even an empty or blank text, is not.
double CellAsPrice(const TWorksheetTable& table, int32_t record, int32_t column,
                   const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
