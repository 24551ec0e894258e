#include "model/SettingsFile.h"

#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "optimization/exact/core/WeightLimitsFile.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {
constexpr const char* KeyRiskFree = "RiskFreeRatePerYear";
constexpr const char* KeyDays = "DaysPerYear";
constexpr const char* KeyShowAssets = "ShowIndividualAssets";
constexpr const char* KeyCAL = "GraphRiskFreeAssetAndCAL";
constexpr const char* KeyAnnualize = "AnnualizeReturnsAndSD";
constexpr const char* KeyFrontier = "DrawShortSalesFrontier";
constexpr const char* KeyPalette = "ColorPalette";
// Added after the first seven keys, so that files written before it read as they always did.
constexpr const char* KeyLongOnlyFrontier = "DrawLongOnlyFrontier";
constexpr const char* KeyWorkbookFolder = "LastWorkbookFolder";
constexpr const char* KeyCommonPeriodOnly = "CommonPeriodOnly";
constexpr const char* KeyShowChartLegend = "ShowChartLegend";
// The rows of the weight limits: Limit1, Limit2, ... without gaps.
constexpr const char* KeyLimitPrefix = "Limit";

fs::path UserConfigDir()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config";
    return {};
}

// The whole content of a regular file; nothing for a file that is missing or cannot be read, and
// for anything but a regular file: a folder reports its size as the largest offset, a pipe or a
// device may never end. `whyNot` gets the reason. The file is opened before it is checked, so
// that what is checked is what is read, and without waiting, so that a pipe cannot block.
std::optional<std::string> ReadRegularFile(const fs::path& file, std::string* whyNot = nullptr)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (whyNot)
            *whyNot = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> text;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (whyNot)
            *whyNot = "it is not a regular file";
    } else {
        text.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                text->append(buffer, std::size_t(got));
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                if (whyNot)
                    *whyNot = std::strerror(errno);
                text.reset();
                break;
            }
        }
    }
    ::close(fd);
    return text;
}

// Whether an existing file can be opened for writing, without changing it.
bool CanWriteExisting(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}

void ReadInteger(const CSimpleIniA& ini, const char* key, int32_t& field)
{
    if (const char* text = ini.GetValue(SettingsSection, key, nullptr)) {
        int32_t parsed = 0;
        if (TryParseInteger(text, parsed))
            field = parsed;
    }
}

void ReadBool(const CSimpleIniA& ini, const char* key, bool& field)
{
    int32_t value = field ? 1 : 0;
    ReadInteger(ini, key, value);
    field = value != 0;
}
}  // namespace

fs::path UserSettingsFilePath()
{
    const fs::path config = UserConfigDir();
    if (config.empty())
        return {};
    return config / "Pelmora" / SettingsFileName;
}

fs::path InstalledMarkerPath()
{
#ifdef PELMORA_INSTALLED_MARKER
    return PELMORA_INSTALLED_MARKER;  // set by the install rules from their folders
#else
    return "../share/pelmora/installed";
#endif
}

fs::path SettingsFilePath(const fs::path& executableDir)
{
    const fs::path portable = executableDir / SettingsFileName;
    const fs::path user = UserSettingsFilePath();
    std::error_code ec;
    // An installed program never writes next to itself (/usr/bin as root): a file there would
    // outlive the package.
    if (!user.empty() && fs::is_regular_file(executableDir / InstalledMarkerPath(), ec))
        return user;
    if (fs::exists(portable, ec)) {
        if (!user.empty() && !CanWriteExisting(portable) && fs::exists(user, ec))
            return user;
        return portable;
    }
    if (access(executableDir.c_str(), W_OK) == 0 || user.empty())
        return portable;
    return user;
}

