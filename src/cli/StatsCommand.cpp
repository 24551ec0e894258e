// pelmora-cli stats FILE [--sheet NAME]: imports one worksheet exactly as "Load prices from XLS
// file" does and prints the loaded data and its statistics as one JSON document.
#include <iostream>
#include <optional>

#include "cli/CliArguments.h"
#include "cli/CommandRegistry.h"
#include "cli/Json.h"
#include "cli/SheetImport.h"

namespace pelmora::cli {

namespace {

const char* const StatsUsage = "stats FILE [--sheet NAME] [--common-period]";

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

void WriteStatsJson(std::ostream& out, const TAssetGroup& g, const std::string& file, const std::string& sheet)
{
    TJsonWriter json(out);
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
    json.Finish();
}

int RunStats(const std::vector<std::string>& args)
{
    TWorksheetChoice choice;
    try {
        choice = ReadWorksheetChoice(TCliArguments(args, WorksheetOptionSpecs, 1, 1));
    } catch (const ECliUsage& e) {
        return ReportUsageError(StatsUsage, e.what());
    }

    // The application ends silently when the workbook cannot be opened; here the user asked
    // for this file, so the tool says why.
    TAssetGroup group;
    std::string sheet;
    if (const std::optional<std::string> problem = ImportWorksheet(choice, group, sheet))
        return ReportFailure(*problem);

    WriteStatsJson(std::cout, group, choice.File, sheet);
    std::cout << '\n';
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
              "      whatever the system locale. --common-period keeps only the rows from the\n"
              "      first date on which every asset has a price to the last such date, as\n"
              "      \"Use only the common period\" does. A refused or failed import prints the\n"
              "      application's message as one line on stderr and exits with 2.",
              RunStats});

}  // namespace

}  // namespace pelmora::cli
