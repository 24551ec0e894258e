#pragma once
// Character-level helpers for XML texts: references, line ends and the _xHHHH_ escapes that
// spreadsheet writers use for characters XML cannot hold.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Utf8.h"

namespace pelmora {

// Appends `raw` with the five predefined entities and numeric character references replaced
// and CR LF / lone CR turned into LF, as an XML parser does. False when a reference is unknown,
// malformed or names no allowed character.
bool AppendXmlUnescaped(std::string_view raw, std::string& out);

// Replaces each _xHHHH_ escape (four hex digits) in place by its character; "_x005F_" stands
// for a literal underscore, so "_x005F_x0041_" reads "_x0041_".
void DecodeXmlCharEscapes(std::string& text);

}  // namespace pelmora
