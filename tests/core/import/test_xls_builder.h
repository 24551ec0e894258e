#pragma once
// A small writer of Excel 97-2003 workbooks for the reader's tests and benchmark: it lays out
// exactly the records a case needs, which a spreadsheet program would never write (a formula
// without its text result, a chart sheet, a shared-string table that changes its character
// width at a break, damaged lengths) and wraps them in a compound file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pelmora::test {

using TBytes = std::vector<uint8_t>;

class TData {
public:
    TData& U8(uint32_t v)
    {
        FBytes.push_back(uint8_t(v));
        return *this;
    }
    TData& U16(uint32_t v)
    {
        U8(v & 0xFF);
        return U8((v >> 8) & 0xFF);
    }
    TData& U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        return U16(v >> 16);
    }
    TData& F64(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        U32(uint32_t(bits));
        return U32(uint32_t(bits >> 32));
    }
    TData& Raw(const std::string& s)
    {
        FBytes.insert(FBytes.end(), s.begin(), s.end());
        return *this;
    }
    // An 8-bit XLUnicodeString: count, option byte 0, Latin-1 characters.
    TData& Str16(const std::string& s)
    {
        U16(uint32_t(s.size()));
        U8(0);
        return Raw(s);
    }
    TData& Str8(const std::string& s)
    {
        U8(uint32_t(s.size()));
        U8(0);
        return Raw(s);
    }
    const TBytes& Bytes() const { return FBytes; }

private:
    TBytes FBytes;
};

inline void Record(TBytes& out, uint16_t type, const TBytes& data)
{
    out.push_back(uint8_t(type));
    out.push_back(uint8_t(type >> 8));
    out.push_back(uint8_t(data.size()));
    out.push_back(uint8_t(data.size() >> 8));
    out.insert(out.end(), data.begin(), data.end());
}
inline void Record(TBytes& out, uint16_t type, const TData& data) { Record(out, type, data.Bytes()); }

inline TBytes Bof(uint16_t kind, uint16_t version = 0x0600)
{
    TBytes out;
    Record(out, 0x0809, TData().U16(version).U16(kind).U16(0).U16(0).U32(0).U32(0));
    return out;
}
inline TBytes Eof()
{
    TBytes out;
    Record(out, 0x000A, TBytes{});
    return out;
}
inline void Append(TBytes& out, const TBytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline TBytes NumberCell(uint16_t row, uint16_t col, double v, uint16_t xf = 0)
{
    TBytes out;
    Record(out, 0x0203, TData().U16(row).U16(col).U16(xf).F64(v));
    return out;
}
inline TBytes LabelSstCell(uint16_t row, uint16_t col, uint32_t index)
{
    TBytes out;
    Record(out, 0x00FD, TData().U16(row).U16(col).U16(0).U32(index));
    return out;
}

struct TSheet {
    std::string Name;
    TBytes Cells;      // the records between the sheet's BOF and EOF
    uint8_t Type = 0;  // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    uint8_t Visibility = 0;
    uint16_t BofKind = 0x0010;
};

// XF 0 has General, XF 1 the built-in date format 14, XF 2 the custom format 164.
constexpr uint16_t kXfGeneral = 0, kXfDate = 1, kXfCustomDate = 2;

// The workbook stream: globals (BOF, `extraGlobals`, formats, XFs, sheet list, `sst` records
// as given, EOF) then each sheet's substream.
inline TBytes WorkbookStream(const std::vector<TSheet>& sheets, const TBytes& sst = {}, const TBytes& extraGlobals = {},
                             const std::string& customFormat = "yyyy-mm-dd")
{
    TBytes globals = Bof(0x0005);
    Append(globals, extraGlobals);
    Record(globals, 0x041E, TData().U16(164).Str16(customFormat));
    for (uint16_t format : {0, 14, 164})
        Record(globals, 0x00E0, TData().U16(0).U16(format).U16(0).U16(0).U16(0).U16(0).U32(0).U32(0).U16(0));
    std::vector<std::size_t> offsetPatch;
    for (const TSheet& s : sheets) {
        offsetPatch.push_back(globals.size() + 4);
        Record(globals, 0x0085, TData().U32(0).U8(s.Visibility).U8(s.Type).Str8(s.Name));
    }
    Append(globals, sst);
    Append(globals, Eof());
    TBytes stream = globals;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const uint32_t offset = uint32_t(stream.size());
        std::memcpy(stream.data() + offsetPatch[i], &offset, 4);
        Append(stream, Bof(sheets[i].BofKind));
        Append(stream, sheets[i].Cells);
        Append(stream, Eof());
    }
    return stream;
}

