#include "import/core/WorkbookReader.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "import/core/CsvReader.h"
#include "import/core/OdsReader.h"
#include "import/core/RegularFile.h"
#include "import/core/XlsReader.h"
#include "import/core/XlsxReader.h"

namespace pelmora {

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
