#pragma once
// The record layer of the Excel 97-2003 workbook stream: records of type, length and data,
// and the reading of data that a record continues in CONTINUE records (shared strings,
// long texts), where text may switch between 8-bit and 16-bit characters at each break.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::biff {

// Record types the reader needs.
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kFormat = 0x041E,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
double F64(const uint8_t* p);
// The 30-bit packed number of RK and MULRK records.
double RkValue(uint32_t rk);

struct TRecord {
    uint16_t Type = 0;
    uint16_t Size = 0;
    const uint8_t* Data = nullptr;
    std::size_t Offset = 0;  // of the record header in the stream
};

// Walks the records of a stream from an offset. Next() is false at the end of the data and
// raises EWorkbookError for a record whose length runs past it.
class TRecordCursor {
public:
    TRecordCursor(const std::vector<uint8_t>& stream, std::size_t offset) : FStream(stream), FPos(offset) {}
    bool Next(TRecord& record);
    // The type of the next record without moving on; false at the end.
    bool PeekType(uint16_t& type) const;

private:
    const std::vector<uint8_t>& FStream;
    std::size_t FPos;
};

// A record's data together with the CONTINUE records that follow it, read as one sequence
// of bytes, except that character data re-reads its option byte at each break.
class TContinuedData {
public:
    TContinuedData(const TRecord& first, TRecordCursor& cursor);
    // One record that is never continued.
    explicit TContinuedData(const TRecord& only) { FSegments.push_back({only.Data, only.Size}); }
    bool AtEnd();
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    void Skip(uint64_t count);
    // `count` characters, 8-bit (Latin-1) or 16-bit (UTF-16) by `highByte`, as UTF-8.
    std::string Characters(uint32_t count, bool highByte);
    // An XLUnicodeString: 16-bit count, option byte, characters, runs and phonetic data skipped.
    std::string UnicodeString16();
    // The same with an 8-bit count (sheet names).
    std::string UnicodeString8();

private:
    struct TSegment {
        const uint8_t* Data;
        std::size_t Size;
    };
    std::string UnicodeStringBody(uint32_t count);
    bool SegmentExhausted() const { return FPos >= FSegments[FSeg].Size; }
    std::vector<TSegment> FSegments;
    std::size_t FSeg = 0;
    std::size_t FPos = 0;
};

// An 8-bit text in the Windows western code page, as UTF-8 (older workbooks).
std::string CodePageText(const uint8_t* data, std::size_t size);

}  // namespace pelmora::biff
