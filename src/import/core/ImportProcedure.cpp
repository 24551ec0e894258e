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

// Phase 1: the workbook and the worksheet to read. Any failure here ends the import without a
// word, as a cancelled dialog does; the reader stays open for phase 2.
struct TChosenWorksheet {
    std::unique_ptr<TWorkbookReader> Reader;
    std::string Name;
};

std::optional<TChosenWorksheet> ChooseWorksheet(TImportHost& host, const std::string& file,
                                                const TWorkbookOpener& open)
{
    TChosenWorksheet chosen;
    std::vector<std::string> names;
    try {
        chosen.Reader = open(file);
        if (!chosen.Reader)
            return std::nullopt;
        names = chosen.Reader->WorksheetNames();
    } catch (const std::exception&) {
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

}  // namespace

TImportResult ImportPricesWith(TImportHost& host, TAssetGroup& group, const TWorkbookOpener& open,
                               const TFormatSettings& fs)
{
    const std::optional<std::string> file = host.ChooseFile();
    if (!file)
        return TImportResult::Cancelled;

    std::optional<TChosenWorksheet> chosen = ChooseWorksheet(host, *file, open);
    if (!chosen)
        return TImportResult::Cancelled;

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
        host.ShowMessage("There is not enough memory to import this worksheet.", ImportErrorCaption,
                         TMessageIcon::Error);
        return TImportResult::Failed;
    } catch (const std::exception& e) {
        host.ShowMessage(e.what(), ImportErrorCaption, TMessageIcon::Error);
        return TImportResult::Failed;
    }

    fresh.FReadFromFile = *file;
    group.TakeLoadedDataFrom(fresh);
    host.SetStatusText("Assets: " + FormatN(group.FCount, 0, fs) + " ; Price observations: " +
                       FormatN(group.FDates.FRowCount, 0, fs) + " ; File: " + group.FReadFromFile);
    host.ShowMessage(Format("Data successfully imported.\r\n%.0n observations for %.0n assets",
                            {double(group.FDates.FRowCount), double(group.FCount)}, fs),
                     DataImportCaption, TMessageIcon::Information);
    return TImportResult::Imported;
}

TImportResult ImportPrices(TImportHost& host, TAssetGroup& group, const TFormatSettings& fs)
{
    return ImportPricesWith(host, group, &OpenWorkbook, fs);
}

}  // namespace pelmora
