#pragma once
// A path in the temporary folder that belongs to this test process alone: ctest runs the test
// cases of one program side by side, so fixed names would collide.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pelmora::test {

inline std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("pelmora-test-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace pelmora::test
