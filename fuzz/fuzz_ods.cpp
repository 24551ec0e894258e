// Any bytes as an .ods file: listing and reading every table must end in a table or in
// EWorkbookError, never in a crash, a hang or unbounded memory.
//
// Bytes that do not start like a zip archive go straight to the content scanner, cut into
// chunks of a size the first byte chooses, so that mutations reach the XML without first
// breaking the zip checksums, and every place where a chunk can end gets tried.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "FuzzSupport.h"
#include "import/core/ods/OdsContent.h"
#include "import/core/ods/OdsReader.h"

using pelmora::fuzz::CheckTable;
using pelmora::fuzz::TChunkedSource;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        pelmora::fuzz::ReadEveryWorksheet(
            data, size, [](std::string bytes) { return pelmora::OpenOdsWorkbookFromMemory(std::move(bytes)); });
        return 0;
    }
    if (size == 0)
        return 0;
    TChunkedSource source(data + 1, size - 1, std::size_t(data[0]) + 1);
    try {
        for (const auto& [name, table] : pelmora::ReadOdsContent(source, "content.xml"))
            CheckTable(table);
    } catch (const pelmora::EWorkbookError&) {
    }
    return 0;
}