// A compound file with one stream in the root storage. Streams under 4096 bytes are padded
// to 4096 so that they need no mini stream; the readers stop at the last EOF record.
inline TBytes CompoundFile(TBytes stream, const std::u16string& name = u"Workbook", unsigned sectorShift = 9)
{
    const std::size_t sector = std::size_t(1) << sectorShift;
    if (stream.size() < 4096)
        stream.resize(4096, 0);
    const std::size_t streamSectors = (stream.size() + sector - 1) / sector;
    const std::size_t perFat = sector / 4;
    std::size_t fatSectors = 1;
    while (fatSectors * perFat < streamSectors + 1 + fatSectors)
        ++fatSectors;
    if (fatSectors > 109)
        return {};  // would need DIFAT sectors; use a larger sectorShift
    // Layout: FAT sectors, the directory sector, the stream.
    const uint32_t dirSector = uint32_t(fatSectors);
    const uint32_t firstStream = dirSector + 1;
    TBytes out(sector * (1 + fatSectors + 1 + streamSectors), 0);
    auto put16 = [&](std::size_t at, uint32_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](std::size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), signature, 8);
    put16(0x18, 0x3E);
    put16(0x1A, sectorShift == 9 ? 3 : 4);
    put16(0x1C, 0xFFFE);
    put16(0x1E, sectorShift);
    put16(0x20, 6);
    put32(0x2C, uint32_t(fatSectors));
    put32(0x30, dirSector);
    put32(0x38, 4096);
    put32(0x3C, 0xFFFFFFFE);
    put32(0x44, 0xFFFFFFFE);
    for (uint32_t i = 0; i < 109; ++i)
        put32(0x4C + 4 * i, i < fatSectors ? i : 0xFFFFFFFF);
    auto fat = [&](uint32_t index, uint32_t value) {
        put32(sector * (1 + index / perFat) + 4 * (index % perFat), value);
    };
    for (uint32_t i = 0; i < fatSectors * perFat; ++i)
        fat(i, 0xFFFFFFFF);
    for (uint32_t i = 0; i < fatSectors; ++i)
        fat(i, 0xFFFFFFFD);
    fat(dirSector, 0xFFFFFFFE);
    for (uint32_t i = 0; i < streamSectors; ++i)
        fat(firstStream + i, i + 1 < streamSectors ? firstStream + i + 1 : 0xFFFFFFFE);
    auto entry = [&](std::size_t index, const std::u16string& entryName, uint8_t type, uint32_t child, uint32_t start,
                     uint64_t size) {
        const std::size_t at = sector * (1 + dirSector) + 128 * index;
        for (std::size_t k = 0; k < entryName.size(); ++k)
            put16(at + 2 * k, entryName[k]);
        put16(at + 0x40, uint32_t(2 * (entryName.size() + 1)));
        out[at + 0x42] = type;
        out[at + 0x43] = 1;
        put32(at + 0x44, 0xFFFFFFFF);
        put32(at + 0x48, 0xFFFFFFFF);
        put32(at + 0x4C, child);
        put32(at + 0x74, start);
        put32(at + 0x78, uint32_t(size));
        put32(at + 0x7C, uint32_t(size >> 32));
    };
    entry(0, u"Root Entry", 5, 1, 0xFFFFFFFE, 0);
    entry(1, name, 2, 0xFFFFFFFF, firstStream, stream.size());
    for (std::size_t k = 2; k < sector / 128; ++k)
        entry(k, u"", 0, 0xFFFFFFFF, 0, 0);
    std::memcpy(out.data() + sector * (1 + firstStream), stream.data(), stream.size());
    return out;
}

}  // namespace pelmora::test
