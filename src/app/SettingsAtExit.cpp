#include "app/SettingsAtExit.h"

#include <string>

#include "model/BasicParams.h"
#include "model/SettingsFile.h"
#include "widgets/MessageBoxes.h"

namespace pelmora {

namespace {

QString NotSavedText(const std::filesystem::path& file, const std::string& why)
{
    return QStringLiteral("The settings could not be saved in %1: %2.")
        .arg(QString::fromStdString(file.string()), QString::fromStdString(why));
}

}  // namespace

bool SaveSettingsAtExit(QWidget* owner, const std::filesystem::path& file)
{
    std::string why;
    if (WriteSettings(file, Parameters(), FormatSettings(), &why))
        return true;
    const std::filesystem::path user = UserSettingsFilePath();
    if (user.empty() || user == file) {
        ShowMessage(owner, NotSavedText(file, why), QStringLiteral("Pelmora"), TBoxIcon::Warning);
        return false;
    }
    const QString offer =
        NotSavedText(file, why) + QStringLiteral(
                                      "\n\nDo you want to save them in your own settings file %1? Pelmora "
                                      "reads them from there at the next start.")
                                      .arg(QString::fromStdString(user.string()));
    if (ShowMessageBox(owner, {offer, QStringLiteral("Pelmora"), TBoxIcon::Warning, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes}) != QMessageBox::Yes)
        return false;
    if (WriteSettings(user, Parameters(), FormatSettings(), &why))
        return true;
    ShowMessage(owner, NotSavedText(user, why), QStringLiteral("Pelmora"), TBoxIcon::Warning);
    return false;
}

}  // namespace pelmora
