#pragma once
// Excel 97-2003 workbooks (.xls): BIFF8 records in a compound-file container; the older
// BIFF5 workbook stream ("Book") is read as well. Formula cells give the result that the
// file stores.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/core/WorkbookReader.h"

namespace pelmora {

// Opens the workbook file at `path`; EWorkbookError when it cannot be read.
std::unique_ptr<TWorkbookReader> OpenXlsWorkbook(const std::string& path);

// The same for a workbook already in memory (the whole file's bytes).
std::unique_ptr<TWorkbookReader> OpenXlsWorkbookFromMemory(const std::vector<uint8_t>& bytes);

}  // namespace pelmora
