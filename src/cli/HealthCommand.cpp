// pelmora-cli health FILE [--sheet NAME] [--common-period]: imports one worksheet as "Load prices
// from XLS file" does and prints its data-health report as one JSON document.
#include <iostream>
#include <optional>

#include "cli/CliArguments.h"
#include "cli/CommandRegistry.h"
#include "cli/Json.h"
#include "cli/SheetImport.h"
#include "model/AssetGroup.h"
#include "model/DataHealth.h"

namespace pelmora::cli {

namespace {

// Only the worksheet options are accepted, so nothing is appended to this usage line.
const char* const HealthUsage = "health FILE [--sheet NAME] [--common-period]";

// An ISO date, or null for a row without one.
void Date(TJsonWriter& json, double dayNumber)
{
    // Relies on IsoDateText giving an empty text for a day number without a date, which becomes
    // JSON null rather than an empty string.
    const std::string text = IsoDateText(dayNumber);
    if (text.empty())
        json.Null();
    else
        json.String(text);
}

void Period(TJsonWriter& json, const THealthPeriod& period)
{
    // An empty period writes null in place of the whole object.
    if (period.Empty()) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("first");
    Date(json, period.FirstDate);
    json.Key("last");
    Date(json, period.LastDate);
    json.Key("rows").Integer(period.Rows());
    json.EndObject();
}

// A count of rows with the date of the first of them.
void Finding(TJsonWriter& json, const char* key, int32_t count, double firstDate)
{
    // With a count of 0 the date goes through kNoDate, whatever firstDate holds, so a lookup the
    // caller made for an absent finding is never shown.
    json.Key(key).BeginObject();
    json.Key("count").Integer(count);
    json.Key("first");
    Date(json, count > 0 ? firstDate : kNoDate);
    json.EndObject();
}

void WriteHealthJson(std::ostream& out, const TDataHealthReport& r, const std::string& file, const std::string& sheet)
{
    // Streams to out. The writer hands text over whenever its buffer reaches 64 KiB after a
    // closing bracket, number or string, and Finish passes on the rest, so a report with many
    // assets never sits in memory whole.
    TJsonWriter json(out);
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("sheet").String(sheet);
    json.Key("rows").Integer(r.Rows());
    json.Key("commonPeriodOnly").Bool(r.CommonPeriodOnly);
    json.Key("periodUsed");
    Period(json, r.PeriodUsed);
    json.Key("commonPeriod");
    Period(json, r.CommonPeriod);
    json.Key("dates").BeginObject();
    Finding(json, "duplicated", r.DuplicatedDates, r.DateOfRow(r.FirstDuplicatedRow));
    Finding(json, "outOfOrder", r.OutOfOrderDates, r.DateOfRow(r.FirstOutOfOrderRow));
    json.Key("missing").BeginObject();
    json.Key("count").Integer(r.MissingDates);
    json.Key("firstRow");
    if (r.MissingDates > 0)
        json.Integer(int64_t(r.FirstMissingDateRow) + 2);
    else
        json.Null();
    json.EndObject();
    json.EndObject();
    json.Key("assets").BeginArray();
    for (const TAssetHealth& a : r.Assets) {
        json.BeginObject();
        json.Key("name").String(a.Name);
        json.Key("firstDate");
        Date(json, a.FirstDate);
        json.Key("lastDate");
        Date(json, a.LastDate);
        json.Key("prices").Integer(a.Prices);
        json.Key("returns").Integer(a.Returns);
        json.Key("missing").BeginObject();
        json.Key("leading").Integer(a.LeadingMissing);
        json.Key("inside").Integer(a.InsideMissing);
        json.Key("trailing").Integer(a.TrailingMissing);
        json.EndObject();
        json.Key("zeroPrices").Integer(a.ZeroPrices);
        json.Key("negativePrices").Integer(a.NegativePrices);
        json.Key("longestUnchangedRun").Integer(a.LongestUnchangedRun);
        json.Key("largestReturn").Number(a.LargestReturn);
        json.Key("largestReturnDate");
        // The date is looked up through the report's rows by the asset's LargestReturnRow.
        Date(json, r.DateOfRow(a.LargestReturnRow));
        json.Key("returnsBeyond50Percent").Integer(a.Jumps);
        json.EndObject();
    }
    json.EndArray();
    json.Key("assetCount").Integer(r.AssetCount);
    json.Key("observations").Integer(r.Observations);
    const TCovarianceHealth& c = r.Covariance;
    json.Key("covariance").BeginObject();
    json.Key("computed").Bool(c.Computed);
    // Eigenvalues and the condition number appear only for a computed matrix; otherwise the note
    // takes their place.
    if (c.Computed) {
        json.Key("smallestEigenvalue").Number(c.SmallestEigenvalue);
        json.Key("largestEigenvalue").Number(c.LargestEigenvalue);
        json.Key("conditionNumber").Number(c.ConditionNumber);  // null when singular
        json.Key("positiveSemiDefinite").Bool(c.PositiveSemiDefinite);
    } else {
        json.Key("note").String(c.NotComputed);
    }
    json.EndObject();
    json.Key("warnings").BeginArray();
    for (const std::string& warning : r.Warnings)
        json.String(warning);
    json.EndArray();
    json.EndObject();
    json.Finish();
}

int RunHealth(const std::vector<std::string>& args)
{
    TWorksheetChoice choice;
    try {
        // The parsed arguments are a temporary, and only the worksheet choice outlives this line.
        // Exactly one positional, the file, is accepted.
        choice = ReadWorksheetChoice(TCliArguments(args, WorksheetOptionSpecs, 1, 1));
    } catch (const ECliUsage& e) {
        return ReportUsageError(HealthUsage, e.what());
    }

    TAssetGroup group;
    std::string sheet;
    if (const std::optional<std::string> problem = ImportWorksheet(choice, group, sheet))
        return ReportFailure(*problem);
    // An import can succeed without a health report, and that case exits with 2 rather than
    // printing an empty document.
    if (!group.FHealth)
        return ReportFailure("The import of " + choice.File + " gave no data-health report.");

    // The newline and the flush come after Finish, so the final stream state covers the whole
    // document.
    WriteHealthJson(std::cout, *group.FHealth, choice.File, sheet);
    std::cout << '\n';
    std::cout.flush();
    return std::cout ? ExitOk : ExitFailure;
}

// The help text promises exit 0 with warnings, which holds because warnings are only written into
// the document and never change the return value.
const TCommandRegistration registration(
    "health", {HealthUsage,
               "Imports one worksheet as \"stats\" does and prints its data-health report as one JSON\n"
               "      document: rows, the period the statistics use and the common period (ISO dates),\n"
               "      duplicated, out-of-order and missing dates, per asset its first and last date\n"
               "      with a price, prices, returns, missing cells (leading, inside, trailing), zero and\n"
               "      negative prices, the longest run of unchanged prices, the largest daily return\n"
               "      and its date, the returns beyond 50 %; the assets against the observations, the\n"
               "      smallest and largest eigenvalue of the covariance matrix, its condition number\n"
               "      and whether it is positive semi-definite; and the warnings as sentences. Exits\n"
               "      with 0 whether or not there are warnings; --common-period as for \"stats\".",
               RunHealth});

}  // namespace

}  // namespace pelmora::cli
