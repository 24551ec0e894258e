#pragma once
// Reading workbooks: .xlsx/.xlsm (Office Open XML), .xls (Excel 97-2003, BIFF8), .ods
// (OpenDocument) and text tables (.csv, .txt).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/core/WorksheetTable.h"
#include "model/Progress.h"

namespace pelmora {

class TWorkbookReader {
public:
    virtual ~TWorkbookReader() = default;
    // The worksheets in workbook order: hidden ones included, chart sheets and macro sheets not.
    virtual std::vector<std::string> WorksheetNames() = 0;
    // One worksheet as a table; EWorkbookError when it cannot be read or does not exist.
    virtual TWorksheetTable ReadWorksheet(const std::string& name) = 0;

    // Where the reading reports the rows read (TProgressStage::ReadingRows); when it asks to
    // stop, WorksheetNames and ReadWorksheet raise EOperationCancelled. None by default.
    void SetProgress(TProgress* progress) { FProgress = progress; }
    // The most memory reading a worksheet may take: the file held whole, the texts, the cells
    // and the table. Beyond it WorksheetNames and ReadWorksheet raise EImportMemoryError while
    // the data grows. No limit by default.
    void SetMemoryLimit(uint64_t bytes) { FMemoryLimit = bytes; }

protected:
    TProgress* Progress() const { return FProgress; }
    uint64_t MemoryLimit() const { return FMemoryLimit; }
    // What reading the worksheet `name` is called in a refusal.
    static std::string Subject(const std::string& name) { return "the worksheet '" + name + "'"; }

private:
    TProgress* FProgress = nullptr;
    uint64_t FMemoryLimit = UINT64_MAX;
};

// True when the file name ends in an extension of a file the readers know: .xls, .xlsx, .xlsm,
// .ods, .csv or .txt (in any case).
bool IsWorkbookName(const std::string& path);
// True when the file name ends in .csv or .txt (in any case): a text table.
bool IsTextTableName(const std::string& path);

// Opens a workbook, choosing the reader by the file's content, not by its name.
// EWorkbookError with a clear message when the file is missing, unreadable or no workbook;
// ENotRegularFile (RegularFile.h) at once for a folder, a pipe or a device.
std::unique_ptr<TWorkbookReader> OpenWorkbook(const std::string& path);

}  // namespace pelmora
