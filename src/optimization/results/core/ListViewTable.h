#pragma once
// A report-style list as texts: its columns and its rows (a caption and the sub-items of the
// further columns). The list-view helpers work on these, and the windows show them.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

enum class TListAlignment { Left, Right, Center };

// The sort kind of a column is its Tag: 0 or 1 text, 2 number, 3 date, any other no order.
enum TListSortKind : int32_t { lskText = 1, lskNumber = 2, lskDate = 3 };

struct TListColumn {
    std::string Caption;
    int32_t Width = 0;  // pixels
    TListAlignment Alignment = TListAlignment::Left;
    int32_t Tag = 0;  // sort kind
};

struct TListRow {
    std::string Caption;                // the first column
    std::vector<std::string> SubItems;  // the further columns, in order
    // The further columns as a saved file holds them, where they differ from what is shown
    // (numbers at full precision, weights as fractions); empty: the shown texts.
    std::vector<std::string> DataItems = {};
};

}  // namespace pelmora
