#pragma once
// The blanks that the parsers of numbers, dates and cell values skip around a value, and the
// digits they read.
#include <string_view>

namespace pelmora {

// Space, tab, carriage return or line feed (also the white space of XML).
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// '0' to '9', whatever the locale.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text without the blanks around it.
inline std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace pelmora
