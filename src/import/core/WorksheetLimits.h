#pragma once
// What one worksheet may hold at the most, the same for every reader: a file beyond these
// limits is refused with a message instead of taking the computer's memory.
#include <cstddef>
#include <cstdint>

namespace pelmora {

// The grid of a spreadsheet: no cell lies beyond it.
constexpr int64_t kMaxWorksheetRows = 1048576;
constexpr int64_t kMaxWorksheetColumns = 16384;

// The largest table a reader builds, in cells (records x columns and cells read alike).
constexpr int64_t kMaxWorksheetCells = int64_t(1) << 24;

// The most text the cells of one worksheet may hold together. Each cell of a table keeps a copy
// of its text, so a text that many cells share (a shared string, a repeated cell) counts once
// for each of them: a small file cannot make the table take more than this.
constexpr uint64_t kMaxWorksheetTextBytes = uint64_t(256) << 20;

// The longest text one cell may hold here; spreadsheet programs stop at 32,767 characters.
constexpr std::size_t kMaxCellText = std::size_t(1) << 20;

}  // namespace pelmora
