#pragma once
// The import's dialogs and messages on screen: the open dialog (which remembers the last file
// chosen, and opens in the folder of the last workbook), the worksheet dialog, the message boxes,
// the main window's status text, and the progress of an import that takes longer than half a
// second, with its Cancel button.
#include <QPoint>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "import/core/ImportProcedure.h"

class QProgressDialog;
class QWidget;

namespace pelmora {

class TGuiImportHost : public TImportHost {
public:
    using TStatusSink = std::function<void(const QString&)>;
    using TDialogPlace = std::function<QPoint(const QSize&)>;

    TGuiImportHost(QWidget* owner, TStatusSink status, TDialogPlace placeDialog = {});
    ~TGuiImportHost() override;

    std::optional<std::string> ChooseFile() override;
    std::string ChooseWorksheet(const std::vector<std::string>& names) override;
    void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon) override;
    void SetStatusText(const std::string& text) override;
    // The progress dialog shows once the work has lasted ProgressDelay; while it shows, the
    // program answers its Cancel button every ProgressPump.
    bool ReportProgress(TProgressStage stage, int64_t done, int64_t total) override;
    void EndProgress() override;
    // "Use only the common period" as the option kept at `option` (the parameters) says at the
    // time of the import; off without one.
    bool CommonPeriodOnly() override { return FCommonPeriodOnly && *FCommonPeriodOnly; }
    void TakeCommonPeriodOptionFrom(const bool* option) { FCommonPeriodOnly = option; }

    static constexpr std::chrono::milliseconds ProgressDelay{500};
    static constexpr std::chrono::milliseconds ProgressPump{50};
    // Tests show the progress at once.
    void SetProgressDelay(std::chrono::milliseconds delay) { FProgressDelay = delay; }
    // The progress dialog while it shows, else null.
    QProgressDialog* ProgressDialog() const { return FProgress.get(); }

    // The file name the open dialog proposes next time.
    QString LastFileName() const { return FLastFileName; }
    // Where the folder of the last workbook is kept across sessions (the settings file's value);
    // the open dialog starts there until a file has been chosen in this session.
    void KeepLastFolderIn(std::string* folder) { FLastFolder = folder; }
    // A workbook imported without the open dialog (named on the command line, dropped): the
    // dialog proposes it next time.
    void RememberFile(const QString& file);

    static constexpr const char* OpenDialogTitle = "Load historical prices from Excel file";
    // Every file the readers know is offered first; the content, not the entry chosen, decides
    // how a file is read.
    static constexpr const char* AllSupportedFilter = "All supported files (*.xls* *.ods *.csv *.txt)";
    static constexpr const char* OpenDialogFilter = "Excel documents (*.xls*)";
    // Offered after the Excel entry.
    static constexpr const char* OpenDocumentFilter = "OpenDocument spreadsheets (*.ods)";
    static constexpr const char* TextTableFilter = "Text tables (*.csv *.txt)";

private:
    QWidget* FOwner;
    TStatusSink FStatus;
    TDialogPlace FPlaceDialog;
    QString FLastFileName;
    std::string* FLastFolder = nullptr;
    const bool* FCommonPeriodOnly = nullptr;
    std::chrono::milliseconds FProgressDelay = ProgressDelay;
    std::optional<std::chrono::steady_clock::time_point> FWorkStart;
    std::chrono::steady_clock::time_point FLastPump;
    std::unique_ptr<QProgressDialog> FProgress;
    std::optional<TProgressStage> FShownStage;
};

}  // namespace pelmora
