// Any bytes as a text table: reading must end in a table or in EWorkbookError, never in a
// crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "import/core/csv/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        pelmora::fuzz::CheckTable(
            pelmora::ReadCsvTable(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", "fuzz.csv"));
    } catch (const pelmora::EWorkbookError&) {
    }
    return 0;
}
