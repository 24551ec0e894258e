#pragma once
// "Load prices from XLS file": choose a workbook and a worksheet, read it into the asset group,
// compute the statistics, report the result. The procedure talks to its window only through
// TImportHost, so it runs the same under the GUI, the command-line tool and tests.
#include <optional>
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "model/NumberFormat.h"
#include "model/Progress.h"

namespace pelmora {

enum class TMessageIcon { Information, Warning, Error };

class TImportHost {
public:
    virtual ~TImportHost() = default;
    // The open dialog; std::nullopt when the user cancels.
    virtual std::optional<std::string> ChooseFile() = 0;
    // The worksheet dialog with the names in workbook order, the first preselected; the chosen
    // name, or an empty text when the user cancels or closes it.
    virtual std::string ChooseWorksheet(const std::vector<std::string>& names) = 0;
    // A modal message box with one OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon) = 0;
    // The main window's status text.
    virtual void SetStatusText(const std::string& text) = 0;

    // The most memory the new data and its statistics may take, together with the data loaded
    // now: by default half of the memory this process may use (DefaultImportMemoryLimit).
    virtual uint64_t MemoryLimit();
    // How far reading the worksheet and computing the statistics have come, at coarse
    // intervals; false asks the import to stop, which then ends as if cancelled.
    virtual bool ReportProgress(TProgressStage stage, int64_t done, int64_t total) { return true; }
    // The work is over or waits for the user (a dialog or a message box comes next): whatever
    // shows the progress goes away.
    virtual void EndProgress() {}
    // Whether the import keeps only the common period: the rows from the first date on which
    // every asset has a price to the last such date.
    virtual bool CommonPeriodOnly() { return false; }
};

enum class TImportResult { Cancelled, Refused, Failed, Imported };

// Runs the whole import. Every import leaves its data-health report in the group (FHealth). The
// asset group is replaced only when everything, statistics
// included, succeeded; on any error, a refusal or a cancelled progress the previous data, its
// file name and the status text stay. A worksheet whose data would take more memory than the
// host's MemoryLimit is refused before its data is allocated.
TImportResult ImportPrices(TImportHost& host, TAssetGroup& group, const TFormatSettings& fs = FormatSettings());

// The import of a file named without the open dialog (on the program's command line, or dropped
// on the main window): the same steps and messages from the worksheet dialog on. A file that the
// open dialog would not have offered (missing, unreadable, or no workbook that the readers know)
// gets the reader's message in the "Import error" box instead of ending the import silently.
TImportResult ImportPricesFromFile(TImportHost& host, TAssetGroup& group, const std::string& file,
                                   const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
