/*
 * Opens a zip package through libzip and hands out its parts as byte streams that enforce size
 * limits while they unpack. TZipArchive owns the libzip handle, an optional in-memory copy of the
 * archive, and a counter of unpacked bytes that every part stream of the archive adds to. OpenPart
 * locates a part and stacks sources on it: a TZipPartStream that reads and counts, optionally a
 * TPrefetchSource that runs it on a worker thread, and, for parts it inflates itself, a
 * TCrcCheckedSource on top. ReadPart drains one such stream into a string. Streams hold a
 * reference to their archive, so the archive must outlive them.
 */
#include "import/core/zip/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <system_error>

#include "import/core/WorkbookError.h"
#include "import/core/zip/ZipInflate.h"
#include "import/core/zip/ZipPrefetch.h"

namespace pelmora {

namespace {

// Whole mebibytes, rounded down, so 1.5 MiB worth of bytes reads "1 MiB".
std::string Mebibytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::string OpenErrorMessage(const std::string& name, zip_error_t* error)
{
    const int code = zip_error_code_zip(error);
    std::string detail = zip_error_strerror(error);
    // These codes mean the bytes were reached but the archive structure could not be used, so the
    // message blames the workbook rather than the file system.
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EOF || code == ZIP_ER_READ)
        return "The workbook is damaged: " + name +
               " is no intact zip archive; its directory is missing, cut off or inconsistent (" + detail + ").";
    if (code == ZIP_ER_OPEN || code == ZIP_ER_NOENT)
        return "Cannot open the file " + name + " (" + detail + ").";
    if (code == ZIP_ER_MEMORY)
        return "Not enough memory to open the workbook " + name + ".";
    return "The workbook " + name + " cannot be opened as a zip archive (" + detail + ").";
}

}  // namespace

class TZipPartStream final : public TByteSource {
public:
    // With an inflater the file gives the packed bytes and the inflater unpacks them.
    TZipPartStream(const TZipArchive& archive, zip_file_t* file, std::string name, uint64_t packedSize,
                   uint64_t maxSize, bool inflateHere = false, bool deflated = false)
        : FArchive(archive), FFile(file), FName(std::move(name)), FPackedSize(packedSize), FMaxSize(maxSize)
    {
        // Only in this case was the file opened with ZIP_FL_COMPRESSED, so the inflater receives
        // the packed bytes.
        if (inflateHere)
            FInflater = std::make_unique<TRawInflater>(FFile, deflated, FName);
    }
    ~TZipPartStream() override
    {
        // The inflater reads from FFile, so it must be destroyed before the file is closed.
        FInflater.reset();
        zip_fclose(FFile);
    }

    std::size_t Read(char* buffer, std::size_t size) override
    {
        // FDone stops further calls from touching the file once it has reported its end.
        if (FDone || size == 0)
            return 0;
        const zip_int64_t got = FInflater ? zip_int64_t(FInflater->Read(buffer, size)) : zip_fread(FFile, buffer, size);
        if (got < 0)
            throw EWorkbookError("The workbook is damaged: the part " + FName + " cannot be unpacked (" +
                                 zip_file_strerror(FFile) + ").");
        if (got == 0) {
            FDone = true;
            return 0;
        }
        FUnpacked += uint64_t(got);
        *FArchive.FTotalUnpacked += uint64_t(got);
        const TZipLimits& limits = FArchive.FLimits;
        if (FUnpacked > FMaxSize)
            throw EWorkbookError("The workbook is refused: the part " + FName + " unpacks to more than " +
                                 Mebibytes(FMaxSize) + ".");
        // For example, a part packed to 100 KiB that passes 64 MiB unpacked has a ratio of about
        // 655 and is refused. An unknown packed size (0) counts as 1 byte, so such a part is
        // refused once it passes RatioCheckFrom.
        if (FUnpacked > limits.RatioCheckFrom && FUnpacked / std::max<uint64_t>(FPackedSize, 1) > limits.MaxRatio)
            throw EWorkbookError("The workbook is refused: the part " + FName + " unpacks to more than " +
                                 std::to_string(limits.MaxRatio) +
                                 " times its packed size, as only a damaged or hostile file does.");
        // The total covers every part opened from this archive so far, including parts whose
        // streams are already gone.
        if (*FArchive.FTotalUnpacked > limits.MaxTotalSize)
            throw EWorkbookError("The workbook is refused: its parts unpack to more than " +
                                 Mebibytes(limits.MaxTotalSize) + " together.");
        return std::size_t(got);
    }

private:
    const TZipArchive& FArchive;
    zip_file_t* FFile;
    std::string FName;
    uint64_t FPackedSize;
    uint64_t FMaxSize;
    uint64_t FUnpacked = 0;
    bool FDone = false;
    std::unique_ptr<TRawInflater> FInflater;
};

