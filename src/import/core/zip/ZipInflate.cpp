/*
 * Unpacks a zip part from its packed bytes and checks the result against the archive's directory.
 * TRawInflater pulls packed bytes from a libzip file opened for raw reading into a 256 KiB buffer
 * and feeds them to ISA-L's inflate; stored parts pass straight through. TCrcCheckedSource wraps
 * any byte source, accumulates the CRC-32 and length with libdeflate, and compares them when the
 * source reports its end. Every failure becomes an EWorkbookError through Damaged.
 */
#include "import/core/zip/ZipInflate.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zip.h>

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

const char* InflateError(int code)
{
    // Maps ISA-L's negative results to words for the message; any other code gets a generic
    // description.
    switch (code) {
    case ISAL_INVALID_BLOCK:
        return "invalid block type or lengths";
    case ISAL_INVALID_SYMBOL:
        return "invalid literal/length or distance code";
    case ISAL_INVALID_LOOKBACK:
        return "invalid distance too far back";
    default:
        return "invalid packed data";
    }
}

}  // namespace

struct TRawInflater::TState {
    zip_file_t* Packed = nullptr;
    bool Deflated = true;
    std::string PartName;
    inflate_state Stream;
    std::vector<unsigned char> Input = std::vector<unsigned char>(256 * 1024);
    bool InputEnd = false;
    bool StreamEnd = false;
};

TRawInflater::TRawInflater(zip_file* packed, bool deflated, std::string partName) : FState(std::make_unique<TState>())
{
    FState->Packed = packed;
    FState->Deflated = deflated;
    FState->PartName = std::move(partName);
    // A raw deflate stream: a zip entry has neither the zlib header nor its checksum.
    isal_inflate_init(&FState->Stream);
    FState->Stream.crc_flag = ISAL_DEFLATE;
}

TRawInflater::~TRawInflater() = default;

std::size_t TRawInflater::Read(char* buffer, std::size_t size)
{
    TState& s = *FState;
    // A stored part's packed bytes are its content, so they are passed through unchanged.
    if (!s.Deflated) {
        const zip_int64_t got = zip_fread(s.Packed, buffer, size);
        if (got < 0)
            Damaged(s.PartName, zip_file_strerror(s.Packed));
        return std::size_t(got);
    }
    if (s.StreamEnd || size == 0)
        return 0;
    inflate_state& z = s.Stream;
    z.next_out = reinterpret_cast<uint8_t*>(buffer);
    // ISA-L counts output room in 32 bits, so a larger request is cut to UINT32_MAX and returns
    // fewer bytes.
    z.avail_out = uint32_t(std::min<std::size_t>(size, UINT32_MAX));
    const uint32_t wanted = z.avail_out;
    // Inflation continues until the buffer is full or the stream ends, so a short return means the
    // end has been reached.
    while (z.avail_out > 0) {
        if (z.avail_in == 0 && !s.InputEnd) {
            const zip_int64_t got = zip_fread(s.Packed, s.Input.data(), s.Input.size());
            if (got < 0)
                Damaged(s.PartName, zip_file_strerror(s.Packed));
            // A read of 0 marks the packed data as used up, and from then on no further refills
            // are attempted.
            s.InputEnd = got == 0;
            z.next_in = s.Input.data();
            z.avail_in = uint32_t(got);
        }
        const uint32_t roomBefore = z.avail_out;
        const int result = isal_inflate(&z);
        if (result < 0)
            Damaged(s.PartName, InflateError(result));
        // The deflate stream has finished its final block, so every later call returns 0.
        if (z.block_state == ISAL_BLOCK_FINISH) {
            s.StreamEnd = true;
            break;
        }
        // With every packed byte given and no room used, the stream stops short of its end.
        if (z.avail_in == 0 && s.InputEnd && z.avail_out == roomBefore)
            Damaged(s.PartName, "the packed data ends early");
    }
    // The number of bytes written during this call.
    return std::size_t(wanted - z.avail_out);
}

TCrcCheckedSource::TCrcCheckedSource(std::unique_ptr<TByteSource> inner, uint32_t crc, uint64_t size,
                                     std::string partName)
    : FInner(std::move(inner)), FExpectedCrc(crc), FExpectedSize(size), FPartName(std::move(partName))
{}

std::size_t TCrcCheckedSource::Read(char* buffer, std::size_t size)
{
    const std::size_t got = FInner->Read(buffer, size);
    if (got > 0) {
        // Starting from 0, the running value is the CRC-32 of all bytes passed so far.
        FCrc = libdeflate_crc32(FCrc, buffer, got);
        FSize += got;
        return got;
    }
    // The checks run only at the end, first on size and then on CRC. A call asking for 0 bytes
    // also gets 0 back and must not be taken for the end, hence the size > 0 test.
    if (size > 0 && FSize != FExpectedSize)
        Damaged(FPartName, "its size differs from the archive's directory");
    if (size > 0 && FCrc != FExpectedCrc)
        Damaged(FPartName, "CRC error");
    return 0;
}

}  // namespace pelmora
