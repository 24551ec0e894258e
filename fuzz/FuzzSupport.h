#pragma once
// What the fuzz targets share: a byte source that hands out its data in chunks of a chosen size,
// so that every place where a chunk can end gets tried, and a walk over every cell of a table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "import/core/WorkbookReader.h"
#include "import/core/WorksheetTable.h"
#include "import/core/zip/ZipArchive.h"

namespace pelmora::fuzz {

class TChunkedSource final : public TByteSource {
public:
    TChunkedSource(const uint8_t* data, std::size_t size, std::size_t chunk) : FData(data), FSize(size), FChunk(chunk)
    {}
    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min({size, FChunk, FSize - FPos});
        std::memcpy(buffer, FData + FPos, count);
        FPos += count;
        return count;
    }

private:
    const uint8_t* FData;
    std::size_t FSize;
    std::size_t FChunk;
    std::size_t FPos = 0;
};

inline void CheckTable(const TWorksheetTable& table)
{
    for (int32_t record = 1; record <= table.RecordCount(); ++record)
        for (int32_t column = 0; column < table.FieldCount(); ++column)
            if (table.Kind(record, column) == TCellKind::Text)
                (void)table.Text(record, column).size();
}

// Opens a workbook from the bytes with `open` and reads every worksheet it lists; a worksheet
// that cannot be read does not keep the others from being tried.
template <class TOpen>
void ReadEveryWorksheet(const uint8_t* data, std::size_t size, TOpen open)
{
    try {
        const std::unique_ptr<TWorkbookReader> reader = open(std::string(reinterpret_cast<const char*>(data), size));
        for (const std::string& name : reader->WorksheetNames()) {
            try {
                CheckTable(reader->ReadWorksheet(name));
            } catch (const EWorkbookError&) {
            }
        }
    } catch (const EWorkbookError&) {
    }
}

}  // namespace pelmora::fuzz
