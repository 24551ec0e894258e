#pragma once
// Writing the parameters when the program ends. A settings file that cannot be written is not
// passed over in silence: the user hears which file and why, and may keep the settings in the
// per-user settings file, which the next start then reads.
#include <filesystem>

class QWidget;

namespace pelmora {

// Writes the one parameter set to `file`; on failure a message box names the file and the
// reason and offers the per-user settings file (UserSettingsFilePath) when that is another
// file. Returns whether the settings were saved somewhere. The exit goes on either way.
bool SaveSettingsAtExit(QWidget* owner, const std::filesystem::path& file);

}  // namespace pelmora
