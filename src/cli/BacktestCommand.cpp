// pelmora-cli backtest FILE [--sheet NAME] [--estimate FROM..TO] [--test FROM..TO]
// [--rebalance none|monthly|quarterly|yearly] [--window rolling:YEARS|expanding] [--risk-free R]
// [--days D] [--constraints LIMITS.csv] [--max-weight PCT] [--min-weight PCT]: imports one worksheet
// as "Load prices from XLS file" does, computes the exact portfolios (within the weight limits) from
// the estimation window, holds or rebalances them through the test window and
// prints how each fared as one JSON document.
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "backtest/core/Backtest.h"
#include "cli/CliArguments.h"
#include "cli/CommandRegistry.h"
#include "cli/Json.h"
#include "cli/SheetImport.h"
#include "cli/WeightLimitOptions.h"
#include "import/core/TextDates.h"
#include "model/AssetGroup.h"
#include "model/CalendarDays.h"

namespace pelmora::cli {

namespace {

// Shown both for usage errors and in the command's registered help.
const std::string BacktestUsage =
    std::string(
        "backtest FILE [--sheet NAME] [--estimate FROM..TO] [--test FROM..TO] [--rebalance "
        "none|monthly|quarterly|yearly] [--window rolling:YEARS|expanding] [--risk-free R] [--days D] ") +
    WeightLimitUsage;

// Both ends are day numbers from ParseIsoDate, and both days are included.
struct TDateRange {
    double From = 0.0;
    double To = 0.0;
};

// "2015-01-01..2019-12-31": two ISO dates, first and last day of the window.
TDateRange ParseRange(const std::string& option, const std::string& text)
{
    // Splits at the first "..": "2015-01-01..2019-12-31" gives From 2015-01-01 and To 2019-12-31.
    // Text without ".." or with a date that does not parse is a usage error. The order of the two
    // dates is not checked here.
    const std::size_t dots = text.find("..");
    TDateRange range;
    if (dots == std::string::npos || !ParseIsoDate(text.substr(0, dots), range.From) ||
        !ParseIsoDate(text.substr(dots + 2), range.To))
        throw ECliUsage("--" + option + " expects two ISO dates as FROM..TO, such as 2015-01-01..2019-12-31, not \"" +
                        text + "\"");
    return range;
}

// "rolling:3" (years, whole months such as 1.5 allowed) or "expanding".
void ParseWindow(const std::string& text, TBacktestSettings& settings)
{
    if (text == "expanding") {
        settings.Expanding = true;
        return;
    }
    const std::string prefix = "rolling:";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        const std::string years = text.substr(prefix.size());
        std::size_t used = 0;
        double value = 0.0;
        // std::stod throws when there are no digits or the value is out of range. Setting used to
        // 0 then makes the check below fail, so the caller gets the usage message instead of the
        // exception.
        try {
            value = std::stod(years, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        const double months = value * 12.0;
        // used must cover the whole text, so "3y" is rejected. At least half a month is required,
        // so the rounded count is at least 1: rolling:0.05 (0.6 months) gives 1, while
        // rolling:0.04 (0.48) is rejected. The upper bound keeps lround inside int32_t, and
        // negative or non-finite values fail. rolling:1.5 gives 18 months.
        if (used == years.size() && !years.empty() && std::isfinite(months) && months >= 0.5 && months < 1.0e6) {
            settings.Expanding = false;
            settings.RollingMonths = int32_t(std::lround(months));
            return;
        }
    }
    throw ECliUsage("--window expects rolling:YEARS (at least one month, such as rolling:3) or expanding, not \"" +
                    text + "\"");
}

// Writes assets, constraints when limits are set, portfolios, dates and notes in that order. Dates
// appear as ISO text looked up from row indices into result.Dates.
std::string BacktestJson(const TBacktestResult& result, const TWeightLimits& limits)
{
    TJsonWriter json;
    json.BeginObject();
    json.Key("assets").BeginArray();
    for (const std::string& name : result.Names)
        json.String(name);
    json.EndArray();
    if (!limits.Unlimited())
        WriteWeightLimitsJson(json, limits, result.Names);
    json.Key("portfolios").BeginArray();
    for (const TBacktestPortfolio& p : result.Portfolios) {
        json.BeginObject();
        json.Key("name").String(BacktestPortfolioId(p.Kind));
        json.Key("annualReturn").Number(p.AnnualReturn);
        json.Key("annualVolatility").Number(p.AnnualVolatility);
        json.Key("sharpe").Number(p.Sharpe);
        json.Key("inSampleSharpe").Number(p.InSampleSharpe);
        json.Key("maxDrawdown").Number(p.MaxDrawdown);
        json.Key("maxDrawdownFrom").String(IsoDateText(result.Dates[p.MaxDrawdownFrom]));
        json.Key("maxDrawdownTo").String(IsoDateText(result.Dates[p.MaxDrawdownTo]));
        json.Key("turnover").BeginArray();
        // Starts at 1 because the first rebalance is the purchase: a purchase followed by 4
        // quarterly rebalances gives 5 rebalances and 4 turnovers.
        for (std::size_t k = 1; k < p.Rebalances.size(); ++k)
            json.Number(p.Rebalances[k].Turnover);
        json.EndArray();
        json.Key("rebalances").BeginArray();
        for (const TBacktestRebalance& r : p.Rebalances) {
            json.BeginObject();
            json.Key("date").String(IsoDateText(result.Dates[r.Row]));
            json.Key("weights").Numbers(r.Weights);
            json.EndObject();
        }
        json.EndArray();
        json.Key("values").Numbers(p.Values);
        json.EndObject();
    }
    json.EndArray();
    json.Key("dates").BeginArray();
    for (const double date : result.Dates)
        json.String(IsoDateText(date));
    json.EndArray();
    json.Key("notes").BeginArray();
    for (const std::string& note : result.Notes)
        json.String(note);
    json.EndArray();
    json.EndObject();
    return json.Text();
}

// Parses the options, imports the sheet, reads the weight limits, sets the windows, runs the
// backtest and prints the JSON. Usage errors are reported with the usage line, and import, limit
// and run problems through ReportFailure.
int RunBacktestCommand(const std::vector<std::string>& args)
{
    std::string file;
    std::optional<std::string> sheetOption;
    std::optional<TDateRange> estimate;
    std::optional<TDateRange> test;
    TBacktestSettings settings;
    TWeightLimitOptions limitOptions;
    try {
        std::vector<TOptionSpec> options{{"sheet"},  {"estimate"},  {"test"}, {"rebalance"},
                                         {"window"}, {"risk-free"}, {"days"}};
        options.insert(options.end(), WeightLimitOptionSpecs.begin(), WeightLimitOptionSpecs.end());
        const TCliArguments parsed(args, options, 1, 1);
        file = parsed.Positional().front();
        sheetOption = parsed.Value("sheet");
        if (const auto text = parsed.Value("estimate"))
            estimate = ParseRange("estimate", *text);
        if (const auto text = parsed.Value("test"))
            test = ParseRange("test", *text);
        if (const auto text = parsed.Value("rebalance")) {
            const std::optional<TRebalanceRule> rule = RebalanceRuleFromWord(*text);
            if (!rule)
                throw ECliUsage("--rebalance expects none, monthly, quarterly or yearly, not \"" + *text + "\"");
            settings.Rebalance = *rule;
        }
        if (const auto text = parsed.Value("window"))
            ParseWindow(*text, settings);
        // Fills the risk-free rate and the periods per year into the settings' parameters.
        ReadRateOptions(parsed, settings.Parameters);
        limitOptions = ReadWeightLimitOptions(parsed);
    } catch (const ECliUsage& e) {
        return ReportUsageError(BacktestUsage, e.what());
    }

    TAssetGroup group;
    std::string sheet;
    if (const std::optional<std::string> problem = ImportWorksheet(file, sheetOption, group, sheet))
        return ReportFailure(*problem);
    // Read after the import because the limits are matched against the imported group.
    if (const std::optional<std::string> problem = ReadWeightLimits(limitOptions, group, settings.Limits))
        return ReportFailure(*problem);
    const TBacktestData data = BacktestDataFrom(group);
    // From here on only data is used, so the imported group is released.
    group.Clear();

    // Without windows: two thirds to estimate, the rest to test. One window alone: the other
    // takes the rest of the data on its side.
    SetDefaultWindows(data, settings);
    // Only a test window is given. The estimation window runs from the first date to the last date
    // before the test starts: with dates d0..d9 and test->From between d6 and d7, k stops at 6 and
    // EstimateTo is d6. The test bounds themselves are set below.
    if (test && !estimate && !data.Dates.empty()) {
        settings.EstimateFrom = data.Dates.front();
        std::size_t k = 0;
        while (k + 1 < data.Dates.size() && data.Dates[k + 1] < test->From)
            ++k;
        settings.EstimateTo = data.Dates[k];
    }
    // Only an estimation window is given. The test runs from the first date after estimate->To, or
    // from the last date if none is later, up to the end: with To equal to d6, k becomes 7 and
    // TestFrom is d7.
    if (estimate && !test && !data.Dates.empty()) {
        std::size_t k = 0;
        while (k + 1 < data.Dates.size() && data.Dates[k] <= estimate->To)
            ++k;
        settings.TestFrom = data.Dates[k];
        settings.TestTo = data.Dates.back();
    }
    // Explicit windows override both the defaults and the derived bounds above.
    if (estimate) {
        settings.EstimateFrom = estimate->From;
        settings.EstimateTo = estimate->To;
    }
    if (test) {
        settings.TestFrom = test->From;
        settings.TestTo = test->To;
    }

    // Runs without a progress callback, so nothing can cancel it.
    const TBacktestResult result = RunBacktest(data, settings);
    if (!result.Ok())
        return ReportFailure(result.Error);
    std::cout << BacktestJson(result, settings.Limits) << '\n';
    std::cout.flush();
    // The stream is checked after the flush, so a failed write of the JSON gives ExitFailure.
    return std::cout ? ExitOk : ExitFailure;
}

// This namespace-scope object registers "backtest" with its usage, its help and RunBacktestCommand
// when the program's statics are set up.
const TCommandRegistration registration(
    "backtest",
    {BacktestUsage,
     std::string("Imports one worksheet as \"stats\" does and tests the exact portfolios out of sample: the\n"
                 "      maximum-Sharpe and minimum-variance portfolios of the estimation window and equal\n"
                 "      weights are bought at the close of the last date before the test window (value 1) and\n"
                 "      held through it; with --rebalance they are computed again at the last date in the\n"
                 "      data of each month, quarter or year of the test and rebalanced at its close, from the\n"
                 "      last YEARS up to that date (--window rolling:YEARS, default rolling:3) or from the\n"
                 "      estimation window's start (expanding). A missing price counts as a return of 0.\n"
                 "      Dates are ISO (2015-01-01..2019-12-31, both days included); without them the first\n"
                 "      two thirds of the dates estimate and the last third tests. --risk-free is the annual\n"
                 "      rate in percent and --days the periods per year (defaults 0 and 360). The exact\n"
                 "      portfolios keep to the weight limits at every date.\n") +
         WeightLimitHelp +
         "      Prints JSON: assets; with limits, constraints (assets with name, min, max and group,\n"
         "      groups with name, min and max, as fractions); portfolios (name max-sharpe, min-variance or\n"
         "      equal-weight; annualReturn, compound; annualVolatility; sharpe and inSampleSharpe,\n"
         "      annualised; maxDrawdown with maxDrawdownFrom and maxDrawdownTo; turnover, one per\n"
         "      rebalancing; rebalances with date and weights, the purchase first; values from 1);\n"
         "      dates, the purchase date first; and notes, one sentence for each date a portfolio\n"
         "      could not be computed. Data a backtest cannot run on prints one line on stderr and\n"
         "      exits with 2.",
     RunBacktestCommand});

}  // namespace

}  // namespace pelmora::cli
