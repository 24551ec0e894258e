#include "import/window/GuiImportHost.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>

#include "import/window/frm_SelectSheet.h"
#include "widgets/DialogSeam.h"
#include "widgets/FileDialogs.h"
#include "widgets/MessageBoxes.h"

namespace pelmora {

TGuiImportHost::TGuiImportHost(QWidget* owner, TStatusSink status, TDialogPlace placeDialog)
    : FOwner(owner), FStatus(std::move(status)), FPlaceDialog(std::move(placeDialog))
{
}

std::optional<std::string> TGuiImportHost::ChooseFile()
{
    QFileDialog dialog(FOwner, QString::fromUtf8(OpenDialogTitle));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setNameFilters({QString::fromUtf8(OpenDialogFilter), QString::fromUtf8(OpenDocumentFilter),
                           QString::fromUtf8(TextTableFilter)});
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!FLastFileName.isEmpty()) {
        dialog.selectFile(FLastFileName);
    } else if (FLastFolder && !FLastFolder->empty()) {
        const QString folder = QString::fromStdString(*FLastFolder);
        if (QFileInfo(folder).isDir())
            dialog.setDirectory(folder);
    }
    const std::optional<QString> file = ChooseFileIn(dialog);
    if (!file)
        return std::nullopt;
    RememberFile(*file);
    return FLastFileName.toStdString();
}

void TGuiImportHost::RememberFile(const QString& file)
{
    FLastFileName = file;
    if (FLastFolder)
        *FLastFolder = QFileInfo(file).absolutePath().toStdString();
}

std::string TGuiImportHost::ChooseWorksheet(const std::vector<std::string>& names)
{
    TfrmSelectSheet dialog(FOwner, FPlaceDialog);
    dialog.lst_Sheets->clear();
    for (const std::string& name : names)
        dialog.lst_Sheets->addItem(QString::fromStdString(name));
    if (dialog.lst_Sheets->count() > 0)
        dialog.lst_Sheets->setCurrentIndex(0);
    ExecDialog(dialog);
    return dialog.SelectedItem.toStdString();
}

void TGuiImportHost::ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon)
{
    TBoxIcon boxIcon = TBoxIcon::Information;
    switch (icon) {
    case TMessageIcon::Information: boxIcon = TBoxIcon::Information; break;
    case TMessageIcon::Warning: boxIcon = TBoxIcon::Warning; break;
    case TMessageIcon::Error: boxIcon = TBoxIcon::Error; break;
    }
    pelmora::ShowMessage(FOwner, QString::fromStdString(text), QString::fromStdString(caption), boxIcon);
}

void TGuiImportHost::SetStatusText(const std::string& text)
{
    if (FStatus)
        FStatus(QString::fromStdString(text));
}

}  // namespace pelmora
