#pragma once
// Small text helpers shared by the workbook readers and the agreement-text reader.
#include <cstdint>
#include <string>

namespace pelmora {

// Appends `code` as UTF-8.
void AppendUtf8(uint32_t code, std::string& out);

// The value of one hexadecimal digit, or -1 when `c` is none.
int HexDigit(char c);

}  // namespace pelmora
