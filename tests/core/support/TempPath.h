#pragma once
// Paths in a temporary folder that belongs to this test process alone: ctest runs the test cases
// of one program side by side, so fixed names would collide. The folder and everything in it go
// when the process ends, so a test run leaves nothing in the temporary folder, whatever a test
// forgot to remove.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace pelmora::test {

class TTestTempFolder {
public:
    TTestTempFolder()
        : FOwner(::getpid()), FPath(std::filesystem::temp_directory_path() / ("pelmora-test-" + std::to_string(FOwner)))
    {
        std::filesystem::create_directories(FPath);
    }
    ~TTestTempFolder()
    {
        std::error_code ignored;
        if (::getpid() == FOwner)  // not from a forked child, whose parent still uses the folder
            std::filesystem::remove_all(FPath, ignored);
    }
    TTestTempFolder(const TTestTempFolder&) = delete;
    TTestTempFolder& operator=(const TTestTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    pid_t FOwner;
    std::filesystem::path FPath;
};

inline std::filesystem::path TempPath(const std::string& name)
{
    static const TTestTempFolder folder;
    return folder.Path() / name;
}

}  // namespace pelmora::test
