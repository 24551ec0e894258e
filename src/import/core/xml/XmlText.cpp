/*
 * Turns the character-level encodings of XML text into plain UTF-8. AppendXmlUnescaped walks raw
 * text and hands each '&...;' span to AppendReference, which resolves the five named entities and
 * decimal or hex character references once IsXmlChar has vetted the code point. Line ends are
 * normalized on the way. DecodeXmlCharEscapes runs later on unescaped text, rewrites _xHHHH_
 * escapes and joins surrogate halves into one character.
 */
#include "import/core/xml/XmlText.h"

namespace pelmora {

namespace {

// The Char production of XML 1.0: tab, LF, CR, and everything from U+0020 up except the
// surrogates, U+FFFE and U+FFFF.
bool IsXmlChar(uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The reference between '&' and ';' (exclusive); false when it is none of ours.
bool AppendReference(std::string_view name, std::string& out)
{
    if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "amp")
        out += '&';
    else if (name == "quot")
        out += '"';
    else if (name == "apos")
        out += '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        // Only a lowercase x marks hex, so "#X41" is read as decimal and fails on the X.
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // At most eight digits, so the value cannot wrap a uint32_t, since eight hex digits top
        // out at 0xFFFFFFFF. For example, "#x41" has digits "41" and code 0x41, and appends 'A'.
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t code = 0;
        for (const char c : digits) {
            const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (d < 0)
                return false;
            code = code * (hex ? 16 : 10) + uint32_t(d);
        }
        if (!IsXmlChar(code))
            return false;
        AppendUtf8(code, out);
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool AppendXmlUnescaped(std::string_view raw, std::string& out)
{
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '&') {
            const std::size_t semi = raw.find(';', i + 1);
            // A reference may span at most 12 characters from '&' to ';', which is enough for
            // "&#x0010FFFF;" (11). A false return leaves out holding whatever was appended before
            // the bad reference.
            if (semi == std::string_view::npos || semi - i > 12)
                return false;
            if (!AppendReference(raw.substr(i + 1, semi - i - 1), out))
                return false;
            i = semi + 1;
        } else if (c == '\r') {
            out += '\n';
            // CR LF becomes a single LF, and a lone CR also becomes LF.
            i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
        } else {
            out += c;
            ++i;
        }
    }
    return true;
}

void DecodeXmlCharEscapes(std::string& text)
{
    // Text without any "_x" is left untouched and nothing is copied.
    std::size_t at = text.find("_x");
    if (at == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    out.append(text, 0, at);
    std::size_t i = at;
    while (i < text.size()) {
        // An escape needs seven characters: '_', 'x', four hex digits and '_'. Anything shorter or
        // with a bad digit is copied one character at a time, so "_x12G4_" passes through as is.
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            uint32_t code = 0;
            bool ok = true;
            for (std::size_t k = i + 2; k < i + 6; ++k) {
                const int d = HexDigit(text[k]);
                ok = ok && d >= 0;
                code = code * 16 + uint32_t(d < 0 ? 0 : d);
            }
            if (ok) {
                // After "_x005F_", i points past the closing underscore, so in "_x005F_x0041_" the
                // rest, "x0041_", is copied literally.
                i += 7;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // A character outside the basic plane comes as two escapes, high then low half.
                    uint32_t low = 0;
                    bool pair = i + 6 < text.size() && text[i] == '_' && text[i + 1] == 'x' && text[i + 6] == '_';
                    for (std::size_t k = i + 2; pair && k < i + 6; ++k) {
                        const int d = HexDigit(text[k]);
                        pair = d >= 0;
                        low = low * 16 + uint32_t(d < 0 ? 0 : d);
                    }
                    if (pair && low >= 0xDC00 && low <= 0xDFFF) {
                        // For example, _xD83D_ followed by _xDE00_ gives 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        i += 7;
                    } else {
                        // A high half without a valid low half becomes U+FFFD. Here i stays just
                        // after the high escape, so the text that follows is scanned normally.
                        code = 0xFFFD;
                    }
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    // A low half standing alone also becomes U+FFFD.
                    code = 0xFFFD;
                }
                AppendUtf8(code, out);
                continue;
            }
        }
        out += text[i++];
    }
    text.swap(out);
}

}  // namespace pelmora
