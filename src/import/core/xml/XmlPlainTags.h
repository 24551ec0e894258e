#pragma once
// The attributes of a start tag as the fast paths of the readers meet nearly every one:
// name="value" pairs, double quotes, no character references, read straight from the bytes.
// A tag in any other form is left to the XML scanner, which reads every form.
#include <string_view>

namespace pelmora {

// Reads the attributes at `p` (after the element's name) up to the end of the start tag, calling
// `attribute(name, value)` for each. The position after ">" or "/>" (`empty` set for "/>"), or
// nullptr when the tag is not in the plain form or does not end before `end`.
template <class TAttributeVisitor>
const char* ReadPlainAttributes(const char* p, const char* end, bool& empty, TAttributeVisitor&& attribute)
{
    empty = false;
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t'))
            ++p;
        if (p == end)
            return nullptr;
        if (*p == '>')
            return p + 1;
        if (*p == '/') {
            if (end - p < 2 || p[1] != '>')
                return nullptr;
            empty = true;
            return p + 2;
        }
        const char* name = p;
        while (p < end && *p != '=' && *p != ' ' && *p != '>' && *p != '/')
            ++p;
        if (end - p < 2 || p == name || p[0] != '=' || p[1] != '"')
            return nullptr;
        const std::string_view n(name, std::size_t(p - name));
        p += 2;
        const char* value = p;
        while (p < end && *p != '"' && *p != '&' && *p != '<')
            ++p;
        if (p == end || *p != '"')
            return nullptr;
        attribute(n, std::string_view(value, std::size_t(p - value)));
        ++p;
    }
}

}  // namespace pelmora
