/*
 * Supplies the bytes of one zip entry through Read(buffer, size) calls. TRawInflater passes stored
 * entries straight from zip_fread, or inflates deflated ones with zlib in raw mode, refilling a
 * 256 KiB input buffer from the entry as needed. TCrcCheckedSource wraps another source, folds
 * each byte it passes into a CRC-32 and a count, and compares both with the expected values when
 * the inner source reports its end. Failures throw EWorkbookError naming the part.
 */
#include "import/core/ZipInflate.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "import/core/WorkbookError.h"

namespace pelmora {

namespace {

[[noreturn]] void Damaged(const std::string& partName, const std::string& detail)
{
    throw EWorkbookError("The workbook is damaged: the part " + partName + " cannot be unpacked (" + detail + ").");
}

}  // namespace

struct TRawInflater::TState {
    zip_file_t* Packed = nullptr;
    bool Deflated = true;
    std::string PartName;
    z_stream Stream{};
    bool StreamReady = false;
    std::vector<unsigned char> Input = std::vector<unsigned char>(256 * 1024);
    bool InputEnd = false;
    bool StreamEnd = false;

    // Ends the zlib stream only when inflateInit2 succeeded, since StreamReady is set just after
    // it.
    ~TState()
    {
        if (StreamReady)
            inflateEnd(&Stream);
    }
};

TRawInflater::TRawInflater(zip_file* packed, bool deflated, std::string partName) : FState(std::make_unique<TState>())
{
    FState->Packed = packed;
    FState->Deflated = deflated;
    FState->PartName = std::move(partName);
    if (deflated) {
        // A raw deflate stream: a zip entry has neither the zlib header nor its checksum.
        if (inflateInit2(&FState->Stream, -MAX_WBITS) != Z_OK)
            throw EWorkbookError("Not enough memory to unpack the part " + FState->PartName + ".");
        FState->StreamReady = true;
    }
}

TRawInflater::~TRawInflater() = default;

std::size_t TRawInflater::Read(char* buffer, std::size_t size)
{
    TState& s = *FState;
    if (!s.Deflated) {
        const zip_int64_t got = zip_fread(s.Packed, buffer, size);
        if (got < 0)
            Damaged(s.PartName, zip_file_strerror(s.Packed));
        return std::size_t(got);
    }
    if (s.StreamEnd || size == 0)
        return 0;
    z_stream& z = s.Stream;
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    // avail_out is a uInt, so a larger request is clamped and one call returns at most UINT_MAX
    // bytes.
    z.avail_out = uInt(std::min<std::size_t>(size, UINT_MAX));
    const uInt wanted = z.avail_out;
    // The loop runs until the caller's buffer is full or the stream ends, so a short return means
    // the end of the entry.
    while (z.avail_out > 0) {
        if (z.avail_in == 0 && !s.InputEnd) {
            const zip_int64_t got = zip_fread(s.Packed, s.Input.data(), s.Input.size());
            if (got < 0)
                Damaged(s.PartName, zip_file_strerror(s.Packed));
            // A zero-byte zip_fread marks the packed data as used up; a failed read throws.
            s.InputEnd = got == 0;
            z.next_in = s.Input.data();
            z.avail_in = uInt(got);
        }
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            s.StreamEnd = true;
            break;
        }
        // Z_BUF_ERROR means no progress: with packed bytes still to come the loop refills,
        // otherwise the entry is cut short.
        if (result == Z_BUF_ERROR) {
            if (z.avail_in == 0 && !s.InputEnd)
                continue;  // more packed bytes to come
            Damaged(s.PartName, "the packed data ends early");
        }
        if (result != Z_OK)
            Damaged(s.PartName, z.msg ? z.msg : "invalid packed data");
    }
    // The count of bytes inflated into the caller's buffer by this call.
    return std::size_t(wanted - z.avail_out);
}

TCrcCheckedSource::TCrcCheckedSource(std::unique_ptr<TByteSource> inner, uint32_t crc, uint64_t size,
                                     std::string partName)
    : FInner(std::move(inner)), FExpectedCrc(crc), FExpectedSize(size), FPartName(std::move(partName))
{
}

std::size_t TCrcCheckedSource::Read(char* buffer, std::size_t size)
{
    const std::size_t got = FInner->Read(buffer, size);
    if (got > 0) {
        FCrc = libdeflate_crc32(FCrc, buffer, got);
        FSize += got;
        return got;
    }
    // Checked once the inner source returns nothing; the size > 0 guard keeps a zero-byte request,
    // which also returns 0, from being taken as the end.
    if (size > 0 && FSize != FExpectedSize)
        Damaged(FPartName, "its size differs from the archive's directory");
    if (size > 0 && FCrc != FExpectedCrc)
        Damaged(FPartName, "CRC error");
    return 0;
}

}  // namespace pelmora
