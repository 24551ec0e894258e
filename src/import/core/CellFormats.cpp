/*
 * Lets workbook readers tell whether a number format shows a date or a time, and write a number
 * the way General format shows it. IsBuiltInDateFormat tests fixed id ranges. IsDateFormatCode
 * scans the first section of a format code, stepping over quoted text, escaped characters and
 * bracketed parts. GeneralNumberText picks fixed notation with at most ten significant digits, or
 * a trimmed scientific form.
 */
#include "import/core/CellFormats.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pelmora {

bool IsBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool IsDateFormatCode(std::string_view code)
{
    // Only the first section decides (positive numbers).
    bool inQuote = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuote) {
            if (c == '"')
                inQuote = false;
            continue;
        }
        switch (c) {
        case '"':
            inQuote = true;
            break;
        case '\\':
        case '_':
        case '*':
            // Skipping the next character keeps an escaped "\d" or a fill "*m" from counting as a
            // date letter.
            ++i;  // the next character is literal (or a fill/space width)
            break;
        // Reaching ';' means the first section ended without a date letter.
        case ';':
            return false;
        case '[': {
            const std::size_t end = code.find(']', i);
            if (end == std::string_view::npos)
                return false;
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            if (!inside.empty()) {
                const char f = char(std::tolower(static_cast<unsigned char>(inside[0])));
                // Only a bracket holding one of h, m or s repeated, such as [hh], counts as time;
                // [Red] or [>100] is skipped to its closing bracket.
                if ((f == 'h' || f == 'm' || f == 's') && inside.find_first_not_of(inside[0]) == std::string_view::npos)
                    return true;  // elapsed time: [h], [mm], [ss]
            }
            i = end;
            break;
        }
        default: {
            const char l = char(std::tolower(static_cast<unsigned char>(c)));
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's')
                return true;
            if (l == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-'))
                ++i;  // scientific notation, not a date
            // The word General is stepped over whole.
            if (l == 'g' && code.substr(i).size() >= 7) {
                std::string word;
                for (std::size_t k = i; k < i + 7; ++k)
                    word += char(std::tolower(static_cast<unsigned char>(code[k])));
                if (word == "general")
                    i += 6;
            }
        }
        }
    }
    return false;
}

std::string GeneralNumberText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (value == 0.0)
        return "0";
    const double magnitude = std::fabs(value);
    char buf[64];
    if (magnitude >= 1e-9 && magnitude < 1e11) {
        // Up to ten significant digits in fixed notation, trailing zeros dropped.
        const int intDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
        int decimals = 10 - intDigits;
        if (decimals < 0)
            decimals = 0;
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
        std::string s = buf;
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.')
                s.pop_back();
        }
        // A value that rounds to zero at these decimals falls through to the scientific form.
        if (s != "0" && s != "-0")
            return s;
    }
    // 1234567890123 prints as "1.23457E+12"; 1e12 prints "1.00000E+12", and its mantissa is
    // trimmed to give "1E+12".
    std::snprintf(buf, sizeof buf, "%.5E", value);
    std::string s = buf;  // d.dddddE+XX
    const std::size_t e = s.find('E');
    std::string mantissa = s.substr(0, e);
    while (mantissa.back() == '0')
        mantissa.pop_back();
    if (mantissa.back() == '.')
        mantissa.pop_back();
    return mantissa + s.substr(e);
}

}  // namespace pelmora