TZipArchive TZipArchive::OpenFile(const std::string& path, const TZipLimits& limits)
{
    int code = 0;
    // On failure libzip gives only an error code, so it is wrapped in a zip_error_t to obtain its
    // text.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string message = OpenErrorMessage(path, &error);
        zip_error_fini(&error);
        throw EWorkbookError(message);
    }
    TZipArchive result;
    result.FArchive = archive;
    result.FDisplayName = path;
    result.FLimits = limits;
    result.FTotalUnpacked = std::make_unique<uint64_t>(0);
    return result;
}

TZipArchive TZipArchive::OpenMemory(std::string bytes, const std::string& displayName, const TZipLimits& limits)
{
    TZipArchive result;
    // The bytes live on the heap so that the buffer libzip reads from keeps its address when the
    // archive object is moved.
    result.FBytes = std::make_unique<std::string>(std::move(bytes));
    result.FDisplayName = displayName;
    result.FLimits = limits;
    result.FTotalUnpacked = std::make_unique<uint64_t>(0);
    zip_error_t error;
    zip_error_init(&error);
    // A freep of 0 tells libzip not to free the buffer; FBytes keeps it alive for as long as the
    // archive exists.
    zip_source_t* source = zip_source_buffer_create(result.FBytes->data(), result.FBytes->size(), 0, &error);
    if (source)
        result.FArchive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!result.FArchive) {
        // When opening fails, the source still belongs to the caller and is freed here.
        if (source)
            zip_source_free(source);
        const std::string message = OpenErrorMessage(displayName, &error);
        zip_error_fini(&error);
        throw EWorkbookError(message);
    }
    zip_error_fini(&error);
    return result;
}

TZipArchive::TZipArchive(TZipArchive&& other) noexcept
    : FArchive(other.FArchive), FBytes(std::move(other.FBytes)), FDisplayName(std::move(other.FDisplayName)),
      FLimits(other.FLimits), FTotalUnpacked(std::move(other.FTotalUnpacked))
{
    // The moved-from object must not discard the handle in its destructor.
    other.FArchive = nullptr;
}

TZipArchive& TZipArchive::operator=(TZipArchive&& other) noexcept
{
    if (this != &other) {
        // The old handle is discarded before FBytes is replaced, because it may still read from
        // that buffer.
        if (FArchive)
            zip_discard(FArchive);
        FArchive = other.FArchive;
        other.FArchive = nullptr;
        FBytes = std::move(other.FBytes);
        FDisplayName = std::move(other.FDisplayName);
        FLimits = other.FLimits;
        FTotalUnpacked = std::move(other.FTotalUnpacked);
    }
    return *this;
}

TZipArchive::~TZipArchive()
{
    if (FArchive)
        zip_discard(FArchive);  // read-only: nothing to write back
}

int64_t TZipArchive::Locate(const std::string& partName) const
{
    // An exact match is tried first and a case-blind one second, so an exact name wins when two
    // names differ only in case.
    zip_int64_t index = zip_name_locate(FArchive, partName.c_str(), 0);
    if (index < 0)
        index = zip_name_locate(FArchive, partName.c_str(), ZIP_FL_NOCASE);
    return index;
}

