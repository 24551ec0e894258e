#include "cli/SheetImport.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "import/core/ImportFromReader.h"

namespace pelmora::cli {

namespace {

// Answers the import's dialogs with the command's arguments and keeps the message the
// application would show for a refused or failed import.
class TFixedChoiceImportHost : public TImportHost {
public:
    TFixedChoiceImportHost(std::string file, std::string sheet, bool commonPeriodOnly)
        : FFile(std::move(file)), FSheet(std::move(sheet)), FCommonPeriodOnly(commonPeriodOnly)
    {}

    std::optional<std::string> ChooseFile() override { return FFile; }
    std::string ChooseWorksheet(const std::vector<std::string>&) override { return FSheet; }
    void ShowMessage(const std::string& text, const std::string&, TMessageIcon icon) override
    {
        if (icon != TMessageIcon::Information)
            Problem = text;
    }
    void SetStatusText(const std::string&) override {}
    bool CommonPeriodOnly() override { return FCommonPeriodOnly; }

    std::optional<std::string> Problem;

private:
    std::string FFile;
    std::string FSheet;
    bool FCommonPeriodOnly;
};

std::string QuotedList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "'" : ", '") + name + "'";
    return text;
}

}  // namespace

std::optional<std::string> ImportWorksheet(const std::string& file, const std::optional<std::string>& sheet,
                                           TAssetGroup& group, std::string& sheetUsed, bool commonPeriodOnly)
{
    std::unique_ptr<TWorkbookReader> reader;
    std::vector<std::string> names;
    try {
        reader = OpenWorkbook(file);
        names = reader->WorksheetNames();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    if (names.empty())
        return "The workbook " + file + " has no worksheets.";
    sheetUsed = sheet.value_or(names.front());
    if (std::find(names.begin(), names.end(), sheetUsed) == names.end())
        return "The workbook " + file + " has no worksheet named '" + sheetUsed + "'; its worksheets are " +
               QuotedList(names) + ".";

    TFixedChoiceImportHost host(file, sheetUsed, commonPeriodOnly);
    const TWorkbookOpener openOnce = [&](const std::string& path) {
        return reader ? std::move(reader) : OpenWorkbook(path);
    };
    if (ImportPricesWith(host, group, openOnce, TFormatSettings::English()) != TImportResult::Imported)
        return host.Problem.value_or("Nothing was imported from " + file + ".");
    return std::nullopt;
}

TWorksheetChoice ReadWorksheetChoice(const TCliArguments& parsed)
{
    return {parsed.Positional().front(), parsed.Value("sheet"), parsed.Has(CommonPeriodOption)};
}

std::optional<std::string> ImportWorksheet(const TWorksheetChoice& choice, TAssetGroup& group, std::string& sheetUsed)
{
    return ImportWorksheet(choice.File, choice.Sheet, group, sheetUsed, choice.CommonPeriodOnly);
}

}  // namespace pelmora::cli
