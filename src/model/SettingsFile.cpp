#include "model/SettingsFile.h"

#include <SimpleIni.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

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

fs::path UserConfigDir()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config";
    return {};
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

fs::path SettingsFilePath(const fs::path& executableDir)
{
    const fs::path portable = executableDir / SettingsFileName;
    std::error_code ec;
    if (fs::exists(portable, ec) || access(executableDir.c_str(), W_OK) == 0)
        return portable;
    const fs::path config = UserConfigDir();
    if (config.empty())
        return portable;
    return config / "Pelmora" / SettingsFileName;
}

void ReadSettings(const fs::path& file, TParameters& params, const TFormatSettings& fmt)
{
    CSimpleIniA ini;  // key names are matched without regard to case
    ini.SetUnicode(true);
    if (ini.LoadFile(file.c_str()) < 0)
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
}

bool WriteSettings(const fs::path& file, const TParameters& params, const TFormatSettings& fmt)
{
    CSimpleIniA ini;
    ini.SetUnicode(true);
    ini.SetSpaces(false);  // key=value, as the file has always been written
    std::error_code ec;
    if (fs::exists(file, ec) && ini.LoadFile(file.c_str()) < 0)
        return false;  // never overwrite a file we could not read: its other sections would be lost
    auto set = [&](const char* key, const std::string& value) {
        ini.SetValue(SettingsSection, key, value.c_str());
    };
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
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    return ini.SaveFile(file.c_str(), false) >= 0;
}

}  // namespace pelmora
