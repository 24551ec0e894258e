/*
 * Presents an xlsx package as a TWorkbookReader. The constructor finds the workbook part through
 * the package relationships, falling back to "xl/workbook.xml". It then reads the sheet list and
 * notes the styles and shared-strings parts. Styles and shared strings are loaded on the first
 * ReadWorksheet and kept for later sheets. Each ReadWorksheet gets its own memory budget and
 * streams one worksheet part through ReadXlsxSheet.
 */
#include "import/core/xlsx/XlsxReader.h"

#include <algorithm>
#include <optional>

#include "import/core/ImportMemory.h"
#include "import/core/xlsx/XlsxParts.h"
#include "import/core/xlsx/XlsxSheetReader.h"
#include "import/core/zip/ZipArchive.h"

namespace pelmora {

namespace {

struct TWorksheetPart {
    std::string Name;
    std::string PartName;
};

class TXlsxReader final : public TWorkbookReader {
public:
    explicit TXlsxReader(TZipArchive zip);

    std::vector<std::string> WorksheetNames() override;
    TWorksheetTable ReadWorksheet(const std::string& name) override;

private:
    void LoadStylesAndStrings(TMemoryBudget& budget);

    TZipArchive FZip;
    std::vector<TWorksheetPart> FWorksheets;
    bool FDate1904 = false;
    std::string FStylesPart;
    std::string FSharedStringsPart;
    bool FLoaded = false;
    std::vector<uint8_t> FDateStyles;
    // Left empty when the workbook has no shared-strings part, so that case differs from a part
    // with no items.
    std::optional<std::vector<std::string>> FSharedStrings;
    // The budget share the shared strings took when they were loaded; each later sheet's budget is
    // charged it again.
    uint64_t FSharedStringBytes = 0;
};

TXlsxReader::TXlsxReader(TZipArchive zip) : FZip(std::move(zip))
{
    std::string workbookPart;
    for (const TXlsxRelationship& relationship : ReadRelationships(FZip, ""))
        if (!relationship.External && IsRelationshipKind(relationship, "officeDocument")) {
            workbookPart = relationship.Target;
            break;
        }
    // Packages without an officeDocument relationship still get the usual location.
    if (workbookPart.empty())
        workbookPart = "xl/workbook.xml";
    if (!FZip.Contains(workbookPart))
        throw EWorkbookError("The file " + FZip.DisplayName() +
                             " is a zip archive but no Excel workbook: it has no workbook part.");

    const TXlsxWorkbookPart workbook = ReadWorkbookPart(FZip, workbookPart);
    FDate1904 = workbook.Date1904;
    const std::vector<TXlsxRelationship> relationships = ReadRelationships(FZip, workbookPart);
    for (const TXlsxRelationship& relationship : relationships) {
        if (relationship.External)
            continue;
        // When several relationships of one kind exist, only the first is used.
        if (IsRelationshipKind(relationship, "styles") && FStylesPart.empty())
            FStylesPart = relationship.Target;
        else if (IsRelationshipKind(relationship, "sharedStrings") && FSharedStringsPart.empty())
            FSharedStringsPart = relationship.Target;
    }
    // Chart sheets, dialog sheets and macro sheets have relationships of other kinds.
    for (const TXlsxSheetEntry& sheet : workbook.Sheets)
        for (const TXlsxRelationship& relationship : relationships)
            if (relationship.Id == sheet.RelationshipId && !relationship.External &&
                IsRelationshipKind(relationship, "worksheet")) {
                // A sheet entry whose relationship is missing, external or of another kind is
                // dropped. WorksheetNames can therefore list fewer names than the workbook part
                // has sheets, and hidden worksheets are included.
                FWorksheets.push_back({sheet.Name, relationship.Target});
                break;
            }
}

std::vector<std::string> TXlsxReader::WorksheetNames()
{
    std::vector<std::string> names;
    for (const TWorksheetPart& sheet : FWorksheets)
        names.push_back(sheet.Name);
    return names;
}

// The shared strings stay while the sheet is read: they count against the budget, also when
// they were read before.
void TXlsxReader::LoadStylesAndStrings(TMemoryBudget& budget)
{
    // The strings stay in memory, so a later sheet's budget must count them as well.
    if (FLoaded) {
        budget.Take(FSharedStringBytes);
        return;
    }
    if (!FStylesPart.empty())
        FDateStyles = ReadDateStyles(FZip, FStylesPart);
    if (!FSharedStringsPart.empty())
        FSharedStrings = ReadSharedStrings(FZip, FSharedStringsPart, &budget);
    // The budget is newly created for this call, so Used() here is what the shared strings took.
    // If reading them throws, FLoaded stays false and the next call tries again.
    FSharedStringBytes = budget.Used();
    FLoaded = true;
}

TWorksheetTable TXlsxReader::ReadWorksheet(const std::string& name)
{
    // With duplicate names, the first worksheet wins.
    const auto sheet = std::find_if(FWorksheets.begin(), FWorksheets.end(),
                                    [&](const TWorksheetPart& candidate) { return candidate.Name == name; });
    if (sheet == FWorksheets.end())
        throw EWorkbookError("The workbook " + FZip.DisplayName() + " has no worksheet named '" + name + "'.");
    // A fresh budget per sheet, charged first with the shared strings in LoadStylesAndStrings.
    TMemoryBudget budget(MemoryLimit(), Subject(name));
    LoadStylesAndStrings(budget);
    if (!FZip.Contains(sheet->PartName))
        throw EWorkbookError("The workbook is damaged: the part " + sheet->PartName + " of worksheet '" + name +
                             "' is missing.");
    TXlsxSheetContext context;
    context.SheetName = name;
    context.PartName = sheet->PartName;
    // The context holds pointers to members and to the local budget; they stay valid because
    // ReadXlsxSheet finishes before this method returns.
    context.SharedStrings = FSharedStrings ? &*FSharedStrings : nullptr;
    context.DateStyles = &FDateStyles;
    context.Date1904 = FDate1904;
    context.Progress = Progress();
    context.Budget = &budget;
    const std::unique_ptr<TByteSource> stream = FZip.OpenPart(sheet->PartName, /*readAhead=*/true);
    return ReadXlsxSheet(*stream, context);
}

}  // namespace

std::unique_ptr<TWorkbookReader> OpenXlsxWorkbook(const std::string& path)
{
    return std::make_unique<TXlsxReader>(TZipArchive::OpenFile(path));
}

std::unique_ptr<TWorkbookReader> OpenXlsxWorkbook(TZipArchive zip)
{
    return std::make_unique<TXlsxReader>(std::move(zip));
}

std::unique_ptr<TWorkbookReader> OpenXlsxWorkbookFromMemory(std::string bytes, const std::string& displayName)
{
    return std::make_unique<TXlsxReader>(TZipArchive::OpenMemory(std::move(bytes), displayName));
}

}  // namespace pelmora
