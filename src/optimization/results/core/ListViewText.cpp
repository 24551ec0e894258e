#include "optimization/results/core/ListViewText.h"

#include <cstddef>

namespace pelmora {

std::optional<std::string> ListViewText(const std::vector<TListColumn>& columns, const std::vector<TListRow>& rows,
                                        TDelimitedTextFormat format)
{
    if (columns.empty())
        return std::string();
    TDelimitedTextWriter text(format);
    for (const TListColumn& column : columns)
        text.Field(column.Caption);
    text.EndLine();
    const std::size_t cells = columns.size() - 1;
    for (const TListRow& row : rows) {
        if (row.SubItems.size() < cells)
            return std::nullopt;
        text.Field(row.Caption);
        for (std::size_t c = 0; c < cells; ++c)
            text.Field(row.SubItems[c]);
        text.EndLine();
    }
    return text.TakeText();
}

}  // namespace pelmora
