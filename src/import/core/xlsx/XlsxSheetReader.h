#pragma once
// One worksheet part of an Office Open XML workbook, streamed row by row into a table.
#include <cstdint>
#include <string>
#include <vector>

#include "import/core/WorksheetLimits.h"
#include "import/core/WorksheetTable.h"
#include "import/core/zip/ZipArchive.h"
#include "model/Progress.h"

namespace pelmora {

class TMemoryBudget;

struct TXlsxSheetContext {
    std::string SheetName;  // for messages
    std::string PartName;   // for messages
    // nullptr when the workbook has no shared strings
    const std::vector<std::string>* SharedStrings = nullptr;
    // per cell format: 1 when it shows a date or time
    const std::vector<uint8_t>* DateStyles = nullptr;
    bool Date1904 = false;
    TProgress* Progress = nullptr;    // hears of the rows read; may stop the reading
    TMemoryBudget* Budget = nullptr;  // counts the memory of the cells and the table; may refuse it
};

// The sheet as the import sees it: row 1 gives the column names, rows 2 ... the last row that
// holds a value give the records, columns 1 ... the last column that holds a value in any row.
// Cells that only carry a style do not count. EWorkbookError when the part is damaged, refers
// to shared strings the workbook lacks, spans more than kMaxWorksheetCells or holds more text than
// kMaxWorksheetTextBytes; EOperationCancelled when the context's progress asks to stop;
// EImportMemoryError when the context's budget cannot spare the memory.
TWorksheetTable ReadXlsxSheet(TByteSource& source, const TXlsxSheetContext& context);

}  // namespace pelmora
