#pragma once
// The settings file Pelmora.ini: section [Parameters] with the eight keys of the parameters,
// then the folder of the last workbook and the common-period option.
#include <filesystem>
#include <string>

#include "model/NumberFormat.h"
#include "model/Parameters.h"

namespace pelmora {

inline constexpr const char* SettingsFileName = "Pelmora.ini";
inline constexpr const char* SettingsSection = "Parameters";
// The remembered weight limits, one row of a limits file a key (Limit1, Limit2, ...).
inline constexpr const char* WeightLimitsSection = "Constraints";

// Where the settings live. An installed program (the package, cmake --install) keeps them in the
// user's settings file (UserSettingsFilePath) only: the installation puts a marker file at
// InstalledMarkerPath from the folder of the executable. Elsewhere (the portable build that ./run
// makes) they live in Pelmora.ini next to the executable when that file exists or the folder is
// writable, otherwise in the user's file; a portable file that cannot be written gives way to
// the user's file once that exists: the settings were saved there when they could not be saved
// next to the executable.
std::filesystem::path SettingsFilePath(const std::filesystem::path& executableDir);

// The marker of an installed program, relative to the folder of its executable.
std::filesystem::path InstalledMarkerPath();

// Pelmora/Pelmora.ini in the user's configuration folder ($XDG_CONFIG_HOME, default
// ~/.config); empty when there is no such folder.
std::filesystem::path UserSettingsFilePath();

// Reads the eight keys in order, each keeping the parameter's current value when the key is
// missing or unparsable, then the folder of the last workbook, the common-period option and the
// remembered weight limits (rows that cannot be read are left out). A missing or unreadable
// file, and anything that is not a regular file (a folder, a pipe, a device), leave everything
// as it is.
void ReadSettings(const std::filesystem::path& file, TParameters& params, const TFormatSettings& fs = FormatSettings());

// Writes the eight keys in order, then the folder of the last workbook when there is one, then
// the common-period option, and the weight limits' section anew (none when no limits are
// remembered), creating the file, its folder and the section when missing and keeping every
// other section and key. Returns false when the file could not be written; then `whyNot`, when
// given, gets the reason ("Permission denied").
bool WriteSettings(const std::filesystem::path& file, const TParameters& params,
                   const TFormatSettings& fs = FormatSettings(), std::string* whyNot = nullptr);

}  // namespace pelmora
