// Any bytes as an .xlsx workbook: listing and reading every worksheet must end in a table or
// in EWorkbookError, never in a crash, a hang or unbounded memory.
//
// Bytes that do not start like a zip archive go straight to the sheet scanner, cut into chunks
// of a size the first byte chooses, so that mutations reach the XML without first breaking the
// zip checksums, and every place where a chunk can end gets tried.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "import/core/xlsx/XlsxReader.h"
#include "import/core/xlsx/XlsxSheetReader.h"

using pelmora::fuzz::CheckTable;
using pelmora::fuzz::TChunkedSource;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        pelmora::fuzz::ReadEveryWorksheet(
            data, size, [](std::string bytes) { return pelmora::OpenXlsxWorkbookFromMemory(std::move(bytes)); });
        return 0;
    }
    if (size == 0)
        return 0;
    static const std::vector<std::string> sharedStrings = {"Date", "A", "", "caf\xC3\xA9"};
    static const std::vector<uint8_t> dateStyles = {0, 1, 0};
    pelmora::TXlsxSheetContext context;
    context.SheetName = "Fuzz";
    context.PartName = "xl/worksheets/sheet1.xml";
    context.SharedStrings = &sharedStrings;
    context.DateStyles = &dateStyles;
    context.Date1904 = (data[0] & 0x80) != 0;
    TChunkedSource source(data + 1, size - 1, std::size_t(data[0] & 0x7F) + 1);
    try {
        CheckTable(pelmora::ReadXlsxSheet(source, context));
    } catch (const pelmora::EWorkbookError&) {
    }
    return 0;
}
