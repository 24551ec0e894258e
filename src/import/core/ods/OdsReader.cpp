/*
 * Opens OpenDocument spreadsheets held in a zip archive and reads their tables through
 * ScanOdsContent. The constructor refuses encrypted packages and packages without content.xml. The
 * first call to WorksheetNames or ReadWorksheet runs one listing pass that keeps tables while they
 * fit. ReadWorksheet builds a kept table directly; otherwise it scans the part again, keeping only
 * the chosen index under a budget of its own. ZipWorkbookKind sorts archives into this kind, other
 * OpenDocument files and Office Open XML.
 */
#include "import/core/ods/OdsReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "import/core/ods/OdsContent.h"

namespace pelmora {

namespace {

const char* const kSpreadsheetMime = "application/vnd.oasis.opendocument.spreadsheet";

void Scan(const TZipArchive& zip, int keep, TOdsContent& result, TProgress* progress, TMemoryBudget& budget)
{
    const std::unique_ptr<TByteSource> stream = zip.OpenPart(kOdsContentPart, /*readAhead=*/true);
    ScanOdsContent(*stream, kOdsContentPart, keep, result, progress, &budget);
}

const char* const kEncryptedMessage =
    "The workbook is encrypted (protected by a password) and cannot be read. Open it in a "
    "spreadsheet program, remove the password, save it and try again.";

class TOdsReader final : public TWorkbookReader {
public:
    explicit TOdsReader(TZipArchive zip) : FZip(std::move(zip))
    {
        if (FZip.Contains("META-INF/manifest.xml")) {
            // The manifest is read whole, up to 8 MiB (8 << 20 bytes), and searched as plain text
            // for the marker without being parsed.
            const std::string manifest = FZip.ReadPart("META-INF/manifest.xml", uint64_t(8) << 20);
            if (manifest.find("encryption-data") != std::string::npos)
                throw EWorkbookError(kEncryptedMessage);
        }
        if (!FZip.Contains(kOdsContentPart))
            throw EWorkbookError("The workbook is damaged: the OpenDocument spreadsheet " + FZip.DisplayName() +
                                 " has no part " + kOdsContentPart + ".");
    }

    std::vector<std::string> WorksheetNames() override
    {
        List();
        // Damage found after some tables still lists those tables; the listing is refused only
        // when no table was found.
        if (FListing.Names.empty() && !FListing.Damage.empty())
            throw EWorkbookError(FListing.Damage);
        return FListing.Names;
    }

    TWorksheetTable ReadWorksheet(const std::string& name) override
    {
        List();
        const auto found = std::find(FListing.Names.begin(), FListing.Names.end(), name);
        if (found == FListing.Names.end())
            throw EWorkbookError("The workbook " + FZip.DisplayName() + " has no worksheet named '" + name + "'.");
        // The name is checked first so that an unknown name gets its own message; after that,
        // damage anywhere in the part refuses every table.
        if (!FListing.Damage.empty())
            throw EWorkbookError(FListing.Damage);
        const std::size_t index = std::size_t(found - FListing.Names.begin());
        if (!FListing.TableErrors[index].empty())
            throw EWorkbookError(FListing.TableErrors[index]);
        if (FListing.Cells[index]) {
            try {
                return FListing.Cells[index]->Build();
            } catch (const EImportMemoryError& e) {
                // The build's error is thrown again with a subject naming the worksheet, keeping
                // the same need and spare.
                throw EImportMemoryError(Subject(name), e.Need, e.Spare);
            }
        }
        TMemoryBudget budget(MemoryLimit(), Subject(name));
        TOdsContent again;
        Scan(FZip, int(index), again, Progress(), budget);
        if (!again.Damage.empty())
            throw EWorkbookError(again.Damage);
        // When the second pass has no cells at `index`, the table's own error is reported if the
        // pass recorded one.
        if (again.Cells.size() <= index || !again.Cells[index])
            throw EWorkbookError(again.TableErrors.size() > index && !again.TableErrors[index].empty()
                                     ? again.TableErrors[index]
                                     : "The workbook " + FZip.DisplayName() + " changed while it was read.");
        return again.Cells[index]->Build();
    }

private:
    void List()
    {
        if (FListed)
            return;
        FListingBudget.emplace(MemoryLimit(), "the workbook " + FZip.DisplayName());
        Scan(FZip, -1, FListing, Progress(), *FListingBudget);
        FListed = true;
    }

    TZipArchive FZip;
    bool FListed = false;
    std::optional<TMemoryBudget> FListingBudget;  // counts the kept tables, so it outlives them
    TOdsContent FListing;
};

}  // namespace

TZipWorkbookKind ZipWorkbookKind(const TZipArchive& zip)
{
    if (zip.Contains("mimetype")) {
        std::string mime = zip.ReadPart("mimetype", 4096);
        // Trailing line ends and spaces are trimmed, and the comparison is a prefix test. So
        // "application/vnd.oasis.opendocument.spreadsheet-template" also counts as a spreadsheet,
        // while "...opendocument.text" falls to the next test, where 35 is the length of its
        // prefix.
        while (!mime.empty() && (mime.back() == '\n' || mime.back() == '\r' || mime.back() == ' '))
            mime.pop_back();
        if (mime.compare(0, std::strlen(kSpreadsheetMime), kSpreadsheetMime) == 0)
            return TZipWorkbookKind::OpenDocumentSpreadsheet;
        if (mime.compare(0, 35, "application/vnd.oasis.opendocument.") == 0)
            return TZipWorkbookKind::OtherOpenDocument;
    }
    // Without a matching mimetype, an archive with content.xml and no [Content_Types].xml is still
    // taken as an OpenDocument spreadsheet; every other archive is taken as Office Open XML.
    if (!zip.Contains("[Content_Types].xml") && zip.Contains(kOdsContentPart))
        return TZipWorkbookKind::OpenDocumentSpreadsheet;
    return TZipWorkbookKind::OfficeOpenXml;
}

std::unique_ptr<TWorkbookReader> OpenOdsWorkbook(TZipArchive zip)
{
    return std::make_unique<TOdsReader>(std::move(zip));
}

std::unique_ptr<TWorkbookReader> OpenOdsWorkbookFromMemory(std::string bytes, const std::string& displayName)
{
    return OpenOdsWorkbook(TZipArchive::OpenMemory(std::move(bytes), displayName));
}

}  // namespace pelmora
