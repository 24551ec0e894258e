#pragma once
// The attributes of a cell of an OpenDocument content part that the import reads, and the one
// mapping from attribute names to them, used by the token path and the fast path alike.
#include <string>
#include <string_view>

namespace pelmora {

// The attributes of a cell that the import reads, as the start tag has them.
struct TOdsCellAttributes {
    std::string_view ValueType;
    std::string_view Value;
    std::string_view DateValue;
    std::string_view TimeValue;
    std::string_view BooleanValue;
    std::string_view StringValue;
    std::string_view ExtValueType;  // LibreOffice marks error results as "error" here
    std::string_view Repeat;
    bool HasStringValue = false;
    bool HasFormula = false;
};

// The attribute names under the prefixes that the document declares.
class TOdsNames {
public:
    TOdsNames() { Set("office", "table", "text", "calcext"); }

    // The prefixes of the office, table, text and LibreOffice extension namespaces.
    void Set(const std::string& office, const std::string& table, const std::string& text, const std::string& ext);
    // True when the prefixes are the ones spreadsheet programs write, which the fast path knows.
    bool ArePlain() const { return FPlain; }

    // Takes the attribute `name`="`value`" of a cell's start tag into `cell` when the import
    // reads it.
    void ReadCellAttribute(std::string_view name, std::string_view value, TOdsCellAttributes& cell) const;

    // The qualified names of the other attributes the import reads.
    std::string RowsRepeated, TableName, SpaceCount;

private:
    std::string FOffice, FTable, FExt;
    bool FPlain = true;
};

}  // namespace pelmora
