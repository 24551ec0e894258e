// Any bytes as an .xlsx workbook: listing and reading every worksheet must end in a table or
// in EWorkbookError, never in a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import/core/XlsxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        auto reader = pelmora::OpenXlsxWorkbookFromMemory(std::string(reinterpret_cast<const char*>(data), size));
        for (const std::string& name : reader->WorksheetNames()) {
            try {
                const pelmora::TWorksheetTable table = reader->ReadWorksheet(name);
                for (int32_t record = 1; record <= table.RecordCount(); ++record)
                    for (int32_t column = 0; column < table.FieldCount(); ++column)
                        if (table.Kind(record, column) == pelmora::TCellKind::Text)
                            (void)table.Text(record, column).size();
            } catch (const pelmora::EWorkbookError&) {
            }
        }
    } catch (const pelmora::EWorkbookError&) {
    }
    return 0;
}
