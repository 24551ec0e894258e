// pelmora-cli stats FILE [--sheet NAME]: imports one worksheet exactly as "Load prices from XLS
// file" does and prints the loaded data and its statistics as one JSON document.
#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>

#include "cli/CliArguments.h"
#include "cli/CommandRegistry.h"
#include "cli/Json.h"
#include "import/core/ImportFromReader.h"

namespace pelmora::cli {

namespace {

const char* const StatsUsage = "stats FILE [--sheet NAME]";

// Answers the import's dialogs with the command's arguments and keeps the message that the
// application would show for a refused or failed import.
class TCliImportHost : public TImportHost {
public:
    TCliImportHost(std::string file, std::string sheet) : FFile(std::move(file)), FSheet(std::move(sheet)) {}

    std::optional<std::string> ChooseFile() override { return FFile; }
    std::string ChooseWorksheet(const std::vector<std::string>&) override { return FSheet; }
    void ShowMessage(const std::string& text, const std::string&, TMessageIcon icon) override
    {
        if (icon != TMessageIcon::Information)
            Problem = text;
    }
    void SetStatusText(const std::string&) override {}

    std::optional<std::string> Problem;

private:
    std::string FFile;
    std::string FSheet;
};

void WriteMatrix(TJsonWriter& json, const TRealMatrix& m)
{
    json.BeginArray();
    for (int32_t i = 0; i < m.FRowCount; ++i) {
        json.BeginArray();
        for (int32_t j = 0; j < m.FColumnCount; ++j)
            json.Number(m.FData[i][j]);
        json.EndArray();
    }
    json.EndArray();
}

void WriteColumn(TJsonWriter& json, const TRealMatrix& m)
{
    json.BeginArray();
    for (int32_t i = 0; i < m.FRowCount; ++i)
        json.Number(m.FData[i][0]);
    json.EndArray();
}

std::string StatsJson(const TAssetGroup& g, const std::string& file, const std::string& sheet)
{
    TJsonWriter json;
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("sheet").String(sheet);
    json.Key("assets").BeginArray();
    for (const auto& asset : g.Items)
        json.String(asset->FName);
    json.EndArray();
    json.Key("observations").Integer(g.FDates.FRowCount);
    json.Key("dates");
    WriteColumn(json, g.FDates);
    json.Key("prices").BeginArray();
    for (const auto& asset : g.Items)
        WriteColumn(json, asset->FPrices);
    json.EndArray();
    json.Key("returns").BeginArray();
    for (const auto& asset : g.Items)
        WriteColumn(json, asset->FReturns);
    json.EndArray();
    json.Key("means");
    WriteColumn(json, g.FMeanReturns);
    json.Key("covariances");
    WriteMatrix(json, g.FCovariances);
    json.Key("correlations");
    WriteMatrix(json, g.FCorrelations);
    json.EndObject();
    return json.Text();
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "'" : ", '") + name + "'";
    return text;
}

int RunStats(const std::vector<std::string>& args)
{
    std::string file;
    std::optional<std::string> sheetOption;
    try {
        const TCliArguments parsed(args, {{"sheet", true}}, 1, 1);
        file = parsed.Positional().front();
        sheetOption = parsed.Value("sheet");
    } catch (const ECliUsage& e) {
        return ReportUsageError(StatsUsage, e.what());
    }

    // The application ends silently when the workbook cannot be opened; here the user asked
    // for this file, so say why.
    std::unique_ptr<TWorkbookReader> reader;
    std::vector<std::string> names;
    try {
        reader = OpenWorkbook(file);
        names = reader->WorksheetNames();
    } catch (const std::exception& e) {
        return ReportFailure(e.what());
    }
    if (names.empty())
        return ReportFailure("The workbook " + file + " has no worksheets.");
    const std::string sheet = sheetOption.value_or(names.front());
    if (std::find(names.begin(), names.end(), sheet) == names.end())
        return ReportFailure("The workbook " + file + " has no worksheet named '" + sheet +
                             "'; its worksheets are " + JoinNames(names) + ".");

    TCliImportHost host(file, sheet);
    TAssetGroup group;
    const TWorkbookOpener openOnce = [&](const std::string& path) {
        return reader ? std::move(reader) : OpenWorkbook(path);
    };
    const TImportResult result = ImportPricesWith(host, group, openOnce, TFormatSettings::English());
    if (result != TImportResult::Imported)
        return ReportFailure(host.Problem.value_or("Nothing was imported from " + file + "."));

    std::cout << StatsJson(group, file, sheet) << '\n';
    std::cout.flush();
    return std::cout ? ExitOk : ExitFailure;
}

const TCommandRegistration registration(
    "stats", {StatsUsage,
              "Imports one worksheet (the first unless --sheet names one) as the application's\n"
              "      \"Load prices from XLS file\" does and prints one JSON document: file, sheet,\n"
              "      assets, observations, dates (day numbers since 30 December 1899), prices and\n"
              "      returns per asset, means, covariances, correlations. Numbers have 17\n"
              "      significant digits, missing values are null. Numbers are read and formatted\n"
              "      with the English separators (decimal point \".\", thousands separator \",\"),\n"
              "      whatever the system locale. A refused or failed import prints the\n"
              "      application's message as one line on stderr and exits with 2.",
              RunStats});

}  // namespace

}  // namespace pelmora::cli
