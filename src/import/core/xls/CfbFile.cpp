/*
 * Reads a compound file in steps the constructor fixes: header checks, then the allocation table
 * (FAT) gathered through the header and the DIFAT sectors, then the directory, and last the mini
 * allocation table when the header names one. ReadRootStream later searches the root's directory
 * tree and copies a stream's sectors through CopyChain. It reads from the file itself or, for
 * streams under the cutoff, from the mini stream held in the root entry's chain. Sector indices,
 * chain lengths and byte ranges are checked, and each failure throws through ThrowDamagedWorkbook,
 * which the record and worksheet readers use too.
 */
#include "import/core/xls/CfbFile.h"

#include <algorithm>
#include <cstring>

#include "import/core/WorkbookError.h"

namespace pelmora {

namespace {

// Allocation table markers for free and end-of-chain sectors; kNoStream marks an absent directory
// link.
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 512;
// The header itself lists the first 109 allocation table sectors.
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr std::size_t kDirEntrySize = 128;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32); }

// Folds only ASCII letters, so SameName matches other characters exactly.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool SameName(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

}  // namespace

// Shared by the container, record and worksheet readers so their damage reports have one wording.
void ThrowDamagedWorkbook(const std::string& detail)
{
    throw EWorkbookError("The workbook is damaged and cannot be read (" + detail + ").");
}

TCfbFile::TCfbFile(const std::vector<uint8_t>& bytes) : FBytes(bytes)
{
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // A file shorter than a header, or one with another signature, is refused before any field is
    // read.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), signature, 8) != 0)
        ThrowDamagedWorkbook("the file header is incomplete");
    const uint8_t* h = bytes.data();
    const uint16_t sectorShift = U16(h + 0x1E);
    const uint16_t miniShift = U16(h + 0x20);
    // Only shifts 9 and 12 (512- and 4096-byte sectors) are accepted, and below that only 64-byte
    // mini sectors and a 4096-byte cutoff.
    if (sectorShift != 9 && sectorShift != 12)
        ThrowDamagedWorkbook("unknown sector size");
    if (miniShift != 6)
        ThrowDamagedWorkbook("unknown mini sector size");
    FSectorSize = 1u << sectorShift;
    FMiniSectorSize = 1u << miniShift;
    FMiniCutoff = U32(h + 0x38);
    if (FMiniCutoff != 4096)
        ThrowDamagedWorkbook("unknown mini stream cutoff");
    // The FAT must exist before the directory, whose sectors are found through it.
    LoadFat();
    LoadDirectory(U32(h + 0x30));

    const uint32_t miniFatStart = U32(h + 0x3C);
    const uint32_t miniFatSectors = U32(h + 0x40);
    // Both end-of-chain and free count as no mini table. FMiniFat then stays empty, and any
    // non-empty small stream fails in CopyChain with a broken chain.
    if (miniFatStart != kEndOfChain && miniFatStart != kFreeSector && miniFatSectors > 0) {
        // Bounding the count by the file's sectors keeps a damaged header from requesting a huge
        // read.
        if (miniFatSectors > SectorCount())
            ThrowDamagedWorkbook("mini allocation table larger than the file");
        const std::vector<uint8_t> raw =
            ReadChain(miniFatStart, uint64_t(miniFatSectors) * FSectorSize, "mini allocation table");
        FMiniFat.resize(raw.size() / 4);
        for (std::size_t i = 0; i < FMiniFat.size(); ++i)
            FMiniFat[i] = U32(raw.data() + 4 * i);
    }
}

uint32_t TCfbFile::SectorCount() const
{
    // Sector n starts at (n + 1) * sector size; a last sector cut short still counts, the
    // readers check each byte range they copy.
    const std::size_t body = FBytes.size() > FSectorSize ? FBytes.size() - FSectorSize : 0;
    // For example, 512-byte sectors and a 2,000-byte file leave a body of 1,488 bytes, which
    // rounds up to 3 sectors. The cap keeps counts below the end-of-chain marker.
    return uint32_t(std::min<std::size_t>((body + FSectorSize - 1) / FSectorSize, kEndOfChain - 1));
}

