#pragma once
// Read-only access to the parts of a zip package (an Office Open XML workbook) with limits that
// keep a damaged or hostile archive from exhausting memory or time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct zip;
struct zip_file;

namespace pelmora {

// A stream of bytes read a chunk at a time.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Up to `size` bytes into `buffer`; 0 at the end of the stream.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

struct TZipLimits {
    // No part may unpack to more than this.
    uint64_t MaxPartSize = uint64_t(1) << 30;
    // Everything unpacked from one archive together.
    uint64_t MaxTotalSize = uint64_t(4) << 30;
    // Above RatioCheckFrom bytes a part may not unpack to more than MaxRatio times its packed size:
    // real sheets pack 5 to 50-fold, a zip bomb a thousandfold.
    uint64_t RatioCheckFrom = uint64_t(64) << 20;
    uint64_t MaxRatio = 500;
};

class TZipPartStream;

class TZipArchive {
public:
    // EWorkbookError when the file cannot be opened or is no intact zip archive.
    static TZipArchive OpenFile(const std::string& path, const TZipLimits& limits = {});
    // The archive in `bytes` (kept by the archive); `displayName` names it in messages.
    static TZipArchive OpenMemory(std::string bytes, const std::string& displayName, const TZipLimits& limits = {});

    TZipArchive(TZipArchive&&) noexcept;
    TZipArchive& operator=(TZipArchive&&) noexcept;
    ~TZipArchive();

    const std::string& DisplayName() const { return FDisplayName; }

    // Part names compare without regard to case, as package part names do.
    bool Contains(const std::string& partName) const;
    // The whole part, at most `maxSize` bytes unpacked; EWorkbookError when it is missing, damaged
    // or larger.
    std::string ReadPart(const std::string& partName, uint64_t maxSize) const;
    // The part as a stream; EWorkbookError when it is missing, and from Read when it is damaged.
    // A large part is unpacked ahead on a worker thread when `readAhead` is set; the archive
    // must then not be used otherwise until the stream is gone.
    std::unique_ptr<TByteSource> OpenPart(const std::string& partName, bool readAhead = false) const;

private:
    friend class TZipPartStream;
    TZipArchive() = default;
    int64_t Locate(const std::string& partName) const;

    zip* FArchive = nullptr;
    std::unique_ptr<std::string> FBytes;  // the in-memory archive, when opened from memory
    std::string FDisplayName;
    TZipLimits FLimits;
    std::unique_ptr<uint64_t> FTotalUnpacked;  // shared by every stream of this archive
};

}  // namespace pelmora
