#pragma once
// The import with the workbook-opening step handed in: tests give it a reader that returns
// prepared tables, the command-line tool the workbook it has opened already.
#include <functional>
#include <memory>
#include <string>

#include "import/core/ImportProcedure.h"
#include "import/core/WorkbookReader.h"

namespace pelmora {

using TWorkbookOpener = std::function<std::unique_ptr<TWorkbookReader>(const std::string& path)>;

// ImportPrices, opening the chosen file with `open` instead of OpenWorkbook.
TImportResult ImportPricesWith(TImportHost& host, TAssetGroup& group, const TWorkbookOpener& open,
                               const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