// Builds FFat as one flat array of links from every listed FAT sector, so FFat[n] is the sector
// after n.
void TCfbFile::LoadFat()
{
    const uint8_t* h = FBytes.data();
    const uint32_t fatSectors = U32(h + 0x2C);
    const uint32_t sectors = SectorCount();
    if (fatSectors == 0 || fatSectors > sectors)
        ThrowDamagedWorkbook("allocation table size out of range");

    // Where the allocation table's sectors are: 109 in the header, the rest in a chain of
    // DIFAT sectors whose last entry points to the next one.
    std::vector<uint32_t> fatSectorList;
    fatSectorList.reserve(fatSectors);
    for (uint32_t i = 0; i < kHeaderDifatEntries && fatSectorList.size() < fatSectors; ++i)
        fatSectorList.push_back(U32(h + 0x4C + 4 * i));
    uint32_t difat = U32(h + 0x44);
    uint32_t difatCount = 0;
    // Each DIFAT sector holds FSectorSize / 4 entries, and the last of them links onward; for
    // example, a 512-byte sector lists 127.
    const uint32_t perDifat = FSectorSize / 4 - 1;
    while (fatSectorList.size() < fatSectors) {
        // Bounding both the index and the number of DIFAT sectors visited by the sector count
        // makes a looping DIFAT chain throw instead of spinning.
        if (difat >= sectors || ++difatCount > sectors)
            ThrowDamagedWorkbook("broken chain of allocation table sectors");
        // Sector n follows the first sector-sized block, which holds the header, so it starts at
        // (n + 1) * sector size.
        const std::size_t offset = std::size_t(difat + 1) * FSectorSize;
        if (offset + FSectorSize > FBytes.size())
            ThrowDamagedWorkbook("allocation table sector outside the file");
        const uint8_t* p = FBytes.data() + offset;
        for (uint32_t i = 0; i < perDifat && fatSectorList.size() < fatSectors; ++i)
            fatSectorList.push_back(U32(p + 4 * i));
        difat = U32(p + 4 * perDifat);
    }

    FFat.reserve(std::size_t(fatSectors) * (FSectorSize / 4));
    for (uint32_t s : fatSectorList) {
        if (s >= sectors)
            ThrowDamagedWorkbook("allocation table sector outside the file");
        const std::size_t offset = std::size_t(s + 1) * FSectorSize;
        if (offset + FSectorSize > FBytes.size())
            ThrowDamagedWorkbook("allocation table sector outside the file");
        const uint8_t* p = FBytes.data() + offset;
        for (uint32_t i = 0; i < FSectorSize / 4; ++i)
            FFat.push_back(U32(p + 4 * i));
    }
}

// Follows links until end of chain. `limit` bounds the length, so a cycle throws rather than
// growing without end; LoadDirectory passes the file's sector count.
std::vector<uint32_t> TCfbFile::Chain(const std::vector<uint32_t>& fat, uint32_t first, uint64_t limit,
                                      const char* what) const
{
    std::vector<uint32_t> chain;
    uint32_t s = first;
    while (s != kEndOfChain) {
        if (s >= fat.size())
            ThrowDamagedWorkbook(std::string("sector chain of the ") + what + " leaves the allocation table");
        if (chain.size() >= limit)
            ThrowDamagedWorkbook(std::string("sector chain of the ") + what + " is longer than its size or loops");
        chain.push_back(s);
        s = fat[s];
    }
    return chain;
}

namespace {

// Follows `fat` from `first` for as many sectors as `size` bytes need and copies them from
// `source`, where sector n starts at base + n * sectorSize. A chain may run on beyond the
// size (writers round up); it is followed only as far as the size.
std::vector<uint8_t> CopyChain(const std::vector<uint32_t>& fat, uint32_t first, uint64_t size,
                               const std::vector<uint8_t>& source, std::size_t base, uint32_t sectorSize,
                               const char* what)
{
    std::vector<uint8_t> out;
    if (size == 0)
        return out;
    // A stream larger than its source cannot fit, which also caps the reservation below.
    if (size > source.size())
        ThrowDamagedWorkbook(std::string("the ") + what + " is larger than the file");
    // For example, 1,000 bytes in 512-byte sectors need (1000 + 511) / 512 = 2 sectors.
    const uint64_t needed = (size + sectorSize - 1) / sectorSize;
    std::vector<uint32_t> chain;
    chain.reserve(std::size_t(needed));
    uint32_t s = first;
    // Only the needed links are followed, so whatever the chain holds past them is never examined.
    while (chain.size() < needed) {
        if (s >= fat.size())
            ThrowDamagedWorkbook(std::string("the sector chain of the ") + what + " is broken");
        chain.push_back(s);
        s = fat[s];
    }
    // A loop shows as a sector used twice.
    std::vector<uint32_t> sorted = chain;
    // Sorting a copy keeps the chain's order for copying while duplicates become neighbours.
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        ThrowDamagedWorkbook(std::string("the sector chain of the ") + what + " loops");
    out.resize(std::size_t(size));
    std::size_t done = 0;
    for (uint32_t sector : chain) {
        const std::size_t offset = base + std::size_t(sector) * sectorSize;
        // The last sector contributes only what remains; for example, 1,000 bytes take 512 and
        // then 488.
        const std::size_t count = std::min<std::size_t>(sectorSize, out.size() - done);
        // The range check also covers a last sector cut short by the end of the file.
        if (offset + count > source.size())
            ThrowDamagedWorkbook(std::string("the ") + what + " runs past the end of the file");
        std::memcpy(out.data() + done, source.data() + offset, count);
        done += count;
    }
    return out;
}

}  // namespace

