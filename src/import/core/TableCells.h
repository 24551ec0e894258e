#pragma once
// The one table builder of the readers: the cells of one worksheet as a reader meets them, laid
// out as a worksheet table once the last row and column that hold something are known. The
// builder names the columns from the first row and keeps to the limits of WorksheetLimits.h, so
// that every reader gives the same table and the same messages. Only cells with content are
// kept, so a sheet that repeats empty cells to the end of its grid costs nothing; a cell
// repeated over a block counts once per position against the limits.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/core/WorksheetLimits.h"
#include "import/core/WorksheetTable.h"

namespace pelmora {

class TMemoryBudget;

class TTableCells {
public:
    // `tableName` names the table in messages. The memory the cells, their texts and the table
    // take is counted in `budget` (when given), which refuses it with EImportMemoryError.
    explicit TTableCells(std::string tableName, TMemoryBudget* budget = nullptr);
    ~TTableCells();
    TTableCells(const TTableCells&) = delete;
    TTableCells& operator=(const TTableCells&) = delete;

    // A workbook's list of texts that cells refer to by index (shared strings); the builder
    // copies a text out of it only into the table. It must outlive Build.
    void SetSharedTexts(const std::vector<std::string>* texts) { FSharedTexts = texts; }

    // A number, date or logical value at 0-based `row` and `column`, repeated over `rows` x
    // `columns` positions. EWorkbookError when the block leaves the grid or the table would
    // hold more than kMaxWorksheetCells cells or kMaxWorksheetTextBytes of text.
    void AddValue(int64_t row, int64_t column, double value, TCellKind kind, int64_t rows = 1, int64_t columns = 1);
    // A text or error text, the same way.
    void AddText(int64_t row, int64_t column, std::string text, TCellKind kind, int64_t rows = 1, int64_t columns = 1);
    // The text `index` of the shared texts (checked by the reader), in one cell.
    void AddSharedText(int64_t row, int64_t column, uint32_t index, TCellKind kind);
    // A formula without a stored result, the same way.
    void AddFormulaWithoutResult(int64_t row, int64_t column, int64_t rows = 1, int64_t columns = 1);

    int64_t CellCount() const { return FCount; }

    // Row 0 gives the column names (HeaderName: a number as General format shows it, a logical
    // value as TRUE or FALSE, an empty header as EmptyHeaderName), rows 1 ... the last row that
    // holds something give the records; a later cell at the same position replaces an earlier
    // one. EWorkbookError when the area spans too many cells. Build takes the texts: call it once.
    TWorksheetTable Build();

private:
    enum class TSource : uint8_t {
        Value,       // Value holds the value
        Text,        // Value holds the index of a text of FTexts that this cell alone uses
        SharedText,  // the same for a text that a block of cells repeats
        Shared,      // Value holds the index of a text of FSharedTexts
    };
    struct TCell {
        uint32_t Row;
        uint16_t Column;
        TCellKind Kind;
        TSource Source;
        double Value;
    };
    void Add(int64_t row, int64_t column, int64_t rows, int64_t columns, const TCell& cell, uint64_t textBytes);
    void Push(const TCell& cell)
    {
        if ((FCount & (kBlock - 1)) == 0) {
            Take(kBlock * sizeof(TCell) + sizeof(FBlocks[0]));
            FBlocks.push_back(std::make_unique_for_overwrite<TCell[]>(kBlock));
        }
        FBlocks.back()[FCount & (kBlock - 1)] = cell;
        ++FCount;
    }
    const TCell& At(int64_t index) const { return FBlocks[std::size_t(index / kBlock)][index & (kBlock - 1)]; }
    const std::string& TextOf(const TCell& cell) const;
    [[noreturn]] void TooLarge(const std::string& what) const;
    void Take(uint64_t bytes);

    // The cells are kept in blocks, so that a growing table never copies what it holds; a block
    // is small enough for the heap to hand out memory it already has.
    static constexpr int64_t kBlock = 4096;

    std::string FTableName;
    TMemoryBudget* FBudget;
    uint64_t FTaken = 0;  // what the budget counts for this table
    std::vector<std::unique_ptr<TCell[]>> FBlocks;
    int64_t FCount = 0;
    std::vector<std::string> FTexts;
    const std::vector<std::string>* FSharedTexts = nullptr;
    uint64_t FTextBytes = 0;       // what the table's copies of the texts will take
    uint64_t FMovedTextBytes = 0;  // those of them that the table takes over
    int64_t FTextCells = 0;
    int64_t FLastRow = -1;
    int64_t FLastColumn = -1;
};

}  // namespace pelmora
