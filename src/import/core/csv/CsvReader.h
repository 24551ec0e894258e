#pragma once
// Text tables (.csv, .txt): one table named after the file. The separator (comma, semicolon or
// tab) and the decimal separator come from the data, never from the machine's locale, so that
// a file reads the same everywhere.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// One record of a text table: the texts of its fields as written (quotes removed) and the line
// of the file it starts on.
struct TCsvRecord {
    int64_t Line = 0;
    std::vector<std::string> Fields;
};

// The records of a small text table for readers that take the fields as texts (names that look
// like numbers or dates stay as written). Separator and decimal separator come from the data as
// for ReadCsvTable, which refuses the same texts; `decimal`, when given, gets the decimal
// separator. Empty lines are left out.
std::vector<TCsvRecord> ReadCsvRecords(std::string_view text, const std::string& displayName, char* decimal = nullptr);

// A field as a number whose decimal separator is `decimal` (see DetectCsvDecimal), blanks around
// it allowed; false when it is none.
bool ParseCsvNumber(std::string_view text, char decimal, double& value);

}  // namespace pelmora
