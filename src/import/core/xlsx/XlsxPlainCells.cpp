/*
 * Matches one cell in the common form directly in the bytes and fills `cell` with views into those
 * bytes. Any deviation returns false, and the caller falls back to the XML scanner.
 */
#include "import/core/xlsx/XlsxPlainCells.h"

#include <cstring>

#include "import/core/xml/XmlPlainTags.h"

namespace pelmora {

bool ReadPlainCell(std::string_view bytes, TPlainCell& cell)
{
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\t'))
        ++p;
    // The text must start with "<c" and a space, '>' or '/', which keeps <col> or <cx> from
    // matching.
    if (end - p < 4 || p[0] != '<' || p[1] != 'c' || (p[2] != ' ' && p[2] != '>' && p[2] != '/'))
        return false;
    p += 2;
    cell = TPlainCell{};
    cell.Type = "n";
    bool empty = false;
    p = ReadPlainAttributes(p, end, empty, [&](std::string_view name, std::string_view value) {
        if (name == "r")
            cell.Reference = value;
        else if (name == "t")
            cell.Type = value;
        else if (name == "s")
            cell.Style = value;
    });
    if (!p)
        return false;
    if (!empty) {
        if (end - p < 3 || std::memcmp(p, "<v>", 3) != 0)
            return false;
        p += 3;
        const char* const text = p;
        // The value ends at the first '<', '&' or '\r'. Unless "</v></c>" follows right there, the
        // cell is refused, so escaped values and values with carriage returns go to the scanner.
        while (p < end && *p != '<' && *p != '&' && *p != '\r')
            ++p;
        const char* const textEnd = p;
        if (end - p < 8 || std::memcmp(p, "</v></c>", 8) != 0)
            return false;
        p += 8;
        cell.HasValue = true;
        cell.Value = std::string_view(text, std::size_t(textEnd - text));
    }
    // Length counts the leading blanks as well, so the caller can consume exactly this many bytes.
    cell.Length = std::size_t(p - begin);
    return true;
}

}  // namespace pelmora
