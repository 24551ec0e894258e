#pragma once
// The fast path of the worksheet reader. Nearly every cell of a sheet is written in one common
// form, <c r=".." s=".." t=".."><v>..</v></c> or <c .../>, with double quotes, no character
// references and no prefixes; such a cell is read straight from the bytes, without the tokens
// of the XML scanner. Every other form is left to the scanner, which reads them all.
#include <cstddef>
#include <string_view>

namespace pelmora {

struct TPlainCell {
    std::string_view Reference;  // the r attribute, empty when the cell has none
    std::string_view Type;       // the t attribute, "n" when the cell has none
    std::string_view Style;      // the s attribute, empty when the cell has none
    bool HasValue = false;       // false for <c .../>
    std::string_view Value;      // the text of <v>
    std::size_t Length = 0;      // the bytes the cell takes, with the blanks before it
};

// Reads the cell at the start of `bytes` (after spaces, tabs and line feeds) into `cell`; false
// when the bytes do not start with a whole cell in the common form.
bool ReadPlainCell(std::string_view bytes, TPlainCell& cell);

}  // namespace pelmora
