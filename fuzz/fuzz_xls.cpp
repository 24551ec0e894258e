// libFuzzer target for the Excel 97-2003 reader: any bytes must either read or end in
// EWorkbookError.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "import/core/xls/XlsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        auto reader = pelmora::OpenXlsWorkbookFromMemory(bytes);
        for (const std::string& name : reader->WorksheetNames()) {
            const pelmora::TWorksheetTable table = reader->ReadWorksheet(name);
            for (int32_t r = 1; r <= table.RecordCount(); ++r)
                for (int32_t c = 0; c < table.FieldCount(); ++c)
                    (void)table.Text(r, c);
        }
    } catch (const pelmora::EWorkbookError&) {
    }
    return 0;
}
