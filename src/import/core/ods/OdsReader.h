#pragma once
// The reader for OpenDocument spreadsheets (.ods): lists the tables of the content part and
// reads the chosen one (OdsContent.h).
#include <memory>
#include <string>
#include <vector>

#include "import/core/WorkbookReader.h"
#include "import/core/zip/ZipArchive.h"

namespace pelmora {

enum class TZipWorkbookKind { OfficeOpenXml, OpenDocumentSpreadsheet, OtherOpenDocument };

// What a zip archive holds, told by its "mimetype" entry; an archive without one that has a
// content.xml and no [Content_Types].xml counts as an OpenDocument spreadsheet too.
TZipWorkbookKind ZipWorkbookKind(const TZipArchive& zip);

// OpenWorkbook chooses this reader for zip archives that ZipWorkbookKind finds to be
// OpenDocument spreadsheets. Every table is listed, hidden ones included, in document order.
std::unique_ptr<TWorkbookReader> OpenOdsWorkbook(TZipArchive zip);

// The same for a file held in memory; `displayName` names it in messages.
std::unique_ptr<TWorkbookReader> OpenOdsWorkbookFromMemory(std::string bytes,
                                                           const std::string& displayName = "the workbook");

}  // namespace pelmora