void ReadSettings(const fs::path& file, TParameters& params, const TFormatSettings& fmt)
{
    const std::optional<std::string> text = ReadRegularFile(file);
    if (!text)
        return;
    CSimpleIniA ini;  // key names are matched without regard to case
    ini.SetUnicode(true);
    if (ini.LoadData(*text) < 0)
        return;
    if (const char* text = ini.GetValue(SettingsSection, KeyRiskFree, nullptr)) {
        double parsed = 0.0;
        if (TryParseFloat(text, parsed, fmt))
            params.FRiskFreeRate = parsed;
    }
    ReadInteger(ini, KeyDays, params.FDaysPerYear);
    ReadBool(ini, KeyShowAssets, params.FShowIndividualAssets);
    ReadBool(ini, KeyCAL, params.FGraphRiskFreeAssetAndCAL);
    ReadBool(ini, KeyAnnualize, params.FAnnualizeReturnsAndSD);
    ReadBool(ini, KeyFrontier, params.FDrawShortSalesFrontier);
    ReadInteger(ini, KeyPalette, params.FColorPalette);
    ReadBool(ini, KeyLongOnlyFrontier, params.FDrawLongOnlyFrontier);
    if (const char* text = ini.GetValue(SettingsSection, KeyWorkbookFolder, nullptr))
        params.FLastWorkbookFolder = text;
    ReadBool(ini, KeyCommonPeriodOnly, params.FCommonPeriodOnly);
    ReadBool(ini, KeyShowChartLegend, params.FShowChartLegend);
    std::vector<std::string> rows;
    for (int row = 1;; ++row) {
        const char* text = ini.GetValue(WeightLimitsSection, (KeyLimitPrefix + std::to_string(row)).c_str(), nullptr);
        if (!text)
            break;
        rows.emplace_back(text);
    }
    if (ini.GetSectionSize(WeightLimitsSection) >= 0)
        params.FWeightLimits = ReadNamedWeightLimitsLines(rows);
}

bool WriteSettings(const fs::path& file, const TParameters& params, const TFormatSettings& fmt, std::string* whyNot)
{
    auto fail = [&](const std::string& reason) {
        if (whyNot)
            *whyNot = reason;
        return false;
    };
    CSimpleIniA ini;
    ini.SetUnicode(true);
    ini.SetSpaces(false);  // key=value, as the file has always been written
    std::error_code ec;
    if (fs::exists(file, ec)) {
        // Never overwrite a file we could not read: its other sections would be lost.
        std::string why;
        const std::optional<std::string> text = ReadRegularFile(file, &why);
        if (!text)
            return fail(why);
        if (ini.LoadData(*text) < 0)
            return fail("it cannot be read as a settings file");
    }
    auto set = [&](const char* key, const std::string& value) { ini.SetValue(SettingsSection, key, value.c_str()); };
    set(KeyRiskFree, FormatGeneral(params.FRiskFreeRate, fmt));
    set(KeyDays, std::to_string(params.FDaysPerYear));
    set(KeyShowAssets, params.FShowIndividualAssets ? "1" : "0");
    set(KeyCAL, params.FGraphRiskFreeAssetAndCAL ? "1" : "0");
    set(KeyAnnualize, params.FAnnualizeReturnsAndSD ? "1" : "0");
    set(KeyFrontier, params.FDrawShortSalesFrontier ? "1" : "0");
    set(KeyPalette, std::to_string(params.FColorPalette));
    set(KeyLongOnlyFrontier, params.FDrawLongOnlyFrontier ? "1" : "0");
    // A line break in a folder name would end the value early and leave the rest as a line of
    // its own; such a folder is not remembered.
    if (!params.FLastWorkbookFolder.empty() && params.FLastWorkbookFolder.find_first_of("\r\n") == std::string::npos)
        set(KeyWorkbookFolder, params.FLastWorkbookFolder);
    set(KeyCommonPeriodOnly, params.FCommonPeriodOnly ? "1" : "0");
    set(KeyShowChartLegend, params.FShowChartLegend ? "1" : "0");
    // Written anew, so that rows the user removed do not linger.
    ini.Delete(WeightLimitsSection, nullptr);
    int row = 0;
    for (const std::string& line : NamedWeightLimitsLines(params.FWeightLimits))
        ini.SetValue(WeightLimitsSection, (KeyLimitPrefix + std::to_string(++row)).c_str(), line.c_str());
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    errno = 0;
    if (ini.SaveFile(file.c_str(), false) < 0) {
        const int error = errno;
        return fail(ec ? ec.message() : error != 0 ? std::strerror(error) : "it cannot be written");
    }
    return true;
}

}  // namespace pelmora
