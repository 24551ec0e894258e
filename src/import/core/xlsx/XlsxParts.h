#pragma once
// The small parts of an Office Open XML workbook, read whole: relationships, the workbook part
// with its sheet list, the cell styles and the shared strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/core/WorksheetLimits.h"
#include "import/core/zip/ZipArchive.h"

namespace pelmora {

class TMemoryBudget;

struct TXlsxRelationship {
    std::string Id;
    std::string Type;    // the full relationship type URI
    std::string Target;  // the part name the target resolves to, without a leading '/'
    bool External = false;
};

// True when the relationship type ends in "/" + kind (transitional and strict URIs alike).
bool IsRelationshipKind(const TXlsxRelationship& relationship, const char* kind);

// The part that `target` names, seen from `sourcePart` ("" for the package itself): absolute
// targets start at the package root, relative ones at the folder of the source part.
std::string ResolvePartTarget(const std::string& sourcePart, const std::string& target);

// The relationships of `sourcePart` ("" for the package); empty when the part has none.
std::vector<TXlsxRelationship> ReadRelationships(const TZipArchive& zip, const std::string& sourcePart);

struct TXlsxSheetEntry {
    std::string Name;
    std::string RelationshipId;
    bool Hidden = false;
};

struct TXlsxWorkbookPart {
    std::vector<TXlsxSheetEntry> Sheets;  // every <sheet> in workbook order
    bool Date1904 = false;
};

TXlsxWorkbookPart ReadWorkbookPart(const TZipArchive& zip, const std::string& partName);

// For each cell format (cellXfs) whether its number format shows a date or a time.
std::vector<uint8_t> ReadDateStyles(const TZipArchive& zip, const std::string& partName);

// The shared strings in order: plain and rich-text items with their runs joined, phonetic
// runs left out. Their memory is counted in `budget` (when given), which may refuse it with
// EImportMemoryError.
std::vector<std::string> ReadSharedStrings(const TZipArchive& zip, const std::string& partName,
                                           TMemoryBudget* budget = nullptr);

}  // namespace pelmora
