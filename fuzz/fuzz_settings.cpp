// Any bytes as the settings file: reading must keep every parameter it cannot parse, and writing
// the parameters back into the same file must keep its other sections and read back the same,
// never crash, hang or take unbounded memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/BasicParams.h"
#include "model/SettingsFile.h"

namespace {

const std::filesystem::path& FuzzFile()
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("pelmora-fuzz-settings-" + std::to_string(getpid()) + ".ini");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& file = FuzzFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const pelmora::TFormatSettings fmt = pelmora::TFormatSettings::English();
    pelmora::TParameters params;
    pelmora::ReadSettings(file, params, fmt);
    if (pelmora::WriteSettings(file, params, fmt)) {
        pelmora::TParameters back;
        pelmora::ReadSettings(file, back, fmt);
        // The rate is written with fewer digits than a double holds; the rest reads back exactly.
        if (back.FDaysPerYear != params.FDaysPerYear || back.FColorPalette != params.FColorPalette ||
            back.FShowIndividualAssets != params.FShowIndividualAssets ||
            back.FGraphRiskFreeAssetAndCAL != params.FGraphRiskFreeAssetAndCAL ||
            back.FAnnualizeReturnsAndSD != params.FAnnualizeReturnsAndSD ||
            back.FDrawShortSalesFrontier != params.FDrawShortSalesFrontier)
            std::abort();
    }
    std::filesystem::remove(file);
    return 0;
}
