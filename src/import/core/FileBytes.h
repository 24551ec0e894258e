#pragma once
// A whole file read into memory, for the readers of formats that are read whole.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmora {

// The bytes of the file at `path`. `checkSize`, when given, hears the file's size before
// anything is read and may refuse it by throwing. EWorkbookError when the file cannot be opened
// or read.
std::vector<uint8_t> ReadFileBytes(const std::string& path, const std::function<void(uint64_t)>& checkSize = {});

}  // namespace pelmora
