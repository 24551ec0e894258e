#pragma once
// A report-style list as text: the header line with the column captions, then every row in its
// display order, each line ended by "\r\n". Tab-separated for the clipboard, or CSV for a file.
#include <optional>
#include <string>
#include <vector>

#include "model/DelimitedText.h"
#include "optimization/results/core/ListViewTable.h"

namespace pelmora {

// std::nullopt when a row has fewer sub-items than columns - 1: the copy then puts nothing on
// the clipboard. A list without columns gives an empty text.
std::optional<std::string> ListViewText(const std::vector<TListColumn>& columns, const std::vector<TListRow>& rows,
                                        TDelimitedTextFormat format);

// The list as a saved file holds it: the rows' DataItems where they have them.
std::optional<std::string> ListViewDataText(const std::vector<TListColumn>& columns, const std::vector<TListRow>& rows,
                                            TDelimitedTextFormat format);

inline std::optional<std::string> ListViewTabSeparatedText(const std::vector<TListColumn>& columns,
                                                           const std::vector<TListRow>& rows)
{
    return ListViewText(columns, rows, TDelimitedTextFormat::TabSeparated());
}

}  // namespace pelmora
