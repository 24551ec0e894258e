/*
 * Refuses a workbook path that stat shows to be anything but a regular file, with a message naming
 * what the path is.
 */
#include "import/core/RegularFile.h"

#include <sys/stat.h>

namespace pelmora {

void CheckRegularFile(const std::string& path)
{
    // stat, not open: opening a named pipe would wait for a writer.
    struct stat status {};
    // A failed stat returns too, leaving opening to report why; stat follows links, so a link to a
    // regular file passes.
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return;
    const char* what = S_ISDIR(status.st_mode)                              ? "a folder"
                       : S_ISFIFO(status.st_mode)                           ? "a named pipe (FIFO)"
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                       : S_ISSOCK(status.st_mode)                           ? "a socket"
                                                                            : "no regular file";
    throw ENotRegularFile(path + " is " + what + ", not a workbook.");
}

}  // namespace pelmora
