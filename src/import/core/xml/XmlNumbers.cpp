/*
 * Turns the numeric text of workbook XML into doubles and bounded integers, trying an exact
 * short-decimal scan before falling back to std::from_chars.
 */
#include "import/core/xml/XmlNumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "model/Blanks.h"

namespace pelmora {

std::size_t ScanShortDecimal(std::string_view text, double& value)
{
    // Every power up to 1e15 is an exact double, and `decimals` never exceeds 15 because it counts
    // digits, which are capped at 15.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    i += negative;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Fifteen digits keep the mantissa below 10^15, so it converts to double exactly; for
            // "101.25" the mantissa is 10125 and decimals is 2, giving 10125 / 100.
            if (++digits > 15)
                return 0;
            mantissa = mantissa * 10 + uint64_t(c - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    // A lone "-" or "." takes up no characters.
    if (digits == 0)
        return 0;
    value = double(mantissa);
    if (decimals > 0)
        value /= kPowers[decimals];
    if (negative)
        value = -value;
    return i;
}

bool ParseXmlNumber(std::string_view text, double& value)
{
    text = Trim(text);
    // std::from_chars does not accept a leading "+", so it is dropped here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // Exponents, more than 15 digits or trailing text leave the scan short of the end and go to
    // from_chars; isfinite then refuses the "inf" and "nan" that from_chars accepts.
    if (ScanShortDecimal(text, value) == text.size())
        return true;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ParseXmlUnsigned(std::string_view text, int64_t limit, int64_t& value)
{
    text = Trim(text);
    // Twelve digits stay below 10^12, so the loop cannot overflow int64_t; a sign or an inner
    // blank fails the digit test.
    if (text.empty() || text.size() > 12)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

}  // namespace pelmora
