#pragma once
// The text of an error that a command does not handle, as the application's error box and the
// command-line tool show it.
#include <cstdio>
#include <string>
#include <string_view>

namespace pelmora {

// The message with a full stop appended when its last character comes after "." in the
// character table (so a message that ends in ".", "!" or ")" keeps its end, one that ends in a
// letter or a digit gets a full stop); an empty message stays empty.
inline std::string AsErrorBoxText(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

// A text from a file as a message quotes it: a NUL byte as \0, a tab, CR and LF as \t, \r and
// \n, any other control character as \xHH. A NUL would otherwise end the message where it
// stands, and a line break would split it.
inline std::string EscapedForMessage(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 0x20 && code != 0x7F) {
            out += c;
            continue;
        }
        switch (c) {
        case '\0':
            out += "\\0";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", code);
            out += hex;
        }
        }
    }
    return out;
}

}  // namespace pelmora
