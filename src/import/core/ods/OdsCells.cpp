/*
 * Maps the prefixed attribute names of a cell's start tag onto TOdsCellAttributes, using the
 * prefixes that Set fixes from the document's declarations. Both the token path and the byte-level
 * fast path call ReadCellAttribute, so the two read a cell alike.
 */
#include "import/core/ods/OdsCells.h"

namespace pelmora {

void TOdsNames::Set(const std::string& office, const std::string& table, const std::string& text,
                    const std::string& ext)
{
    FOffice = office;
    FTable = table;
    FExt = ext;
    RowsRepeated = table + ":number-rows-repeated";
    TableName = table + ":name";
    SpaceCount = text + ":c";
    // Only the four standard prefixes make the names plain, since the fast path matches these
    // prefixes as literal bytes.
    FPlain = office == "office" && table == "table" && text == "text" && ext == "calcext";
}

void TOdsNames::ReadCellAttribute(std::string_view name, std::string_view value, TOdsCellAttributes& cell) const
{
    const std::size_t colon = name.find(':');
    // Unprefixed attributes belong to no namespace the import reads.
    if (colon == std::string_view::npos)
        return;
    const std::string_view prefix = name.substr(0, colon);
    const std::string_view local = name.substr(colon + 1);
    // Each prefix is tried in turn, so that a document whose namespaces share a prefix reads the
    // same as in the order of the names.
    if (prefix == FOffice) {
        if (local == "value-type")
            return void(cell.ValueType = value);
        if (local == "value")
            return void(cell.Value = value);
        if (local == "date-value")
            return void(cell.DateValue = value);
        if (local == "time-value")
            return void(cell.TimeValue = value);
        if (local == "boolean-value")
            return void(cell.BooleanValue = value);
        // The flag is kept apart from the text so that string-value="" still counts as given: an
        // empty text rather than none.
        if (local == "string-value") {
            cell.StringValue = value;
            cell.HasStringValue = true;
            return;
        }
    }
    if (prefix == FTable) {
        if (local == "formula")
            return void(cell.HasFormula = true);
        if (local == "number-columns-repeated")
            return void(cell.Repeat = value);
    }
    if (prefix == FExt && local == "value-type")
        cell.ExtValueType = value;
}

}  // namespace pelmora
