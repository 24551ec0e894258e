#pragma once
// Number texts in the user's locale. The GUI fills TFormatSettings from the system locale;
// the core and its tests can use any separators.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmora {

struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";

    static TFormatSettings English() { return {".", ","}; }
    static TFormatSettings German() { return {",", "."}; }
};

// The separators the program formats with; the GUI sets them from the system locale at
// start-up, the default is English.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

// "%.<decimals>n": fixed point with the given decimals, digits grouped by the thousands
// separator; NaN is "NAN", infinities "INF" and "-INF".
std::string FormatN(double value, int decimals, const TFormatSettings& fs = FormatSettings());

using FormatArg = std::variant<double, std::string>;
// A small Format: "%.<d>n" takes a number, "%s" a text, "%%" writes a percent sign; other
// characters are copied.
std::string Format(std::string_view format, const std::vector<FormatArg>& args,
                   const TFormatSettings& fs = FormatSettings());

// The short general form of a number: the shortest text with at most 15 significant digits
// that reads back to the same double (more digits only where 15 do not suffice), fixed
// notation for decimal exponents from -5 to 14, otherwise mantissa and exponent ("1.5E-7").
std::string FormatGeneral(double value, const TFormatSettings& fs = FormatSettings());

// A decimal number in the locale: blanks around it, an optional sign, digits with the
// decimal separator, an optional exponent. False when the text is no such number.
bool TryParseFloat(std::string_view text, double& value, const TFormatSettings& fs = FormatSettings());

// An integer: decimal, or hexadecimal after 0x or 0X, with an optional sign and blanks around
// it; false when the text is no such number or lies outside the 32-bit range.
bool TryParseInteger(std::string_view text, int32_t& value);

}  // namespace pelmora
