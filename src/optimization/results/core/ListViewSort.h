#pragma once
// Sorting a report-style list by a column: the sort state kept in the list's Tag (0 never
// sorted, +k ascending by the k-th column counted from 1, -k descending) and the comparison of
// two rows by the kind of that column.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/NumberFormat.h"
#include "optimization/results/core/ListViewTable.h"

namespace pelmora {

// The short date form of the user's locale, for the date columns.
struct TShortDateFormat {
    enum class TOrder { DayMonthYear, MonthDayYear, YearMonthDay };
    TOrder Order = TOrder::MonthDayYear;
    char Separator = '/';
};

// A date in the short form (day, month and year as numbers; a two-digit year is 1950 ... 2049)
// as a day number, days since 30 December 1899. std::nullopt when the text is no such date.
std::optional<double> TryParseShortDate(std::string_view text, const TShortDateFormat& format);

// The list's Tag after a click on the k-th column (counted from 1): the same column again
// reverses the direction, another column sorts ascending by it.
int32_t SortListViewByColumn(int32_t listTag, int32_t clickedColumn);

// Negative when item 1 goes first, 0 when the two are equal, positive otherwise, by the column
// |listTag| of the given sort kinds (the columns' Tags) and in the direction of the sign of
// listTag. Texts compare with a-z folded to A-Z, a prefix first. Numbers may carry "%" (taken
// as hundredths) and thousands separators; "nan", "omitted" and a blank cell sort as
// -2147483647, -2147483646 and -2147483645. std::nullopt when no order is defined: a number or
// a date that does not parse, a sort kind outside 0-3, or a column that does not exist.
// Callers treat std::nullopt as equal.
std::optional<int> CompareListViewItems(const TListRow& item1, const TListRow& item2,
                                        const std::vector<int32_t>& columnTags, int32_t listTag,
                                        const TFormatSettings& fs = FormatSettings(),
                                        const TShortDateFormat& dates = {});

// Sorts the rows by CompareListViewItems, stably (rows that compare equal, or without an order,
// keep their order). A listTag of 0 leaves the rows as they are.
void SortListRows(std::vector<TListRow>& rows, const std::vector<int32_t>& columnTags, int32_t listTag,
                  const TFormatSettings& fs = FormatSettings(), const TShortDateFormat& dates = {});

}  // namespace pelmora