std::vector<uint8_t> TCfbFile::ReadChain(uint32_t first, uint64_t size, const char* what) const
{
    // The base is one sector because file sector n starts after the header block.
    return CopyChain(FFat, first, size, FBytes, FSectorSize, FSectorSize, what);
}

// Small streams live in the mini stream, which is the root entry's regular chain addressed in
// 64-byte mini sectors through FMiniFat. The mini stream is read again on each call.
std::vector<uint8_t> TCfbFile::ReadMiniChain(uint32_t first, uint64_t size) const
{
    if (FEntries.empty())
        ThrowDamagedWorkbook("no root entry");
    const TDirEntry& root = FEntries[0];
    const std::vector<uint8_t> mini = ReadChain(root.Start, root.Size, "mini stream");
    return CopyChain(FMiniFat, first, size, mini, 0, FMiniSectorSize, "stream in the mini stream");
}

// Reads the directory chain whole, its size being the chain length times the sector size, and
// decodes each 128-byte entry. Entry 0 must be the root storage (type 5).
void TCfbFile::LoadDirectory(uint32_t firstSector)
{
    const std::vector<uint32_t> chain = Chain(FFat, firstSector, SectorCount(), "directory");
    if (chain.empty())
        ThrowDamagedWorkbook("empty directory");
    const std::vector<uint8_t> raw = ReadChain(firstSector, uint64_t(chain.size()) * FSectorSize, "directory");
    const std::size_t count = raw.size() / kDirEntrySize;
    FEntries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + i * kDirEntrySize;
        TDirEntry& e = FEntries[i];
        // The name length is in bytes including the terminator and is capped at the 64-byte name
        // field; reading also stops at the first zero unit.
        const uint16_t nameBytes = std::min<uint16_t>(U16(p + 0x40), 64);
        for (uint16_t k = 0; k + 1 < nameBytes; k += 2) {
            const char16_t c = char16_t(U16(p + k));
            if (c == 0)
                break;
            e.Name.push_back(c);
        }
        e.Type = p[0x42];
        e.Left = U32(p + 0x44);
        e.Right = U32(p + 0x48);
        e.Child = U32(p + 0x4C);
        e.Start = U32(p + 0x74);
        e.Size = U64(p + 0x78);
        if (FSectorSize == 512)
            e.Size &= 0xFFFFFFFFu;  // version 3 files leave the high half undefined
    }
    if (FEntries[0].Type != 5)
        ThrowDamagedWorkbook("the directory has no root entry");
}

std::optional<std::vector<uint8_t>> TCfbFile::ReadRootStream(const std::u16string& name) const
{
    // The root's children form a tree through their left and right links; walk it with a
    // stack and a visited mark so that a damaged tree cannot loop.
    std::vector<bool> visited(FEntries.size(), false);
    std::vector<uint32_t> stack{FEntries[0].Child};
    while (!stack.empty()) {
        const uint32_t id = stack.back();
        stack.pop_back();
        if (id == kNoStream)
            continue;
        if (id >= FEntries.size() || visited[id])
            ThrowDamagedWorkbook("the directory tree is broken");
        visited[id] = true;
        const TDirEntry& e = FEntries[id];
        // Only stream entries (type 2) match. Because the walk follows only Left and Right,
        // storages are passed over and their children are never visited.
        if (e.Type == 2 && SameName(e.Name, name)) {
            // Checked first, so a declared size larger than the file fails at once.
            if (e.Size > FBytes.size())
                ThrowDamagedWorkbook("a stream is larger than the file");
            // For example, a 3,000-byte stream is read from mini sectors, while a 4,096-byte one
            // is read from regular sectors.
            if (e.Size < FMiniCutoff)
                return ReadMiniChain(e.Start, e.Size);
            return ReadChain(e.Start, e.Size, "workbook stream");
        }
        stack.push_back(e.Left);
        stack.push_back(e.Right);
    }
    return std::nullopt;
}

}  // namespace pelmora
