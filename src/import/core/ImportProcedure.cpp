#include "import/core/ImportProcedure.h"

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "import/core/ImportFromReader.h"
#include "import/core/ImportMemory.h"
#include "import/core/RegularFile.h"
#include "import/core/WorksheetTable.h"
#include "model/DataHealth.h"
#include "model/FloatErrors.h"
#include "model/UndefinedCorrelation.h"

namespace pelmora {

namespace {

const char* const DataImportCaption = "Data import";
const char* const ImportErrorCaption = "Import error";
const char* const NotEnoughMemoryText = "There is not enough memory to import this worksheet.";

// The readers and the statistics report to the host through this.
class THostProgress final : public TProgress {
public:
    explicit THostProgress(TImportHost& host) : FHost(host) {}
    bool Report(TProgressStage stage, int64_t done, int64_t total) override
    {
        return FHost.ReportProgress(stage, done, total);
    }

private:
    TImportHost& FHost;
};

// Phase 1: the workbook and the worksheet to read. A failure here ends the import without a
// word, as a cancelled dialog does, for a file the open dialog offered; a file named in another
// way gets the reader's message. The reader stays open for phase 2.
struct TChosenWorksheet {
    std::unique_ptr<TWorkbookReader> Reader;
    std::string Name;
};

// `failure` tells how an import without a worksheet ended: Cancelled, or Failed after a message.
// `memoryLimit` is what reading may take.
std::optional<TChosenWorksheet> ChooseWorksheet(TImportHost& host, const std::string& file, const TWorkbookOpener& open,
                                                bool reportOpenErrors, TImportResult& failure, TProgress& progress,
                                                uint64_t memoryLimit)
{
    failure = TImportResult::Cancelled;
    TChosenWorksheet chosen;
    std::vector<std::string> names;
    try {
        // The work starts now: whatever shows the progress counts its delay from here.
        TProgressTicker(&progress, TProgressStage::ReadingRows).Report(0);
        chosen.Reader = open(file);
        if (!chosen.Reader)
            return std::nullopt;
        chosen.Reader->SetProgress(&progress);  // some workbooks are read whole to list them
        chosen.Reader->SetMemoryLimit(memoryLimit);
        names = chosen.Reader->WorksheetNames();
    } catch (const std::exception& e) {
        host.EndProgress();
        // A cancelled listing ends as a cancelled dialog does. A folder or a pipe chosen in the
        // open dialog is said to be one, since the dialog offers them.
        const bool notRegular = dynamic_cast<const ENotRegularFile*>(&e) != nullptr;
        if ((reportOpenErrors || notRegular) && !dynamic_cast<const EOperationCancelled*>(&e)) {
            const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
            host.ShowMessage(memory ? NotEnoughMemoryText : e.what(), ImportErrorCaption, TMessageIcon::Error);
            failure = TImportResult::Failed;
        }
        return std::nullopt;
    }
    host.EndProgress();
    if (names.empty())
        return std::nullopt;
    chosen.Name = names.size() == 1 ? names.front() : host.ChooseWorksheet(names);
    if (chosen.Name.empty())
        return std::nullopt;
    return chosen;
}

// The rows `first` ... `last` of the group's dates and prices move to its top, and the rest go.
void KeepRows(TAssetGroup& group, int32_t first, int32_t last)
{
    const int32_t rows = last - first + 1;
    for (int32_t t = 0; t < rows; ++t) {
        group.FDates.FData[t][0] = group.FDates.FData[first + t][0];
        for (const auto& asset : group.Items)
            asset->FPrices.FData[t][0] = asset->FPrices.FData[first + t][0];
    }
    group.SetObservationsLength(rows);
}

// Raised when the common period is asked for and there is none to compute the statistics from.
class ENoCommonPeriod : public std::runtime_error {
public:
    ENoCommonPeriod()
        : std::runtime_error(
              "Error: The assets have fewer than two dates on which all of them have a price, so "
              "there is no common period to compute the statistics from; turn off \"Use only the "
              "common period\" or check your data")
    {}
};

// Phase 2 after the guards: the table into a group of its own, returns, statistics and the
// data-health report included. The report describes every row of the worksheet; with
// `commonPeriodOnly` the returns and statistics come from the common period alone. Throws
// whatever the cells or the statistics raise, ENoCommonPeriod and EOperationCancelled.
void FillGroup(TAssetGroup& fresh, const TWorksheetTable& table, bool commonPeriodOnly, const TFormatSettings& fs,
               TProgress& progress)
{
    const int32_t c = table.FieldCount();
    const int32_t r = table.RecordCount();
    fresh.SetAssetCount(c - 1, &progress);
    fresh.SetObservationsLength(r);
    for (int32_t j = 1; j < c; ++j)
        fresh.Item(j - 1).FName = table.ColumnNames[std::size_t(j)];
    TProgressTicker rows(&progress, TProgressStage::ReadingRows, r);
    for (int32_t i = 1; i <= r; ++i) {
        fresh.FDates.FData[i - 1][0] = CellAsFloat(table, i, 0, fs);
        for (int32_t j = 1; j < c; ++j)
            fresh.Item(j - 1).FPrices.FData[i - 1][0] = CellAsPrice(table, i, j, fs);
        rows.Step(i, c);
    }
    fresh.CalculateReturnsFromPrices();
    auto report = std::make_shared<TDataHealthReport>(ExaminePrices(fresh));
    if (commonPeriodOnly) {
        if (report->CommonPeriod.Rows() < 2)
            throw ENoCommonPeriod();
        KeepRows(fresh, report->CommonPeriod.FirstRow, report->CommonPeriod.LastRow);
        fresh.CalculateReturnsFromPrices();
    }
    try {
        fresh.CalculateMeansCorrelationsAndCovariances(&progress);
    } catch (const EInvalidOp& e) {
        // The statistics' own message stays the first line; the second names the assets.
        const std::string cause = UndefinedCorrelationSentence(fresh);
        if (cause.empty())
            throw;
        throw std::runtime_error(std::string(e.what()) + "\n" + cause);
    }
    ExamineStatistics(*report, fresh, commonPeriodOnly);
    report->Warnings = HealthWarnings(*report, fs);
    fresh.FHealth = std::move(report);
}

// What the new data may take beside the data loaded now, which stays until the new data is
// complete.
uint64_t SpareMemory(TImportHost& host, const TAssetGroup& loaded)
{
    const uint64_t limit = host.MemoryLimit();
    const uint64_t held = AssetGroupBytes(loaded);
    return limit > held ? limit - held : 0;
}

// The refusal of a worksheet whose data would not fit into the memory the host allows, or
// nothing.
std::optional<std::string> MemoryRefusal(TImportHost& host, const TAssetGroup& loaded, const TWorksheetTable& table,
                                         const TFormatSettings& fs)
{
    const int64_t assets = table.FieldCount() - 1;
    const uint64_t need = AssetGroupBytes(assets, table.RecordCount());
    const uint64_t spare = SpareMemory(host, loaded);
    if (need <= spare)
        return std::nullopt;
    const auto [needText, spareText] = MemorySizeTexts(need, spare, fs);
    return "Error: " + FormatN(double(assets), 0, fs) + " assets over " + FormatN(double(table.RecordCount()), 0, fs) +
           " observations would need about " + needText + " of memory, more than the " + spareText +
           " this computer can spare, please check your data";
}

// The import from the worksheet on, for a file chosen or named.
TImportResult ImportFile(TImportHost& host, TAssetGroup& group, const std::string& file, const TWorkbookOpener& open,
                         const TFormatSettings& fs, bool reportOpenErrors)
{
    THostProgress progress(host);
    TImportResult failure = TImportResult::Cancelled;
    std::optional<TChosenWorksheet> chosen =
        ChooseWorksheet(host, file, open, reportOpenErrors, failure, progress, SpareMemory(host, group));
    if (!chosen)
        return failure;

    // The new data is read into a group of its own and replaces the loaded one only when the
    // whole import has succeeded, so that a failing cell or a failing statistic never leaves
    // a half-filled group behind.
    TAssetGroup fresh;
    auto refuse = [&](const std::string& text) {
        host.EndProgress();
        host.ShowMessage(text, DataImportCaption, TMessageIcon::Warning);
        return TImportResult::Refused;
    };
    auto fail = [&](const std::string& text) {
        host.EndProgress();
        host.ShowMessage(text, ImportErrorCaption, TMessageIcon::Error);
        return TImportResult::Failed;
    };
    try {
        TProgressTicker(&progress, TProgressStage::ReadingRows).Report(0);
        chosen->Reader->SetProgress(&progress);
        const TWorksheetTable table = chosen->Reader->ReadWorksheet(chosen->Name);
        chosen->Reader.reset();
        if (table.FieldCount() < 2)
            return refuse("Error: At least two data columns expected, please check your data");
        if (table.RecordCount() < 2)
            return refuse("Error: At least two data observations expected, please check your data");
        if (const std::optional<std::string> refusal = MemoryRefusal(host, group, table, fs))
            return refuse(*refusal);
        FillGroup(fresh, table, host.CommonPeriodOnly(), fs, progress);
    } catch (const ENoCommonPeriod& e) {
        return refuse(e.what());
    } catch (const EOperationCancelled&) {
        host.EndProgress();
        return TImportResult::Cancelled;
    } catch (const EImportMemoryError& e) {
        return refuse(MemoryRefusalText(e, fs));
    } catch (const std::bad_alloc&) {
        return fail(NotEnoughMemoryText);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    host.EndProgress();

    fresh.FReadFromFile = file;
    group.TakeLoadedDataFrom(fresh);
    host.SetStatusText("Assets: " + FormatN(group.FCount, 0, fs) + " ; Price observations: " +
                       FormatN(group.FDates.FRowCount, 0, fs) + " ; File: " + group.FReadFromFile);
    host.ShowMessage(Format("Data successfully imported.\r\n%.0n observations for %.0n assets",
                            {double(group.FDates.FRowCount), double(group.FCount)}, fs),
                     DataImportCaption, TMessageIcon::Information);
    return TImportResult::Imported;
}

}  // namespace

TImportResult ImportPricesWith(TImportHost& host, TAssetGroup& group, const TWorkbookOpener& open,
                               const TFormatSettings& fs)
{
    const std::optional<std::string> file = host.ChooseFile();
    if (!file)
        return TImportResult::Cancelled;
    return ImportFile(host, group, *file, open, fs, false);
}

uint64_t TImportHost::MemoryLimit() { return DefaultImportMemoryLimit(); }

TImportResult ImportPrices(TImportHost& host, TAssetGroup& group, const TFormatSettings& fs)
{
    return ImportPricesWith(host, group, &OpenWorkbook, fs);
}

TImportResult ImportPricesFromFile(TImportHost& host, TAssetGroup& group, const std::string& file,
                                   const TFormatSettings& fs)
{
    return ImportFile(host, group, file, &OpenWorkbook, fs, true);
}

}  // namespace pelmora
