#pragma once
// A large part unpacked on two threads. libzip inflates a part and computes its CRC-32 on the
// thread that reads it; for the big content of an OpenDocument spreadsheet that thread then
// bounds the whole import while the scanning thread waits. Here the thread that reads ahead
// only inflates the packed bytes (TRawInflater, with ISA-L's inflate, about twice as fast as
// zlib's), and the thread that scans checks the CRC-32 of what it is handed (TCrcCheckedSource),
// with a checksum several times faster than zlib's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "import/core/zip/ZipArchive.h"

namespace pelmora {

// The unpacked bytes of a stored or deflated part, from its packed bytes (a file libzip opened
// with ZIP_FL_COMPRESSED). Checks nothing but the deflate stream itself.
class TRawInflater {
public:
    TRawInflater(zip_file* packed, bool deflated, std::string partName);
    ~TRawInflater();
    TRawInflater(const TRawInflater&) = delete;
    TRawInflater& operator=(const TRawInflater&) = delete;

    // Up to `size` unpacked bytes; 0 at the end. EWorkbookError when the packed data is damaged.
    std::size_t Read(char* buffer, std::size_t size);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Passes `inner` through and, at its end, checks that the bytes had the part's size and CRC-32
// from the archive's directory; EWorkbookError when not.
class TCrcCheckedSource final : public TByteSource {
public:
    TCrcCheckedSource(std::unique_ptr<TByteSource> inner, uint32_t crc, uint64_t size, std::string partName);
    std::size_t Read(char* buffer, std::size_t size) override;

private:
    std::unique_ptr<TByteSource> FInner;
    uint32_t FExpectedCrc;
    uint64_t FExpectedSize;
    std::string FPartName;
    uint32_t FCrc = 0;
    uint64_t FSize = 0;
};

}  // namespace pelmora
