#include "import/core/ImportProcedure.h"

#include <exception>
#include <memory>
#include <new>

#include "import/core/ImportFromReader.h"
#include "import/core/WorksheetTable.h"

namespace pelmora {

namespace {

const char* const DataImportCaption = "Data import";
const char* const ImportErrorCaption = "Import error";
const char* const NotEnoughMemoryText = "There is not enough memory to import this worksheet.";

// Phase 1: the workbook and the worksheet to read. A failure here ends the import without a
// word, as a cancelled dialog does, for a file the open dialog offered; a file named in another
// way gets the reader's message. The reader stays open for phase 2.
struct TChosenWorksheet {
    std::unique_ptr<TWorkbookReader> Reader;
    std::string Name;
};

// `failure` tells how an import without a worksheet ended: Cancelled, or Failed after a message.
std::optional<TChosenWorksheet> ChooseWorksheet(TImportHost& host, const std::string& file,
                                                const TWorkbookOpener& open, bool reportOpenErrors,
                                                TImportResult& failure)
{
    failure = TImportResult::Cancelled;
    TChosenWorksheet chosen;
    std::vector<std::string> names;
    try {
        chosen.Reader = open(file);
        if (!chosen.Reader)
            return std::nullopt;
        names = chosen.Reader->WorksheetNames();
    } catch (const std::exception& e) {
        if (reportOpenErrors) {
            const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
            host.ShowMessage(memory ? NotEnoughMemoryText : e.what(), ImportErrorCaption, TMessageIcon::Error);
            failure = TImportResult::Failed;
        }
        return std::nullopt;
    }
    if (names.empty())
        return std::nullopt;
    chosen.Name = names.size() == 1 ? names.front() : host.ChooseWorksheet(names);
    if (chosen.Name.empty())
        return std::nullopt;
    return chosen;
}

// Phase 2 after the guards: the table into a group of its own, returns and statistics
// included. Throws whatever the cells or the statistics raise.
void FillGroup(TAssetGroup& fresh, const TWorksheetTable& table, const TFormatSettings& fs)
{
    const int32_t c = table.FieldCount();
    const int32_t r = table.RecordCount();
    fresh.SetAssetCount(c - 1);
    fresh.SetObservationsLength(r);
    for (int32_t j = 1; j < c; ++j)
        fresh.Item(j - 1).FName = table.ColumnNames[std::size_t(j)];
    for (int32_t i = 1; i <= r; ++i) {
        fresh.FDates.FData[i - 1][0] = CellAsFloat(table, i, 0, fs);
        for (int32_t j = 1; j < c; ++j)
            fresh.Item(j - 1).FPrices.FData[i - 1][0] = CellAsFloat(table, i, j, fs);
    }
    fresh.CalculateReturnsFromPrices();
    fresh.CalculateMeansCorrelationsAndCovariances();
}

// The import from the worksheet on, for a file chosen or named.
TImportResult ImportFile(TImportHost& host, TAssetGroup& group, const std::string& file, const TWorkbookOpener& open,
                         const TFormatSettings& fs, bool reportOpenErrors)
{
    TImportResult failure = TImportResult::Cancelled;
    std::optional<TChosenWorksheet> chosen = ChooseWorksheet(host, file, open, reportOpenErrors, failure);
    if (!chosen)
        return failure;

    // The new data is read into a group of its own and replaces the loaded one only when the
    // whole import has succeeded, so that a failing cell or a failing statistic never leaves
    // a half-filled group behind.
    TAssetGroup fresh;
    try {
        const TWorksheetTable table = chosen->Reader->ReadWorksheet(chosen->Name);
        chosen->Reader.reset();
        if (table.FieldCount() < 2) {
            host.ShowMessage("Error: At least two data columns expected, please check your data",
                             DataImportCaption, TMessageIcon::Warning);
            return TImportResult::Refused;
        }
        if (table.RecordCount() < 2) {
            host.ShowMessage("Error: At least two data observations expected, please check your data",
                             DataImportCaption, TMessageIcon::Warning);
            return TImportResult::Refused;
        }
        FillGroup(fresh, table, fs);
    } catch (const std::bad_alloc&) {
        host.ShowMessage(NotEnoughMemoryText, ImportErrorCaption, TMessageIcon::Error);
        return TImportResult::Failed;
    } catch (const std::exception& e) {
        host.ShowMessage(e.what(), ImportErrorCaption, TMessageIcon::Error);
        return TImportResult::Failed;
    }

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
