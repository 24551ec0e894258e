/*
 * Converts weight limits between three forms: the CSV limits file, the lines the settings file
 * keeps, and a workbook's per-asset TWeightLimits. Writing always goes through Rows, which renders
 * each asset row and then each group row as one CR LF-ended line with PercentText; the file puts
 * the header in front, and the settings lines drop the line ends. Reading goes through
 * ReadCsvRecords and then ParseRows, strict for a file (the first fault becomes the message and
 * `limits` stays as it was) and lenient for settings (faulty rows are dropped). WeightLimitsFor
 * and RememberWeightLimits move limits between the name-keyed memory and a workbook's asset order.
 */
#include "optimization/exact/core/WeightLimitsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "import/core/WorkbookError.h"
#include "import/core/csv/CsvReader.h"
#include "model/Blanks.h"
#include "model/DelimitedText.h"

namespace pelmora {

namespace {

// The file is written the same way everywhere: commas between fields, a point in numbers.
constexpr TDelimitedTextFormat FileFormat{',', true};

// Lowercases ASCII letters only; other bytes pass unchanged, so the kind and header words match
// whatever their ASCII case.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

// Percentages are written and read by moving the decimal point of the fraction's own shortest
// text two places, never by multiplying or dividing by 100: a rounded division cannot reach
// every fraction (1/3 is no double divided by 100), a decimal text read as a whole can.
std::string PercentText(double fraction)
{
    // Zero, including -0.0, is written as a bare "0", because the digit shuffling below expects
    // the scientific form of a nonzero value.
    if (fraction == 0.0)
        return "0";
    char buf[64];
    // Shortest scientific form, for example 0.125 gives "1.25e-01": digits "125" and exponent -1.
    const auto end = std::to_chars(buf, buf + sizeof buf, fraction, std::chars_format::scientific);
    std::string_view text(buf, std::size_t(end.ptr - buf));
    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits(text.substr(0, e));
    std::erase(digits, '.');
    int exponent = 0;
    // Integer from_chars does not accept a leading '+', so the sign of a positive exponent such as
    // "e+00" is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    // The value is 0.<digits> times 10 to the power `point` once it is a percentage.
    const int point = exponent + 2 + 1;
    // 0.0001 is "1e-04", so point is -1 and the text is "0.01".
    if (point <= 0) {
        out.append("0.").append(std::size_t(-point), '0').append(digits);
    } else if (std::size_t(point) >= digits.size()) {
        out.append(digits).append(std::size_t(point) - digits.size(), '0');
    } else {
        // 0.125 has point 2 inside the three digits "125", so the text is "12.5".
        out.append(digits, 0, std::size_t(point)).append(1, '.').append(digits, std::size_t(point));
    }
    return out;
}

// A percentage as written with a point for its decimals (and maybe an exponent) as the fraction
// whose decimal text it is, two places further left.
std::optional<double> FractionOfPercentText(const std::string& text)
{
    std::string shifted = text;
    int exponent = 0;
    // An exponent already in the text is read out and merged, so that "1.5e3" becomes "1.5e1",
    // which is 15, the fraction of 1500 %.
    if (const std::size_t e = text.find_first_of("eE"); e != std::string::npos) {
        const char* from = text.data() + e + 1 + (text[e + 1] == '+');
        if (std::from_chars(from, text.data() + text.size(), exponent).ec != std::errc())
            return std::nullopt;
        shifted.resize(e);
    }
    // Moving the point two places left is done by exponent arithmetic, so "12.5" is read as
    // "12.5e-2" and gives exactly the double nearest 0.125.
    shifted.append(1, 'e').append(std::to_string(exponent - 2));
    double value = 0.0;
    // Like integer from_chars, from_chars for double does not accept a leading '+', so the start
    // pointer moves past one.
    const char* first = shifted.data() + (shifted.front() == '+');
    const auto [end, error] = std::from_chars(first, shifted.data() + shifted.size(), value);
    // The whole text must be consumed and finite, so trailing junk or an overflow to infinity
    // counts as unreadable.
    if (error != std::errc() || end != shifted.data() + shifted.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Line is the record's line in the text, kept for messages. Limit.Group is filled only for asset
// rows.
struct TRow {
    int64_t Line = 0;
    bool IsGroup = false;
    TNamedWeightLimit Limit;
};

struct TParsed {
    std::vector<TRow> Assets;
    std::vector<TRow> Groups;
};

// A percentage field as a fraction: empty keeps `fallback`; a percent sign after the number is
// allowed, as spreadsheets show it.
std::optional<double> Fraction(std::string_view field, char decimal, double fallback)
{
    // An empty field gives `fallback`: the callers pass 0 for Min and 1 for Max, so an empty cell
    // means no limit on that side.
    field = Trim(field);
    if (field.empty())
        return fallback;
    if (field.back() == '%')
        field = Trim(field.substr(0, field.size() - 1));
    double value = 0.0;
    // ParseCsvNumber only checks that the field is a number under this decimal separator. Its
    // value is not used; the fraction comes from the rebuilt text below.
    if (!ParseCsvNumber(field, decimal, value) || !std::isfinite(value))
        return std::nullopt;
    // The text the reader accepted, with a point for its decimals and no grouping.
    std::string plain;
    // The decimal separator becomes '.', and any other point or comma is dropped as grouping. With
    // a decimal comma, "1.234,5" becomes "1234.5", which gives 12.345.
    for (const char c : field)
        if (c == decimal)
            plain += '.';
        else if (c != '.' && c != ',')
            plain += c;
    return FractionOfPercentText(plain);
}

std::string LinePrefix(int64_t line) { return "Line " + std::to_string(line) + ": "; }

// The rows of the records after the header. Strict: the first fault is the answer. Lenient
// (`error` null): a row with a fault is left out.
TParsed ParseRows(const std::vector<TCsvRecord>& records, std::size_t first, char decimal, std::string* error)
{
    TParsed parsed;
    std::map<std::string, int64_t> assetLines, groupLines;
    // Only the first fault is kept, and only when `error` is given, so in lenient mode `fail`
    // records nothing and the row is just skipped.
    auto fail = [&](int64_t line, const std::string& why) {
        if (error && error->empty())
            *error = LinePrefix(line) + why;
    };
    // In strict mode the loop stops at the first recorded fault, and the partial result is not
    // used by the caller.
    for (std::size_t r = first; r < records.size() && !(error && !error->empty()); ++r) {
        const TCsvRecord& record = records[r];
        const auto field = [&](std::size_t i) {
            return i < record.Fields.size() ? Trim(record.Fields[i]) : std::string_view();
        };
        // Fields past the end of a short record read as empty, so a missing Min or Max falls back
        // like an empty one, and a missing kind is reported as "".
        const std::string kind = Lower(field(0));
        TRow row;
        row.Line = record.Line;
        if (kind == "group")
            row.IsGroup = true;
        else if (kind != "asset") {
            fail(record.Line, "the kind is \"" + std::string(field(0)) + "\", where it must be asset or group.");
            continue;
        }
        row.Limit.Name = std::string(field(1));
        if (row.Limit.Name.empty()) {
            fail(record.Line, std::string("the ") + (row.IsGroup ? "group" : "asset") + " has no name.");
            continue;
        }
        const std::optional<double> min = Fraction(field(2), decimal, 0.0);
        const std::optional<double> max = Fraction(field(3), decimal, 1.0);
        if (!min || !max) {
            // When both numbers are bad, Min is named, because it is tested first.
            fail(record.Line, std::string(min ? "Max" : "Min") + " of " + row.Limit.Name + " is not a number: \"" +
                                  std::string(field(min ? 3 : 2)) + "\".");
            continue;
        }
        row.Limit.Min = *min;
        row.Limit.Max = *max;
        // A group row's fifth field is ignored; groups cannot nest.
        if (!row.IsGroup)
            row.Limit.Group = std::string(field(4));
        auto& lines = row.IsGroup ? groupLines : assetLines;
        // Asset names and group names are counted in separate maps, so an asset and a group may
        // share a name. Only a second row of the same kind is refused. In lenient mode the first
        // row wins.
        if (const auto [at, added] = lines.emplace(row.Limit.Name, record.Line); !added) {
            fail(record.Line, std::string("a second row for the ") + (row.IsGroup ? "group " : "asset ") +
                                  row.Limit.Name + "; the first is on line " + std::to_string(at->second) + ".");
            continue;
        }
        (row.IsGroup ? parsed.Groups : parsed.Assets).push_back(std::move(row));
    }
    // A group is known by its own row, wherever in the file it stands.
    for (auto it = parsed.Assets.begin(); it != parsed.Assets.end();) {
        // A group row may come after the assets that name it, which is why this check waits until
        // every row has been read.
        if (it->Limit.Group.empty() || groupLines.count(it->Limit.Group)) {
            ++it;
            continue;
        }
        fail(it->Line, "the group " + it->Limit.Group + " of " + it->Limit.Name + " has no row of its own.");
        // Strict mode stops at the first unknown group. Lenient mode keeps the asset's limits and
        // takes it out of the group.
        if (error)
            break;
        it->Limit.Group.clear();
        ++it;
    }
    return parsed;
}

bool IsHeader(const TCsvRecord& record)
{
    static const char* const names[] = {"kind", "name", "min", "max", "group"};
    for (std::size_t i = 0; i < record.Fields.size(); ++i)
        if (i < std::size(names) ? Lower(Trim(record.Fields[i])) != names[i] : !Trim(record.Fields[i]).empty())
            return false;
    // At least four fields are needed, so a header without Group is accepted, but "Kind,Name,Min"
    // is not.
    return record.Fields.size() >= 4;
}

// One row: kind, name, the two percentages and the group; ended by CR LF.
std::string Row(const char* kind, const std::string& name, double min, double max, const std::string& group)
{
    // FileFormat is used for every write, whatever separators the file that was read had, so saved
    // text always has commas and points.
    TDelimitedTextWriter out(FileFormat);
    out.Field(kind);
    out.Field(name);
    out.Field(PercentText(min));
    out.Field(PercentText(max));
    out.Field(group);
    out.EndLine();
    return out.TakeText();
}

// The asset rows, then the group rows.
std::vector<std::string> Rows(const TNamedWeightLimits& limits)
{
    std::vector<std::string> rows;
    // Rows keep the order of their lists, so a written and re-read file lists assets and groups as
    // before.
    for (const TNamedWeightLimit& asset : limits.Assets)
        rows.push_back(Row("asset", asset.Name, asset.Min, asset.Max, asset.Group));
    for (const TWeightGroup& group : limits.Groups)
        rows.push_back(Row("group", group.Name, group.Min, group.Max, {}));
    return rows;
}

}  // namespace

TNamedWeightLimits NamedWeightLimits(const TWeightLimits& limits, const std::vector<std::string>& assetNames)
{
    TNamedWeightLimits named;
    // All groups are copied, including any that no asset belongs to.
    named.Groups = limits.Groups;
    for (std::size_t i = 0; i < assetNames.size(); ++i) {
        TNamedWeightLimit row;
        row.Name = assetNames[i];
        // Limit vectors shorter than the names, or empty, leave the defaults of 0 to 1 for the
        // remaining assets.
        if (i < limits.Min.size())
            row.Min = limits.Min[i];
        if (i < limits.Max.size())
            row.Max = limits.Max[i];
        // An index of -1, or one outside Groups, leaves the asset with no group name.
        if (i < limits.Group.size() && limits.Group[i] >= 0 && std::size_t(limits.Group[i]) < limits.Groups.size())
            row.Group = limits.Groups[std::size_t(limits.Group[i])].Name;
        named.Assets.push_back(std::move(row));
    }
    return named;
}

std::string WeightLimitsCsv(const TNamedWeightLimits& limits)
{
    std::string text = std::string(WeightLimitsCsvHeader) + "\r\n";
    for (const std::string& row : Rows(limits))
        text += row;
    return text;
}

std::string ReadWeightLimitsCsv(std::string_view text, const std::vector<std::string>& assetNames,
                                TWeightLimits& limits, const std::string& fileName)
{
    std::vector<TCsvRecord> records;
    char decimal = '.';
    try {
        // ReadCsvRecords reports the decimal separator it found in `decimal`. A text it cannot
        // read as a table throws, and its message becomes the answer.
        records = ReadCsvRecords(text, fileName, &decimal);
    } catch (const EWorkbookError& e) {
        return e.what();
    }
    if (records.empty())
        return std::string("The file is empty: its first line must be ") + WeightLimitsCsvHeader + ".";
    if (!IsHeader(records.front()))
        return LinePrefix(records.front().Line) + "the header must be " + WeightLimitsCsvHeader + ".";
    std::string error;
    const TParsed parsed = ParseRows(records, 1, decimal, &error);
    if (!error.empty())
        return error;

    // The result is built in `read` and only moved into `limits` when every row has been matched,
    // so on any error the caller's limits are unchanged.
    TWeightLimits read = UnlimitedWeights(assetNames.size());
    std::map<std::string, int32_t> groupIndex;
    for (const TRow& group : parsed.Groups) {
        // Group indices follow the order of the group rows in the file, and groups that no asset
        // names are kept as well.
        groupIndex[group.Limit.Name] = int32_t(read.Groups.size());
        read.Groups.push_back({group.Limit.Name, group.Limit.Min, group.Limit.Max});
    }
    for (const TRow& row : parsed.Assets) {
        bool found = false;
        // Every workbook asset whose trimmed name matches gets the row, so two assets with the
        // same name get the same limits.
        for (std::size_t i = 0; i < assetNames.size(); ++i) {
            if (Trim(assetNames[i]) != row.Limit.Name)
                continue;
            found = true;
            read.Min[i] = row.Limit.Min;
            read.Max[i] = row.Limit.Max;
            // `at` cannot throw here: the strict ParseRows has already refused any group without a
            // row of its own.
            read.Group[i] = row.Limit.Group.empty() ? -1 : groupIndex.at(row.Limit.Group);
        }
        if (!found)
            return LinePrefix(row.Line) + "the workbook holds no asset named " + row.Limit.Name + ".";
    }
    limits = std::move(read);
    return {};
}

std::vector<std::string> NamedWeightLimitsLines(const TNamedWeightLimits& limits)
{
    std::vector<std::string> lines;
    // A name with a line break in it cannot stand on one line of the settings file; its row is
    // not remembered.
    for (std::string& row : Rows(limits)) {
        // Every row from Rows ends with CR LF, and these two characters are cut off here.
        row.resize(row.size() - 2);
        // A quoted name that contains a line break would still hold CR or LF, so that row is
        // dropped.
        if (row.find_first_of("\r\n") == std::string::npos)
            lines.push_back(std::move(row));
    }
    return lines;
}

TNamedWeightLimits ReadNamedWeightLimitsLines(const std::vector<std::string>& lines)
{
    std::string text;
    // The lines are joined again with CR LF, so that the settings lines read as one table with no
    // header.
    for (const std::string& line : lines)
        text += line + "\r\n";
    TNamedWeightLimits named;
    try {
        // Remembered rows are always written with commas and points.
        const std::vector<TCsvRecord> records = ReadCsvRecords(text, "of settings");
        // Decimal point fixed, starting at record 0 and lenient (null error), so a bad row is
        // simply left out.
        const TParsed parsed = ParseRows(records, 0, '.', nullptr);
        for (const TRow& row : parsed.Assets)
            named.Assets.push_back(row.Limit);
        for (const TRow& row : parsed.Groups)
            named.Groups.push_back({row.Limit.Name, row.Limit.Min, row.Limit.Max});
    } catch (const EWorkbookError&) {
        // If the joined text cannot be read as a table at all, no remembered limit survives.
        return {};
    }
    return named;
}

TWeightLimits WeightLimitsFor(const TNamedWeightLimits& remembered, const std::vector<std::string>& assetNames)
{
    TWeightLimits limits = UnlimitedWeights(assetNames.size());
    std::map<std::string, const TNamedWeightLimit*> byName;
    // `emplace` keeps the first row of a name, so with duplicate remembered rows the earlier one
    // applies.
    for (const TNamedWeightLimit& row : remembered.Assets)
        byName.emplace(row.Name, &row);
    std::set<std::string> used;
    // Only groups named by this workbook's assets are brought in. With remembered groups [Tech,
    // Bonds] and one workbook asset in Bonds, the result has Groups [Bonds] and that asset's Group
    // is 0.
    for (const std::string& name : assetNames)
        if (const auto it = byName.find(name); it != byName.end() && !it->second->Group.empty())
            used.insert(it->second->Group);
    std::map<std::string, int32_t> groupIndex;
    for (const TWeightGroup& group : remembered.Groups)
        if (used.count(group.Name) && !groupIndex.count(group.Name)) {
            groupIndex[group.Name] = int32_t(limits.Groups.size());
            limits.Groups.push_back(group);
        }
    for (std::size_t i = 0; i < assetNames.size(); ++i) {
        const auto it = byName.find(assetNames[i]);
        if (it == byName.end())
            continue;
        limits.Min[i] = it->second->Min;
        limits.Max[i] = it->second->Max;
        // An asset whose remembered group has no group entry keeps its own Min and Max and stays
        // in no group.
        if (const auto g = groupIndex.find(it->second->Group); g != groupIndex.end())
            limits.Group[i] = g->second;
    }
    return limits;
}

void RememberWeightLimits(TNamedWeightLimits& remembered, const TWeightLimits& limits,
                          const std::vector<std::string>& assetNames)
{
    const std::set<std::string> names(assetNames.begin(), assetNames.end());
    // All rows with this workbook's names are removed first, so the new rows go to the end and any
    // duplicates of these names disappear.
    std::erase_if(remembered.Assets, [&](const TNamedWeightLimit& row) { return names.count(row.Name) != 0; });
    // A workbook with two assets of the same name adds two rows, and WeightLimitsFor later uses
    // the first.
    for (const TNamedWeightLimit& row : NamedWeightLimits(limits, assetNames).Assets)
        if (row.Min != 0.0 || row.Max != 1.0 || !row.Group.empty())
            remembered.Assets.push_back(row);

    for (const TWeightGroup& group : limits.Groups) {
        // A group of the same name is overwritten in place, which keeps its position in the list.
        const auto same = std::find_if(remembered.Groups.begin(), remembered.Groups.end(),
                                       [&](const TWeightGroup& g) { return g.Name == group.Name; });
        if (same != remembered.Groups.end())
            *same = group;
        else
            remembered.Groups.push_back(group);
    }
    // Groups kept are those still named by any remembered row, including rows of other workbooks,
    // plus this workbook's groups, even when no asset uses them.
    std::set<std::string> kept;
    for (const TNamedWeightLimit& row : remembered.Assets)
        kept.insert(row.Group);
    for (const TWeightGroup& group : limits.Groups)
        kept.insert(group.Name);
    std::erase_if(remembered.Groups, [&](const TWeightGroup& g) { return kept.count(g.Name) == 0; });
}

}  // namespace pelmora
