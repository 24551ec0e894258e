#pragma once
// The fast path of the content reader. Spreadsheet programs write nearly every cell in one of
// a few forms: <table:table-cell .../> and <table:table-cell ...><text:p>plain text</text:p>
// </table:table-cell> (or table:covered-table-cell), double-quoted attributes without character
// references, under the usual prefixes. Such a cell is read straight from the bytes, without
// the tokens of the XML scanner; every other form is left to the scanner, which reads them all.
#include <cstddef>
#include <string_view>

#include "import/core/ods/OdsCells.h"

namespace pelmora {

struct TOdsPlainCell {
    TOdsCellAttributes Attributes;
    bool HasParagraph = false;  // one paragraph of plain text, in Text
    std::string_view Text;
    std::size_t Length = 0;  // the bytes the cell takes, with the blanks before it
};

// Reads the cell at the start of `bytes` (after spaces, tabs and line feeds) into `cell`, its
// attributes through `names` (whose prefixes are the plain ones); false when the bytes do not
// start with a whole cell in a common form.
bool ReadPlainOdsCell(std::string_view bytes, const TOdsNames& names, TOdsPlainCell& cell);

}  // namespace pelmora
