#pragma once
// The compound-file container of Excel 97-2003 workbooks: a small file system of sectors
// chained through an allocation table, with a directory of named streams. Only reading,
// and every sector index and chain is checked, so that a damaged file ends in
// EWorkbookError instead of a loop or a read outside the file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

// EWorkbookError "The workbook is damaged and cannot be read (<detail>)."
[[noreturn]] void ThrowDamagedWorkbook(const std::string& detail);

class TCfbFile {
public:
    // Parses the header, the allocation tables and the directory of `bytes`, which must
    // stay alive while streams are read. EWorkbookError when the container is damaged.
    explicit TCfbFile(const std::vector<uint8_t>& bytes);

    // The content of the stream called `name` (compared without regard to case) in the root
    // storage, or nothing when there is none. EWorkbookError when its sectors are damaged.
    std::optional<std::vector<uint8_t>> ReadRootStream(const std::u16string& name) const;

private:
    struct TDirEntry {
        std::u16string Name;
        uint8_t Type = 0;
        uint32_t Left = 0, Right = 0, Child = 0;
        uint32_t Start = 0;
        uint64_t Size = 0;
    };

    uint32_t SectorCount() const;
    void LoadFat();
    void LoadDirectory(uint32_t firstSector);
    // The sectors of a chain that starts at `first` in `fat`, at most `limit` of them.
    std::vector<uint32_t> Chain(const std::vector<uint32_t>& fat, uint32_t first, uint64_t limit,
                                const char* what) const;
    std::vector<uint8_t> ReadChain(uint32_t first, uint64_t size, const char* what) const;
    std::vector<uint8_t> ReadMiniChain(uint32_t first, uint64_t size) const;

    const std::vector<uint8_t>& FBytes;
    uint32_t FSectorSize = 512;
    uint32_t FMiniSectorSize = 64;
    uint32_t FMiniCutoff = 4096;
    std::vector<uint32_t> FFat;
    std::vector<uint32_t> FMiniFat;
    std::vector<uint8_t> FMiniStream;
    std::vector<TDirEntry> FEntries;
};

}  // namespace pelmora
