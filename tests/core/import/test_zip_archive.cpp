// Large parts are read ahead on a second thread, which inflates them while the CRC-32 is checked
// where they are read: the bytes come out whole, and damage is reported as for any other part.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "import/core/WorkbookError.h"
#include "import/core/zip/ZipArchive.h"

using namespace pelmora;

namespace {

// Text that packs to well over the size from which parts are read ahead.
std::string BigText()
{
    std::string text;
    uint32_t seed = 7;
    while (text.size() < 3'000'000) {
        seed = seed * 134775813u + 1u;
        text += "<c v=\"" + std::to_string(seed % 100000) + "\"/>";
    }
    return text;
}

// A zip archive in memory holding the part "big.xml", deflated or stored.
std::string Archive(const std::string& text, bool stored)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    zip_source_t* part = zip_source_buffer(archive, text.data(), text.size(), 0);
    const zip_int64_t index = zip_file_add(archive, "big.xml", part, 0);
    EXPECT_GE(index, 0);
    zip_set_file_compression(archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    EXPECT_EQ(zip_close(archive), 0);
    std::string bytes;
    zip_stat_t stat;
    zip_source_stat(target, &stat);
    bytes.resize(stat.size);
    zip_source_open(target);
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

std::string ReadAll(const std::string& bytes, bool readAhead)
{
    const TZipArchive zip = TZipArchive::OpenMemory(bytes, "test.zip");
    const std::unique_ptr<TByteSource> stream = zip.OpenPart("big.xml", readAhead);
    std::string out;
    std::vector<char> buffer(100'000);  // not a divisor of the chunks read ahead
    while (const std::size_t got = stream->Read(buffer.data(), buffer.size()))
        out.append(buffer.data(), got);
    return out;
}

// Sets the 32-bit field at `offset` of every header that starts with `signature`.
void Overwrite(std::string& bytes, uint32_t signature, std::size_t offset, uint32_t value)
{
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, &signature, 4) == 0)
            std::memcpy(bytes.data() + at + offset, &value, 4);
}

std::string Message(const std::string& bytes, bool readAhead)
{
    try {
        ReadAll(bytes, readAhead);
    } catch (const EWorkbookError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(ZipArchive, LargePartsReadAheadComeOutWhole)
{
    const std::string text = BigText();
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        const std::string bytes = Archive(text, stored);
        EXPECT_EQ(ReadAll(bytes, true), text);
        EXPECT_EQ(ReadAll(bytes, false), text);
    }
}

TEST(ZipArchive, DamagedLargePartsAreReportedWhetherReadAheadOrNot)
{
    const std::string text = BigText();
    const std::string prefix = "The workbook is damaged: the part big.xml cannot be unpacked (";
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        // A CRC-32 that does not match, in the local header and the directory alike.
        std::string wrongCrc = Archive(text, stored);
        Overwrite(wrongCrc, 0x04034b50, 14, 0x12345678);
        Overwrite(wrongCrc, 0x02014b50, 16, 0x12345678);
        for (const bool readAhead : {true, false}) {
            const std::string message = Message(wrongCrc, readAhead);
            EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
            EXPECT_NE(message.find("CRC error"), std::string::npos) << message;
        }
        // A damaged byte in the middle of the packed data.
        std::string flipped = Archive(text, stored);
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
        for (const bool readAhead : {true, false}) {
            const std::string message = Message(flipped, readAhead);
            EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
        }
    }
}
