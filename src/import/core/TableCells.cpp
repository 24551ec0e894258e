/*
 * Collects a worksheet's cells in fixed-size blocks as a reader adds them, then lays them out as a
 * TWorksheetTable in Build. Every Add* call goes through Add, which checks the grid and size
 * limits, records what the cell's text will cost and widens the last row and column; a repeated
 * block is stored as one copy per position. Texts live in FTexts or the shared list, and a cell
 * refers to one by an index held in its double Value. Memory is charged to the optional budget as
 * it is taken, including the whole table before Build fills it, and the destructor gives all of it
 * back. Build comes last and once, since it moves single-cell texts out of FTexts.
 */
#include "import/core/TableCells.h"

#include <algorithm>

#include "import/core/ImportMemory.h"

namespace pelmora {

TTableCells::TTableCells(std::string tableName, TMemoryBudget* budget)
    : FTableName(std::move(tableName)), FBudget(budget)
{}

TTableCells::~TTableCells()
{
    if (FBudget)
        FBudget->Give(FTaken);
}

void TTableCells::Take(uint64_t bytes)
{
    if (!FBudget)
        return;
    FBudget->Take(bytes);
    // Added only after the budget accepted the bytes, so a refused Take leaves nothing extra for
    // the destructor to give back.
    FTaken += bytes;
}

void TTableCells::TooLarge(const std::string& what) const
{
    throw EWorkbookError("The worksheet '" + FTableName + "' is too large to import: " + what + ".");
}

const std::string& TTableCells::TextOf(const TCell& cell) const
{
    const std::size_t index = std::size_t(cell.Value);
    return cell.Source == TSource::Shared ? (*FSharedTexts)[index] : FTexts[index];
}

void TTableCells::Add(int64_t row, int64_t column, int64_t rows, int64_t columns, const TCell& cell, uint64_t textBytes)
{
    // A cell with no text bytes inside the grid and under the cell cap needs no overflow checks,
    // since row and column already fit their narrow fields.
    if (rows == 1 && columns == 1 && row < kMaxWorksheetRows && column < kMaxWorksheetColumns &&
        CellCount() < kMaxWorksheetCells && textBytes == 0) {
        // One number in the grid, as nearly every cell is.
        Push(TCell{uint32_t(row), uint16_t(column), cell.Kind, cell.Source, cell.Value});
        FLastRow = std::max(FLastRow, row);
        FLastColumn = std::max(FLastColumn, column);
        return;
    }
    // A non-positive block size adds nothing and raises no error.
    if (rows < 1 || columns < 1)
        return;
    // Each factor is checked before the product, so that no count can overflow.
    if (row + rows > kMaxWorksheetRows || rows > kMaxWorksheetRows)
        TooLarge("it has cells beyond row " + std::to_string(kMaxWorksheetRows));
    if (column + columns > kMaxWorksheetColumns || columns > kMaxWorksheetColumns)
        TooLarge("it has cells beyond column " + std::to_string(kMaxWorksheetColumns));
    // Subtracting from the cap instead of adding keeps the comparison from overflowing; CellCount
    // never exceeds the cap, so the right side is never negative.
    if (rows * columns > kMaxWorksheetCells - CellCount())
        TooLarge("it holds more than " + std::to_string(kMaxWorksheetCells) + " cells");
    // Each cell of the table keeps a copy of its text.
    FTextBytes += textBytes * uint64_t(rows * columns);
    if (FTextBytes > kMaxWorksheetTextBytes)
        TooLarge("its texts take more than " + std::to_string(kMaxWorksheetTextBytes >> 20) + " MiB");
    // Build charges one listed-text overhead per such cell.
    if (cell.Source != TSource::Value)
        FTextCells += rows * columns;
    // Only a single-cell text is moved into the table; AddText already charged its listed copy, so
    // Build subtracts these bytes.
    if (cell.Source == TSource::Text)
        FMovedTextBytes += textBytes;
    for (int64_t r = row; r < row + rows; ++r)
        for (int64_t c = column; c < column + columns; ++c) {
            TCell copy = cell;
            copy.Row = uint32_t(r);
            copy.Column = uint16_t(c);
            Push(copy);
        }
    // A block at row 5 spanning 3 rows ends at row 7.
    FLastRow = std::max(FLastRow, row + rows - 1);
    FLastColumn = std::max(FLastColumn, column + columns - 1);
}

void TTableCells::AddValue(int64_t row, int64_t column, double value, TCellKind kind, int64_t rows, int64_t columns)
{
    Add(row, column, rows, columns, TCell{0, 0, kind, TSource::Value, value}, 0);
}

void TTableCells::AddText(int64_t row, int64_t column, std::string text, TCellKind kind, int64_t rows, int64_t columns)
{
    const uint64_t bytes = text.size();
    // Charged before the push, so a refused charge leaves FTexts unchanged.
    Take(ListedTextBytes(text.size()));
    FTexts.push_back(std::move(text));
    // One cell can take its text over in Build; a block copies it into every cell.
    const TSource source = rows == 1 && columns == 1 ? TSource::Text : TSource::SharedText;
    try {
        Add(row, column, rows, columns, TCell{0, 0, kind, source, double(FTexts.size() - 1)}, bytes);
    } catch (...) {
        // The new text is last in FTexts, so popping it keeps every stored index pointing at a
        // cell's own text.
        FTexts.pop_back();
        throw;
    }
}

void TTableCells::AddSharedText(int64_t row, int64_t column, uint32_t index, TCellKind kind)
{
    // The text's size counts the copy the table will make.
    Add(row, column, 1, 1, TCell{0, 0, kind, TSource::Shared, double(index)}, (*FSharedTexts)[index].size());
}

void TTableCells::AddFormulaWithoutResult(int64_t row, int64_t column, int64_t rows, int64_t columns)
{
    Add(row, column, rows, columns, TCell{0, 0, TCellKind::FormulaWithoutResult, TSource::Value, 0.0}, 0);
}

TWorksheetTable TTableCells::Build()
{
    // Row 0 is the header, so cells up to row 5 give 5 records; with no cells FLastRow is -1 and
    // FLastColumn -1, giving 0 records and 0 columns.
    const int64_t records = std::max<int64_t>(FLastRow, 0);
    const int64_t columns = FLastColumn + 1;
    if (records * columns > kMaxWorksheetCells)
        TooLarge("its cells span " + std::to_string(FLastRow + 1) + " rows and " + std::to_string(columns) +
                 " columns, more than " + std::to_string(kMaxWorksheetCells) + " cells");
    // The table is counted before it exists: its cells, and a listed copy of each text but those
    // it takes over from here.
    Take(uint64_t(records * columns) * TWorksheetTable::kCellBytes + uint64_t(columns) * ListedTextBytes(0) +
         uint64_t(FTextCells) * ListedTextBytes(0) + FTextBytes - FMovedTextBytes);
    TWorksheetTable table;
    // Default names first, so a column with no row-0 cell still gets one.
    table.ColumnNames.resize(std::size_t(columns));
    for (std::size_t column = 0; column < table.ColumnNames.size(); ++column)
        table.ColumnNames[column] = EmptyHeaderName(int32_t(column));
    // Cells are visited in the order they were added, so a later header cell for a column
    // overwrites an earlier one.
    for (int64_t i = 0; i < FCount; ++i) {
        const TCell& cell = At(i);
        if (cell.Row != 0)
            continue;
        const std::string_view text = cell.Source == TSource::Value ? std::string_view() : TextOf(cell);
        table.ColumnNames[cell.Column] = HeaderName(cell.Kind, cell.Value, text, cell.Column);
    }
    // Sized before the record pass sets any cell.
    table.Resize(int32_t(records));
    for (int64_t i = 0; i < FCount; ++i) {
        const TCell& cell = At(i);
        if (cell.Row == 0)
            continue;
        switch (cell.Source) {
        case TSource::Value:
            table.SetNumber(int32_t(cell.Row), cell.Column, cell.Value, cell.Kind);
            break;
        case TSource::Text:
            // Its only cell: the table takes the text over.
            table.SetText(int32_t(cell.Row), cell.Column, std::move(FTexts[std::size_t(cell.Value)]), cell.Kind);
            break;
        case TSource::SharedText:
        case TSource::Shared:
            table.SetText(int32_t(cell.Row), cell.Column, TextOf(cell), cell.Kind);
            break;
        }
    }
    return table;
}

}  // namespace pelmora
