#pragma once
// Numbers as the XML parts of a workbook write them: cell values in the invariant form
// ("101.25", "-1.5E-3") and the unsigned decimals of row numbers, references and indices.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelmora {

// A finite number in the XML schema's decimal or scientific form, blanks around it and a
// leading "+" allowed; false for anything else (the value is then undefined).
bool ParseXmlNumber(std::string_view text, double& value);

// A plain decimal of up to 15 digits at the start of `text` ("101.25", "-0.5", "40001", "5.",
// ".5"), the most of what sheets hold: the digits make an exact integer and one division by an
// exact power of ten rounds correctly. The number of characters it takes up (0 when there is
// none: no digit, or more than 15), the value in `value`; what follows is not looked at.
std::size_t ScanShortDecimal(std::string_view text, double& value);

// An unsigned decimal of up to 12 digits, blanks around it allowed, that is at most `limit`.
bool ParseXmlUnsigned(std::string_view text, int64_t limit, int64_t& value);

}  // namespace pelmora
