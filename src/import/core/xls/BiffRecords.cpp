/*
 * Decodes the little-endian values of the Excel 97-2003 record stream and walks its records.
 * TRecordCursor steps over type-and-length headers in a byte vector it only refers to.
 * TContinuedData gathers a record and the CONTINUE records right after it into segments that its
 * readers consume in order. Byte and integer reads cross segment breaks freely, while Characters
 * re-reads an option byte at each break to pick the character width. Text always leaves as UTF-8,
 * through Utf16ToUtf8 for string records and CodePageText for 8-bit texts, and damaged data ends
 * in ThrowDamagedWorkbook.
 */
#include "import/core/xls/BiffRecords.h"

#include <algorithm>
#include <cstring>

#include "import/core/xls/CfbFile.h"
#include "model/Utf8.h"

namespace pelmora::biff {

namespace {

// Joins a high surrogate with the low one right after it into one code point. For example, 0xD83D
// then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any surrogate without its partner
// becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& units)
{
    std::string out;
    // Reserves one byte per unit, the least any unit needs; longer encodings grow the string.
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00), out);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            AppendUtf8(0xFFFD, out);  // a lone surrogate
        } else {
            AppendUtf8(u, out);
        }
    }
    return out;
}

}  // namespace

// Assembles the eight bytes low word first into a 64-bit pattern, then copies the bits into a
// double with memcpy rather than reading through a cast pointer.
double F64(const uint8_t* p)
{
    uint64_t bits = uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// With bit 1 set, the upper 30 bits are a signed integer; with it clear, they are the top bits of
// a double whose low word is zero. Bit 0 then divides by 100. For example, rk 0x4D3 (1235) has
// both bits set: 1235 >> 2 = 308, so the value is 3.08.
double RkValue(uint32_t rk)
{
    double value;
    if (rk & 2) {
        value = double(int32_t(rk) >> 2);
    } else {
        // Masking clears the two flag bits before they become the double's high word.
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100.0 : value;
}

// Fills `record` from the 4-byte header at FPos and moves past its data. record.Data points into
// the stream, so it is valid only as long as that vector is. A header that does not fit returns
// false; a body that does not fit throws.
bool TRecordCursor::Next(TRecord& record)
{
    if (FPos + 4 > FStream.size())
        return false;
    const uint8_t* p = FStream.data() + FPos;
    record.Type = U16(p);
    record.Size = U16(p + 2);
    record.Offset = FPos;
    // Checked before Data is handed out. For example, a 100-byte stream with FPos 90 and Size 8
    // needs 90 + 4 + 8 = 102 bytes and throws.
    if (FPos + 4 + record.Size > FStream.size())
        ThrowDamagedWorkbook("a record at offset " + std::to_string(FPos) + " runs past the end of the workbook data");
    record.Data = p + 4;
    FPos += 4 + std::size_t(record.Size);
    return true;
}

bool TRecordCursor::PeekType(uint16_t& type) const
{
    if (FPos + 4 > FStream.size())
        return false;
    type = U16(FStream.data() + FPos);
    return true;
}

// Collects the first record and each CONTINUE record that follows it directly. The shared cursor
// ends just past the last one, so the caller's next Next() sees the record after them.
TContinuedData::TContinuedData(const TRecord& first, TRecordCursor& cursor)
{
    FSegments.push_back({first.Data, first.Size});
    uint16_t type = 0;
    TRecord next;
    while (cursor.PeekType(type) && type == kContinue && cursor.Next(next))
        FSegments.push_back({next.Data, next.Size});
}

// Moves over spent segments, empty CONTINUE records included, and is true only once the last one
// is spent. Every read calls it first, so a value may start in the next segment.
bool TContinuedData::AtEnd()
{
    while (SegmentExhausted() && FSeg + 1 < FSegments.size()) {
        ++FSeg;
        FPos = 0;
    }
    return SegmentExhausted();
}

uint8_t TContinuedData::U8()
{
    if (AtEnd())
        ThrowDamagedWorkbook("a text or string table ends early");
    return FSegments[FSeg].Data[FPos++];
}

// Each byte comes through U8, so a value split by a CONTINUE break is still read whole.
uint16_t TContinuedData::U16()
{
    const uint16_t lo = U8();
    return uint16_t(lo | (U8() << 8));
}

uint32_t TContinuedData::U32()
{
    const uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
}

// Advances in segment-sized steps. `count` is 64-bit because runs * 4 plus a 32-bit phonetic size
// can pass 32 bits.
void TContinuedData::Skip(uint64_t count)
{
    while (count > 0) {
        if (AtEnd())
            ThrowDamagedWorkbook("a text or string table ends early");
        const std::size_t step = std::size_t(std::min<uint64_t>(count, FSegments[FSeg].Size - FPos));
        FPos += step;
        count -= step;
    }
}

// Collects units until `count` are read: two bytes per unit when highByte is set, otherwise one
// byte taken as the code point itself.
std::string TContinuedData::Characters(uint32_t count, bool highByte)
{
    std::u16string units;
    units.reserve(count);
    while (units.size() < count) {
        if (SegmentExhausted()) {
            // Character data that goes on in a CONTINUE record starts there with a fresh
            // option byte: the rest may be stored in the other width.
            if (FSeg + 1 >= FSegments.size())
                ThrowDamagedWorkbook("a text or string table ends early");
            ++FSeg;
            FPos = 0;
            highByte = (U8() & 1) != 0;
            continue;
        }
        const TSegment& seg = FSegments[FSeg];
        if (highByte) {
            while (units.size() < count && FPos + 2 <= seg.Size) {
                units.push_back(char16_t(seg.Data[FPos] | (seg.Data[FPos + 1] << 8)));
                FPos += 2;
            }
            // An odd byte left over in 16-bit mode is refused rather than joined with the next
            // segment, whose first byte is an option byte.
            if (units.size() < count && FPos + 1 == seg.Size)
                ThrowDamagedWorkbook("a 16-bit character is split between records");
        } else {
            while (units.size() < count && FPos < seg.Size)
                units.push_back(char16_t(seg.Data[FPos++]));
        }
    }
    return Utf16ToUtf8(units);
}

// Option bits: 0x01 means 16-bit characters, 0x04 a phonetic block with a 32-bit size, and 0x08
// rich-text runs with a 16-bit count. Both counts come before the characters and their data after.
// For example, 3 runs and extSize 10 skip 3 * 4 + 10 = 22 bytes.
std::string TContinuedData::UnicodeStringBody(uint32_t count)
{
    const uint8_t options = U8();
    const bool highByte = (options & 0x01) != 0;
    const bool extended = (options & 0x04) != 0;
    const bool rich = (options & 0x08) != 0;
    const uint16_t runs = rich ? U16() : 0;
    const uint32_t extSize = extended ? U32() : 0;
    std::string text = Characters(count, highByte);
    Skip(uint64_t(runs) * 4 + extSize);
    return text;
}

std::string TContinuedData::UnicodeString16()
{
    const uint16_t count = U16();
    return UnicodeStringBody(count);
}

std::string TContinuedData::UnicodeString8()
{
    const uint8_t count = U8();
    return UnicodeStringBody(count);
}

// Maps each byte to one code point: bytes 0x80-0x9F go through the table, and every other byte
// maps to itself.
std::string CodePageText(const uint8_t* data, std::size_t size)
{
    // 0x80-0x9F of windows-1252; the rest is Latin-1.
    static const uint16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t c = data[i];
        AppendUtf8((c >= 0x80 && c < 0xA0) ? high[c - 0x80] : c, out);
    }
    return out;
}

}  // namespace pelmora::biff
