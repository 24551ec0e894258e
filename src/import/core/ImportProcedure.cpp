#include "import/core/ImportProcedure.h"

#include <exception>
#include <memory>
#include <new>

#include "import/core/ImportFromReader.h"
#include "import/core/ImportMemory.h"
#include "import/core/WorksheetTable.h"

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
        chosen.Reader = open(file);
        if (!chosen.Reader)
            return std::nullopt;
        chosen.Reader->SetProgress(&progress);  // some workbooks are read whole to list them
        chosen.Reader->SetMemoryLimit(memoryLimit);
        names = chosen.Reader->WorksheetNames();
    } catch (const std::exception& e) {
        host.EndProgress();
        // A cancelled listing ends as a cancelled dialog does.
        if (reportOpenErrors && !dynamic_cast<const EOperationCancelled*>(&e)) {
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

// Phase 2 after the guards: the table into a group of its own, returns and statistics
// included. Throws whatever the cells or the statistics raise, and EOperationCancelled.
void FillGroup(TAssetGroup& fresh, const TWorksheetTable& table, const TFormatSettings& fs, TProgress& progress)
{
    const int32_t c = table.FieldCount();
    const int32_t r = table.RecordCount();
    fresh.SetAssetCount(c - 1);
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
    fresh.CalculateMeansCorrelationsAndCovariances(&progress);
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
    return "Error: " + FormatN(double(assets), 0, fs) + " assets over " + FormatN(double(table.RecordCount()), 0, fs) +
           " observations would need about " + MemorySizeText(need, fs) + " of memory, more than the " +
           MemorySizeText(spare, fs) + " this computer can spare, please check your data";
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
        chosen->Reader->SetProgress(&progress);
        const TWorksheetTable table = chosen->Reader->ReadWorksheet(chosen->Name);
        chosen->Reader.reset();
        if (table.FieldCount() < 2)
            return refuse("Error: At least two data columns expected, please check your data");
        if (table.RecordCount() < 2)
            return refuse("Error: At least two data observations expected, please check your data");
        if (const std::optional<std::string> refusal = MemoryRefusal(host, group, table, fs))
            return refuse(*refusal);
        FillGroup(fresh, table, fs, progress);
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
