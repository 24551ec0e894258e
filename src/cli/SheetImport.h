#pragma once
// One worksheet of a workbook into an asset group, exactly as "Load prices from XLS file" loads
// it, for the commands that work on loaded prices.
#include <optional>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "model/AssetGroup.h"

namespace pelmora::cli {

// Imports the named worksheet, or the first one when no name is given, with the English
// separators; with `commonPeriodOnly` as "Use only the common period" does. Returns the message
// to report when nothing was imported; sheetUsed is set to the worksheet read.
std::optional<std::string> ImportWorksheet(const std::string& file, const std::optional<std::string>& sheet,
                                           TAssetGroup& group, std::string& sheetUsed, bool commonPeriodOnly = false);

// The option every command that imports prices takes: --common-period.
inline constexpr const char* CommonPeriodOption = "common-period";

// The worksheet a command works on: its one positional argument, --sheet and --common-period.
struct TWorksheetChoice {
    std::string File;
    std::optional<std::string> Sheet;
    bool CommonPeriodOnly = false;
};

// The options that choose the worksheet, for a command's list of options.
inline const std::vector<TOptionSpec> WorksheetOptionSpecs = {{"sheet"}, {CommonPeriodOption, false}};

// The choice the parsed arguments make; they must have been parsed with WorksheetOptionSpecs
// and one positional argument.
TWorksheetChoice ReadWorksheetChoice(const TCliArguments& parsed);

// ImportWorksheet for that choice.
std::optional<std::string> ImportWorksheet(const TWorksheetChoice& choice, TAssetGroup& group, std::string& sheetUsed);

}  // namespace pelmora::cli