bool TZipArchive::Contains(const std::string& partName) const { return Locate(partName) >= 0; }

std::unique_ptr<TByteSource> TZipArchive::OpenPart(const std::string& partName, bool readAhead) const
{
    const int64_t index = Locate(partName);
    if (index < 0)
        throw EWorkbookError("The workbook is damaged: the part " + partName + " is missing.");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(FArchive, zip_uint64_t(index), 0, &stat) != 0)
        throw EWorkbookError("The workbook is damaged: the part " + partName + " cannot be read (" +
                             zip_strerror(FArchive) + ").");
    // This is 0 when the directory gives no packed size, which also turns read-ahead off below.
    const uint64_t packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    // For a part of a megabyte or so (packed some eight-fold) a thread costs more than it saves.
    readAhead = readAhead && packed >= (uint64_t(1) << 20) / 8;
    // A stored or deflated part read ahead is inflated on the reading thread and its CRC checked
    // on the scanning one (ZipInflate.h); libzip unpacks any other part itself.
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    // Read-ahead inflation here requires that every field the inflater and the CRC check need is
    // known, that the part is unencrypted, and that it is stored or deflated.
    const bool inflateHere = readAhead && (stat.valid & needed) == needed && stat.encryption_method == ZIP_EM_NONE &&
                             (stat.comp_method == ZIP_CM_DEFLATE || stat.comp_method == ZIP_CM_STORE);
    // With ZIP_FL_COMPRESSED, libzip hands out the raw packed bytes without unpacking or checking
    // them.
    zip_file_t* file = zip_fopen_index(FArchive, zip_uint64_t(index), inflateHere ? ZIP_FL_COMPRESSED : 0);
    if (!file)
        throw EWorkbookError("The workbook is damaged: the part " + partName + " cannot be unpacked (" +
                             zip_strerror(FArchive) + ").");
    // The part stream applies the limits in every case; with read-ahead it runs on the worker
    // thread.
    auto stream = std::make_unique<TZipPartStream>(*this, file, partName, packed, FLimits.MaxPartSize, inflateHere,
                                                   stat.comp_method == ZIP_CM_DEFLATE);
    if (!readAhead)
        return stream;
    std::unique_ptr<TByteSource> ahead;
    try {
        // Starting the thread can throw std::system_error, which is reported here as a workbook
        // error.
        ahead = std::make_unique<TPrefetchSource>(std::move(stream));
    } catch (const std::system_error&) {
        throw EWorkbookError("Cannot start a thread to read the workbook " + FDisplayName + ".");
    }
    // Without inflateHere, libzip itself unpacks the part and checks its CRC on the worker thread.
    if (!inflateHere)
        return ahead;
    // The CRC check wraps the prefetcher, so the checksum is computed on the caller's thread as
    // the bytes are taken. The order is: part stream, then prefetch, then CRC.
    return std::make_unique<TCrcCheckedSource>(std::move(ahead), uint32_t(stat.crc), stat.size, partName);
}

std::string TZipArchive::ReadPart(const std::string& partName, uint64_t maxSize) const
{
    std::unique_ptr<TByteSource> stream = OpenPart(partName);
    std::string data;
    // The buffer grows by 64 KiB for each read, and the unused tail is cut off right after.
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t used = data.size();
        data.resize(used + kChunk);
        const std::size_t got = stream->Read(data.data() + used, kChunk);
        data.resize(used + got);
        if (got == 0)
            break;
        // The check runs after each read, so data may pass maxSize by less than one chunk before
        // the error. A part above FLimits.MaxPartSize fails in the stream before this check is
        // reached.
        if (data.size() > maxSize)
            throw EWorkbookError("The workbook is refused: the part " + partName + " unpacks to more than " +
                                 Mebibytes(maxSize) + ".");
    }
    return data;
}

}  // namespace pelmora
