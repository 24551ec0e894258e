#include "model/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/Blanks.h"

namespace pelmora {

namespace {
TFormatSettings& CurrentSettings()
{
    static TFormatSettings settings;
    return settings;
}

// Digits of |value| as a decimal string "ddd.ddd" rounded half away from zero at `decimals`
// places. The rounding works on the value's first 18 significant decimal digits: an exact tie
// such as 0.125 to two places gives 0.13 (printf would round it to even, 0.12), and a value just
// below a tie (2.675 is 2.67499999999999982...) rounds down, as its digits say. FormatN and
// Format, and with them every fixed-point text of the program, round this way.
std::string FixedDigits(double magnitude, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", magnitude);  // d.ddddddddddddddddde±XX
    std::string mantissa;
    mantissa += buf[0];
    mantissa.append(buf + 2, buf + 19);
    const int exponent = std::atoi(buf + 20);

    // mantissa digits d0 d1 ... with the decimal point after position exponent + 1
    int pointPos = exponent + 1;  // digits before the point
    std::string digits = mantissa;
    if (pointPos <= 0) {
        digits.insert(0, std::size_t(1 - pointPos), '0');
        pointPos = 1;
    }
    const int keep = pointPos + decimals;
    if (int(digits.size()) < keep)
        digits.append(std::size_t(keep - int(digits.size())), '0');
    bool roundUp = int(digits.size()) > keep && digits[std::size_t(keep)] >= '5';
    digits.resize(std::size_t(keep));
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0) {
            if (digits[std::size_t(i)] == '9') {
                digits[std::size_t(i)] = '0';
                --i;
            } else {
                ++digits[std::size_t(i)];
                break;
            }
        }
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++pointPos;
        }
    }
    std::string intPart = digits.substr(0, std::size_t(pointPos));
    std::size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
    std::string result = intPart;
    if (decimals > 0) {
        result += '.';
        result += digits.substr(std::size_t(pointPos));
    }
    return result;
}
}  // namespace

const TFormatSettings& FormatSettings() { return CurrentSettings(); }
void SetFormatSettings(const TFormatSettings& settings) { CurrentSettings() = settings; }

std::string FormatN(double value, int decimals, const TFormatSettings& fs)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (decimals < 0)
        decimals = 0;
    const std::string plain = FixedDigits(std::fabs(value), decimals);
    const std::size_t point = plain.find('.');
    const std::string intPart = plain.substr(0, point);
    std::string result;
    const bool isZero = plain.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !isZero)
        result += '-';
    for (std::size_t i = 0; i < intPart.size(); ++i) {
        if (i > 0 && (intPart.size() - i) % 3 == 0)
            result += fs.ThousandSeparator;
        result += intPart[i];
    }
    if (point != std::string::npos) {
        result += fs.DecimalSeparator;
        result += plain.substr(point + 1);
    }
    return result;
}

std::string Format(std::string_view format, const std::vector<FormatArg>& args, const TFormatSettings& fs)
{
    std::string out;
    std::size_t argIndex = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int decimals = -1;
        if (format[j] == '.') {
            ++j;
            decimals = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9')
                decimals = decimals * 10 + (format[j++] - '0');
        }
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        const char conv = format[j];
        const FormatArg* arg = argIndex < args.size() ? &args[argIndex] : nullptr;
        if (conv == 'n' && arg && std::holds_alternative<double>(*arg)) {
            out += FormatN(std::get<double>(*arg), decimals < 0 ? 2 : decimals, fs);
            ++argIndex;
        } else if (conv == 's' && arg && std::holds_alternative<std::string>(*arg)) {
            out += std::get<std::string>(*arg);
            ++argIndex;
        } else {
            out.append(format.substr(i, j - i + 1));
        }
        i = j;
    }
    return out;
}

std::string FormatGeneral(double value, const TFormatSettings& fs)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0.0)
        return "0";
    // Shortest precision that reads back exactly; 15 digits at most where that suffices.
    char buf[64];
    int precision = 1;
    for (; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
        if (std::strtod(buf, nullptr) == value)
            break;
    }
    // buf: [-]d.ddde±XX
    std::string s = buf;
    const bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    const std::size_t ePos = s.find('e');
    const int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string digits;
    // The C library writes the decimal mark of the process's locale, a comma in some: only the
    // digits count.
    for (std::size_t i = 0; i < ePos; ++i)
        if (s[i] >= '0' && s[i] <= '9')
            digits += s[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += "0" + fs.DecimalSeparator + std::string(std::size_t(-exponent - 1), '0') + digits;
        } else if (int(digits.size()) <= exponent + 1) {
            out += digits + std::string(std::size_t(exponent + 1 - int(digits.size())), '0');
        } else {
            out += digits.substr(0, std::size_t(exponent + 1)) + fs.DecimalSeparator +
                   digits.substr(std::size_t(exponent + 1));
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += fs.DecimalSeparator + digits.substr(1);
        // Two appends rather than "E" + std::to_string(...): GCC 12 reports a false -Wrestrict
        // overlap for a literal added to a temporary string, which would fail a -Werror build.
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

bool TryParseFloat(std::string_view text, double& value, const TFormatSettings& fs)
{
    std::string_view s = Trim(text);
    std::string plain;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            plain += '-';
        ++i;
    }
    bool anyDigit = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        plain += s[i++];
        anyDigit = true;
    }
    const std::string& dec = fs.DecimalSeparator;
    if (!dec.empty() && s.substr(i, dec.size()) == dec) {
        i += dec.size();
        plain += '.';
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            plain += s[i++];
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            plain += s[i++];
        bool expDigit = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            plain += s[i++];
            expDigit = true;
        }
        if (!expDigit)
            return false;
    }
    if (i != s.size())
        return false;
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    if (ec != std::errc() || end != plain.data() + plain.size())
        return false;
    value = parsed;
    return true;
}

bool TryParseInteger(std::string_view text, int32_t& value)
{
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s.front() == '+' || s.front() == '-')
        return false;
    int64_t parsed = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed, base);
    if (ec != std::errc() || end != s.data() + s.size())
        return false;
    if (negative)
        parsed = -parsed;
    if (parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = int32_t(parsed);
    return true;
}

}  // namespace pelmora
