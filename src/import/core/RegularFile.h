#pragma once
// A workbook is read from a regular file only. A folder, a named pipe, a device or a socket
// named as the workbook gets a sentence at once: opening a pipe waits for a writer, a device may
// never end, and a folder would be taken for an empty or endless file. Every way a workbook is
// opened (the open dialog, a file named on the command line, pelmora-cli) goes through here.
#include <string>

#include "import/core/WorkbookError.h"

namespace pelmora {

// The file is no regular file; the message says what it is.
class ENotRegularFile : public EWorkbookError {
public:
    using EWorkbookError::EWorkbookError;
};

// ENotRegularFile when `path` names something other than a regular file (or a link to one).
// A path that does not exist or cannot be looked at passes: opening it reports why.
void CheckRegularFile(const std::string& path);

}  // namespace pelmora
