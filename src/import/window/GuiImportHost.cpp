/*
 * Provides the importer's dialogs in Qt: a file chooser that remembers the last file and its
 * folder, a sheet picker, message boxes, the status line, and a progress dialog with a Cancel
 * button. Progress is throttled. The dialog appears only after FProgressDelay of work, and after
 * that its label and bar are refreshed and events pumped at most once per ProgressPump, unless the
 * stage changes. EndProgress must follow each import so that the next import starts with a fresh
 * delay and a new dialog.
 */
#include "import/window/GuiImportHost.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include "import/window/frm_SelectSheet.h"
#include "widgets/DialogSeam.h"
#include "widgets/FileDialogs.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WindowConventions.h"

namespace pelmora {

TGuiImportHost::TGuiImportHost(QWidget* owner, TStatusSink status, TDialogPlace placeDialog)
    : FOwner(owner), FStatus(std::move(status)), FPlaceDialog(std::move(placeDialog))
{}

TGuiImportHost::~TGuiImportHost() = default;

std::optional<std::string> TGuiImportHost::ChooseFile()
{
    QFileDialog dialog(FOwner, QString::fromUtf8(OpenDialogTitle));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setNameFilters({QString::fromUtf8(AllSupportedFilter), QString::fromUtf8(OpenDialogFilter),
                           QString::fromUtf8(OpenDocumentFilter), QString::fromUtf8(TextTableFilter)});
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The last chosen file takes precedence, and the stored folder is used only if it still exists
    // as a directory.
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
    // When a folder store is attached, the chosen file's absolute folder is written back to it.
    if (FLastFolder)
        *FLastFolder = QFileInfo(file).absolutePath().toStdString();
}

std::string TGuiImportHost::ChooseWorksheet(const std::vector<std::string>& names)
{
    TfrmSelectSheet dialog(FOwner, FPlaceDialog);
    dialog.lst_Sheets->clear();
    for (const std::string& name : names)
        dialog.lst_Sheets->addItem(QString::fromStdString(name));
    // The first sheet starts out selected.
    if (dialog.lst_Sheets->count() > 0)
        dialog.lst_Sheets->setCurrentIndex(0);
    ExecDialog(dialog);
    return dialog.SelectedItem.toStdString();
}

void TGuiImportHost::ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon)
{
    // Information is also the result for any value outside the three cases.
    TBoxIcon boxIcon = TBoxIcon::Information;
    switch (icon) {
    case TMessageIcon::Information:
        boxIcon = TBoxIcon::Information;
        break;
    case TMessageIcon::Warning:
        boxIcon = TBoxIcon::Warning;
        break;
    case TMessageIcon::Error:
        boxIcon = TBoxIcon::Error;
        break;
    }
    pelmora::ShowMessage(FOwner, QString::fromStdString(text), QString::fromStdString(caption), boxIcon);
}

void TGuiImportHost::SetStatusText(const std::string& text)
{
    if (FStatus)
        FStatus(QString::fromStdString(text));
}

namespace {

QString ProgressText(TProgressStage stage, int64_t done, int64_t total)
{
    const auto n = [](int64_t x) { return QString::fromStdString(FormatN(double(x), 0)); };
    switch (stage) {
    case TProgressStage::ReadingRows:
        if (total > 0)
            return QStringLiteral("Reading the prices: %1 of %2 rows").arg(n(done), n(total));
        return QStringLiteral("Reading the worksheet: %1 rows").arg(n(done));
    case TProgressStage::Statistics:
        return QStringLiteral("Computing returns, covariances and correlations");
    }
    return {};
}

}  // namespace

bool TGuiImportHost::ReportProgress(TProgressStage stage, int64_t done, int64_t total)
{
    const auto now = std::chrono::steady_clock::now();
    // The delay counts from the first progress report of this import.
    if (!FWorkStart)
        FWorkStart = now;
    if (!FProgress) {
        // A short import finishes without ever showing the dialog, and returning true lets it
        // continue.
        if (now - *FWorkStart < FProgressDelay)
            return true;
        // Application-modal: while the import pumps the events for the Cancel button, the main
        // window takes no commands.
        FProgress = std::make_unique<QProgressDialog>(FOwner);
        FProgress->setObjectName(QStringLiteral("dlg_ImportProgress"));
        FProgress->setWindowTitle(QStringLiteral("Data import"));
        FProgress->setFont(WindowFont());
        FProgress->setCancelButtonText(QStringLiteral("&Cancel"));
        FProgress->setWindowModality(Qt::ApplicationModal);
        FProgress->setAutoReset(false);
        FProgress->setAutoClose(false);
        FProgress->setMinimumDuration(0);
        FProgress->setMinimumWidth(360);
        FShownStage.reset();
        ShowDialog(*FProgress);
        // The time is set one interval back, so the throttle does not hold back the first update
        // below.
        FLastPump = now - ProgressPump;
    }
    if (FProgress->wasCanceled())
        return false;
    // A changed stage updates at once; otherwise updates happen at most once per ProgressPump.
    if (now - FLastPump < ProgressPump && FShownStage == stage)
        return true;
    FShownStage = stage;
    FProgress->setLabelText(ProgressText(stage, done, total));
    if (total > 0) {
        FProgress->setRange(0, 1000);
        // The bar uses a scale of 1000, so 3 of 7 rows gives 428. A done count beyond total is
        // capped at 1000.
        FProgress->setValue(int(std::min<int64_t>(done, total) * 1000 / total));
    } else {
        FProgress->setRange(0, 0);  // a bar that only shows that the work goes on
    }
    // This lets a Cancel click reach the dialog while the import keeps this thread busy.
    QCoreApplication::processEvents();
    FLastPump = std::chrono::steady_clock::now();
    // The null test covers events that may have reset the dialog meanwhile; a false return tells
    // the import to stop.
    return !FProgress || !FProgress->wasCanceled();
}

void TGuiImportHost::EndProgress()
{
    // Destroying the dialog closes it. Clearing the start time makes the next import wait out the
    // full delay again.
    FProgress.reset();
    FWorkStart.reset();
    FShownStage.reset();
}

}  // namespace pelmora
