#include "import/core/WorkbookReader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "import/core/RegularFile.h"
#include "import/core/csv/CsvReader.h"
#include "import/core/ods/OdsReader.h"
#include "import/core/xls/XlsReader.h"
#include "import/core/xlsx/XlsxReader.h"

namespace pelmora {

namespace {

struct TKnownExtension {
    std::string_view Extension;  // lower case, with the dot
    bool TextTable;
};

// Every extension of a file the readers know, for the file dialogs, dropped files and the
// choice of a reader for a file that is text.
constexpr TKnownExtension kKnownExtensions[] = {
    {".xls", false}, {".xlsx", false}, {".xlsm", false}, {".ods", false}, {".csv", true}, {".txt", true},
};

// The entry whose extension ends the name (in any case), or nullptr.
const TKnownExtension* KnownExtension(const std::string& path)
{
    for (const TKnownExtension& known : kKnownExtensions) {
        const std::size_t size = known.Extension.size();
        if (path.size() < size)
            continue;
        bool same = true;
        for (std::size_t i = 0; i < size && same; ++i) {
            const char c = path[path.size() - size + i];
            same = (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) == known.Extension[i];
        }
        if (same)
            return &known;
    }
    return nullptr;
}

}  // namespace

bool IsWorkbookName(const std::string& path) { return KnownExtension(path) != nullptr; }

bool IsTextTableName(const std::string& path)
{
    const TKnownExtension* known = KnownExtension(path);
    return known && known->TextTable;
}

std::unique_ptr<TWorkbookReader> OpenWorkbook(const std::string& path)
{
    CheckRegularFile(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EWorkbookError("Cannot open the file " + path + ": " + std::strerror(errno));
    unsigned char magic[8] = {};
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
    const std::streamsize got = in.gcount();
    static const unsigned char zip[4] = {'P', 'K', 3, 4};
    static const unsigned char cfb[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The signature decides, whatever the name says: a workbook renamed to .csv is still read
    // as a workbook, and a damaged one still gets its workbook's message.
    if (got >= 4 && std::memcmp(magic, zip, 4) == 0) {
        TZipArchive archive = TZipArchive::OpenFile(path);
        switch (ZipWorkbookKind(archive)) {
        case TZipWorkbookKind::OpenDocumentSpreadsheet:
            return OpenOdsWorkbook(std::move(archive));
        case TZipWorkbookKind::OtherOpenDocument:
            throw EWorkbookError("The file " + path + " is an OpenDocument file but no spreadsheet.");
        case TZipWorkbookKind::OfficeOpenXml:
            break;
        }
        return OpenXlsxWorkbook(std::move(archive));
    }
    if (got >= 8 && std::memcmp(magic, cfb, 8) == 0)
        return OpenXlsWorkbook(path);
    // Any other file is text; only a name that says so makes it a table.
    if (IsTextTableName(path))
        return OpenCsvWorkbook(path);
    throw EWorkbookError("The file " + path +
                         " is not an Excel workbook (.xls, .xlsx or .xlsm), an OpenDocument spreadsheet (.ods) "
                         "or a text table (.csv or .txt).");
}

}  // namespace pelmora
