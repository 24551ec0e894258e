#pragma once
// The reader for Office Open XML workbooks (.xlsx, .xlsm).
#include <memory>
#include <string>

#include "import/core/WorkbookReader.h"
#include "import/core/zip/ZipArchive.h"

namespace pelmora {

// OpenWorkbook chooses this reader for files that start like a zip archive.
std::unique_ptr<TWorkbookReader> OpenXlsxWorkbook(const std::string& path);
std::unique_ptr<TWorkbookReader> OpenXlsxWorkbook(TZipArchive zip);

// The same for a workbook held in memory; `displayName` names it in messages.
std::unique_ptr<TWorkbookReader> OpenXlsxWorkbookFromMemory(std::string bytes,
                                                            const std::string& displayName = "the workbook");

}  // namespace pelmora
