#pragma once
// Text tables (.csv, .txt): one table named after the file. The separator (comma, semicolon or
// tab) and the decimal separator come from the data, never from the machine's locale, so that
// a file reads the same everywhere.
#include <memory>
#include <string>
#include <string_view>

#include "import/core/WorkbookReader.h"

namespace pelmora {

class TMemoryBudget;

// The file's one table is named after it: its base name without the extension.
std::unique_ptr<TWorkbookReader> OpenCsvWorkbook(const std::string& path);

// The table in `text` (a UTF-8 byte-order mark at its start is skipped); `tableName` names it
// and `displayName` the file in messages. EWorkbookError when the text is not UTF-8, a quoted
// field has no closing quote, or the table is too large; EOperationCancelled when `progress`,
// which hears of the rows read, asks to stop; EImportMemoryError when `budget` (when given)
// cannot spare the memory of the cells and the table.
TWorksheetTable ReadCsvTable(std::string_view text, const std::string& tableName, const std::string& displayName,
                             TProgress* progress = nullptr, TMemoryBudget* budget = nullptr);

// The separator that the first records use most consistently: ',', ';' or '\t'.
char DetectCsvSeparator(std::string_view text);

// The decimal separator of the numbers in the table: ',' only when the separator is a semicolon
// or a tab and more numbers use a comma than a point.
char DetectCsvDecimal(std::string_view text, char separator);

}  // namespace pelmora
