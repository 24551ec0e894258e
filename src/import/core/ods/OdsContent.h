#pragma once
// The content part of an OpenDocument spreadsheet (content.xml), streamed with the pull scanner:
// its tables, each read into a table builder.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import/core/ImportMemory.h"
#include "import/core/TableCells.h"
#include "import/core/zip/ZipArchive.h"
#include "model/Progress.h"

namespace pelmora {

// The part that holds the tables.
inline constexpr const char* kOdsContentPart = "content.xml";

// What one pass over the content part found.
struct TOdsContent {
    std::vector<std::string> Names;
    std::vector<std::unique_ptr<TTableCells>> Cells;  // nullptr where the cells were not kept
    std::vector<std::string> TableErrors;             // why a table cannot be read, or empty
    std::string Damage;                               // why the part cannot be read, or empty
};

// One pass over the content part in `source`, named `partName` in messages, into `result`.
// `keep` is the index of the one table whose cells are kept (the pass ends after it), or -1 to
// keep every table while they fit into a few million cells together; `progress` hears of the
// rows read and may stop the pass with EOperationCancelled.
// `budget` (when given) counts the memory of the kept tables: a table it cannot spare is not kept
// while listing (keep -1) and refused with EImportMemoryError when it is the one to read.
void ScanOdsContent(TByteSource& source, const std::string& partName, int keep, TOdsContent& result,
                    TProgress* progress = nullptr, TMemoryBudget* budget = nullptr);

// Every table of a content part as name and table; EWorkbookError when the part is damaged or
// a table is too large.
std::vector<std::pair<std::string, TWorksheetTable>> ReadOdsContent(TByteSource& source, const std::string& partName);

}  // namespace pelmora
