#include "optimization/results/core/ListViewSort.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

#include "model/Blanks.h"
#include "model/CalendarDays.h"

namespace pelmora {

namespace {

char FoldUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool ContainsNoCase(std::string_view text, std::string_view word)
{
    if (word.size() > text.size())
        return false;
    for (std::size_t start = 0; start + word.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < word.size() && FoldUpper(text[start + i]) == FoldUpper(word[i]))
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

void RemoveAll(std::string& text, std::string_view what)
{
    if (what.empty())
        return;
    std::size_t pos;
    while ((pos = text.find(what)) != std::string::npos)
        text.erase(pos, what.size());
}

int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char ca = static_cast<unsigned char>(FoldUpper(a[i]));
        const unsigned char cb = static_cast<unsigned char>(FoldUpper(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The number a cell of a number column sorts by.
std::optional<double> CellNumber(std::string text, const TFormatSettings& fs)
{
    if (ContainsNoCase(text, "nan"))
        text = "-2147483647";
    if (ContainsNoCase(text, "omitted"))
        text = "-2147483646";
    const bool percentage = text.find('%') != std::string::npos;
    RemoveAll(text, "%");
    // Digit groups: the locale's thousands separator (a comma in English). The decimal
    // separator stays, so "12,5" in a locale with a decimal comma keeps its value.
    if (fs.ThousandSeparator != fs.DecimalSeparator)
        RemoveAll(text, fs.ThousandSeparator);
    if (Trim(text).empty())
        text = "-2147483645";
    double value = 0.0;
    if (!TryParseFloat(text, value, fs))
        return std::nullopt;
    if (percentage)
        value = value / 100;
    return value;
}

int SignOf(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

const std::string& CellText(const TListRow& row, int32_t k)
{
    static const std::string empty;
    if (k == 1)
        return row.Caption;
    const std::size_t index = std::size_t(k - 2);
    return index < row.SubItems.size() ? row.SubItems[index] : empty;
}

bool ParseUnsigned(std::string_view s, int64_t& value, std::size_t& digits)
{
    s = Trim(s);
    if (s.empty() || s.size() > 9)
        return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    digits = s.size();
    return true;
}

}  // namespace

std::optional<double> TryParseShortDate(std::string_view text, const TShortDateFormat& format)
{
    int64_t part[3];
    std::size_t digits[3];
    std::size_t start = 0;
    for (int p = 0; p < 3; ++p) {
        const std::size_t end = p < 2 ? text.find(format.Separator, start) : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        if (!ParseUnsigned(text.substr(start, end - start), part[p], digits[p]))
            return std::nullopt;
        start = end + 1;
    }
    int yi = 2, mi = 1, di = 0;
    switch (format.Order) {
    case TShortDateFormat::TOrder::DayMonthYear:
        di = 0;
        mi = 1;
        yi = 2;
        break;
    case TShortDateFormat::TOrder::MonthDayYear:
        mi = 0;
        di = 1;
        yi = 2;
        break;
    case TShortDateFormat::TOrder::YearMonthDay:
        yi = 0;
        mi = 1;
        di = 2;
        break;
    }
    int64_t y = part[yi];
    if (digits[yi] <= 2)
        y += y < 50 ? 2000 : 1900;
    const int64_t m = part[mi];
    const int64_t d = part[di];
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > monthDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return std::nullopt;
    return DayNumberOfDate(y, m, d);
}

int32_t SortListViewByColumn(int32_t listTag, int32_t clickedColumn)
{
    const int32_t magnitude = listTag < 0 ? -listTag : listTag;
    return magnitude == clickedColumn ? -listTag : clickedColumn;
}

std::optional<int> CompareListViewItems(const TListRow& item1, const TListRow& item2,
                                        const std::vector<int32_t>& columnTags, int32_t listTag,
                                        const TFormatSettings& fs, const TShortDateFormat& dates)
{
    const int64_t k = std::llabs(int64_t(listTag));
    if (k < 1 || k > int64_t(columnTags.size()))
        return std::nullopt;
    const std::string& s1 = CellText(item1, int32_t(k));
    const std::string& s2 = CellText(item2, int32_t(k));
    const bool ascending = listTag > 0;

    switch (columnTags[std::size_t(k - 1)]) {
    case 0:
    case lskText:
        return ascending ? CompareText(s1, s2) : CompareText(s2, s1);
    case lskNumber: {
        const auto a = CellNumber(s1, fs);
        const auto b = CellNumber(s2, fs);
        if (!a || !b)
            return std::nullopt;
        return SignOf(ascending ? *a - *b : *b - *a);
    }
    case lskDate: {
        const auto a = TryParseShortDate(s1, dates);
        const auto b = TryParseShortDate(s2, dates);
        if (!a || !b)
            return std::nullopt;
        return SignOf(ascending ? *a - *b : *b - *a);
    }
    default:
        return std::nullopt;
    }
}

void SortListRows(std::vector<TListRow>& rows, const std::vector<int32_t>& columnTags, int32_t listTag,
                  const TFormatSettings& fs, const TShortDateFormat& dates)
{
    if (listTag == 0 || rows.size() < 2)
        return;
    // A merge sort of our own: it stays stable and in bounds whatever the comparison answers,
    // also when rows without an order make it inconsistent.
    auto before = [&](const TListRow& a, const TListRow& b) {
        return CompareListViewItems(a, b, columnTags, listTag, fs, dates).value_or(0) < 0;
    };
    std::vector<TListRow> buffer(rows.size());
    for (std::size_t width = 1; width < rows.size(); width *= 2) {
        for (std::size_t lo = 0; lo < rows.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, rows.size());
            const std::size_t hi = std::min(lo + 2 * width, rows.size());
            std::size_t i = lo, j = mid, out = lo;
            while (i < mid && j < hi)
                buffer[out++] = before(rows[j], rows[i]) ? std::move(rows[j++]) : std::move(rows[i++]);
            while (i < mid)
                buffer[out++] = std::move(rows[i++]);
            while (j < hi)
                buffer[out++] = std::move(rows[j++]);
        }
        rows.swap(buffer);
    }
}

}  // namespace pelmora
