#include "import/core/WorkbookReader.h"

namespace pelmora {

std::unique_ptr<TWorkbookReader> OpenXlsxWorkbook(const std::string& path)
{
    throw EWorkbookError("Reading this kind of workbook is not available yet: " + path);
}

}  // namespace pelmora
