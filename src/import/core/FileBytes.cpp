/*
 * Reads a whole file into a byte vector, taking its size by opening at the end. The caller's check
 * may refuse that size before the buffer is allocated, and any failure to open or read raises
 * EWorkbookError.
 */
#include "import/core/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "import/core/WorkbookError.h"

namespace pelmora {

std::vector<uint8_t> ReadFileBytes(const std::string& path, const std::function<void(uint64_t)>& checkSize)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw EWorkbookError("Cannot open the file " + path + ": " + std::strerror(errno));
    const std::streamoff size = in.tellg();
    // A negative size means tellg could not tell it.
    if (size < 0)
        throw EWorkbookError("Cannot read the file " + path + ".");
    if (checkSize)
        checkSize(uint64_t(size));
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw EWorkbookError("Cannot read the file " + path + ".");
    return bytes;
}

}  // namespace pelmora
