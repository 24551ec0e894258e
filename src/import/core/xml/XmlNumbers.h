#pragma once
// Numbers as the XML parts of a workbook write them: cell values in the invariant form
// ("101.25", "-1.5E-3") and the unsigned decimals of row numbers, references and indices.
#include <cstdint>
#include <string_view>

namespace pelmora {

// A finite number in the XML schema's decimal or scientific form, blanks around it and a
// leading "+" allowed; false for anything else (the value is then undefined).
bool ParseXmlNumber(std::string_view text, double& value);

// An unsigned decimal of up to 12 digits, blanks around it allowed, that is at most `limit`.
bool ParseXmlUnsigned(std::string_view text, int64_t limit, int64_t& value);

}  // namespace pelmora
