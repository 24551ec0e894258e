#include "optimization/results/core/ListViewText.h"

#include <cstddef>

namespace pelmora {

namespace {

std::optional<std::string> TableText(const std::vector<TListColumn>& columns, const std::vector<TListRow>& rows,
                                     TDelimitedTextFormat format, bool data)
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
        const std::vector<std::string>& items =
            data && row.DataItems.size() == row.SubItems.size() ? row.DataItems : row.SubItems;
        text.Field(row.Caption);
        for (std::size_t c = 0; c < cells; ++c)
            text.Field(items[c]);
        text.EndLine();
    }
    return text.TakeText();
}

}  // namespace

std::optional<std::string> ListViewText(const std::vector<TListColumn>& columns, const std::vector<TListRow>& rows,
                                        TDelimitedTextFormat format)
{
    return TableText(columns, rows, format, false);
}

std::optional<std::string> ListViewDataText(const std::vector<TListColumn>& columns, const std::vector<TListRow>& rows,
                                            TDelimitedTextFormat format)
{
    return TableText(columns, rows, format, true);
}

}  // namespace pelmora
