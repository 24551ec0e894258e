#include "model/DataHealth.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "model/AssetGroup.h"
#include "model/CalendarDays.h"

namespace pelmora {

namespace {

// The worksheet row of an observation: the names take row 1.
std::string SheetRow(int32_t row) { return std::to_string(int64_t(row) + 2); }

std::string Count(int32_t n, const TFormatSettings& fs) { return FormatN(double(n), 0, fs); }

// "2.35E-7" with the locale's decimal separator.
std::string Scientific(double value, const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return FormatN(value, 0, fs);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2E", value);
    std::string text = buf;
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, fs.DecimalSeparator);
    return text;
}

// "+62.50 %" or "-80.00 %".
std::string SignedPercent(double r, const TFormatSettings& fs)
{
    std::string text(r > 0 ? "+" : "");
    text += FormatN(r * 100.0, 2, fs);
    text += " %";
    return text;
}

// Years between two day numbers, one decimal.
std::string Years(double from, double to, const TFormatSettings& fs) { return FormatN((to - from) / 365.25, 1, fs); }

const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Day numbers far outside any calendar a workbook can hold are not dates.
bool IsCalendarDay(double dayNumber) { return std::isfinite(dayNumber) && std::fabs(dayNumber) < 1e8; }

THealthPeriod PeriodOf(const TDataHealthReport& report, int32_t first, int32_t last)
{
    THealthPeriod period;
    if (first < 0 || last < first)
        return period;
    period.FirstRow = first;
    period.LastRow = last;
    period.FirstDate = report.DateOfRow(first);
    period.LastDate = report.DateOfRow(last);
    return period;
}

void ExamineAsset(TAssetHealth& h, const TAsset& asset, int32_t rows)
{
    h.Name = asset.FName;
    const int32_t t = std::min(rows, asset.FPrices.FRowCount);
    auto price = [&](int32_t row) { return asset.FPrices.FData[row][0]; };
    for (int32_t row = 0; row < t; ++row)
        if (!std::isnan(price(row))) {
            if (h.FirstRow < 0)
                h.FirstRow = row;
            h.LastRow = row;
        }
    if (h.FirstRow < 0) {
        h.LeadingMissing = rows;
        return;
    }
    h.LeadingMissing = h.FirstRow;
    h.TrailingMissing = rows - 1 - h.LastRow;
    int32_t run = 0;
    for (int32_t row = h.FirstRow; row <= h.LastRow; ++row) {
        const double p = price(row);
        if (std::isnan(p)) {
            if (h.InsideMissing++ == 0)
                h.FirstInsideMissingRow = row;
            run = 0;
            continue;
        }
        ++h.Prices;
        if (p == 0.0 && h.ZeroPrices++ == 0)
            h.FirstZeroRow = row;
        if (p < 0.0 && h.NegativePrices++ == 0)
            h.FirstNegativeRow = row;
        run = run > 0 && price(row - 1) == p ? run + 1 : 1;
        if (run > h.LongestUnchangedRun) {
            h.LongestUnchangedRun = run;
            h.LongestUnchangedFromRow = row - run + 1;
        }
    }
    const int32_t returns = std::min(t, asset.FReturns.FRowCount);
    for (int32_t row = 0; row < returns; ++row) {
        const double r = asset.FReturns.FData[row][0];
        if (std::isnan(r))
            continue;
        ++h.Returns;
        if (std::fabs(r) > kJumpReturn)
            ++h.Jumps;
        if (h.LargestReturnRow < 0 || std::fabs(r) > std::fabs(h.LargestReturn)) {
            h.LargestReturn = r;
            h.LargestReturnRow = row;
        }
    }
}

void AddDateWarnings(const TDataHealthReport& r, std::vector<std::string>& out, const TFormatSettings& fs)
{
    if (r.MissingDates == 1)
        out.push_back("Worksheet row " + SheetRow(r.FirstMissingDateRow) +
                      " has no date: its returns are computed from the row above it all the same.");
    else if (r.MissingDates > 1)
        out.push_back(Count(r.MissingDates, fs) + " rows have no date, the first worksheet row " +
                      SheetRow(r.FirstMissingDateRow) +
                      ": their returns are computed from the rows above them all the same.");
    if (r.DuplicatedDates > 0) {
        const std::string date = HealthDateText(r.DateOfRow(r.FirstDuplicatedRow));
        const std::string where = "worksheet row " + SheetRow(r.FirstDuplicatedRow);
        if (r.DuplicatedDates == 1)
            out.push_back("The date " + date + " appears more than once (again in " + where +
                          "): a return between two rows of the same date is no daily return.");
        else
            out.push_back(Count(r.DuplicatedDates, fs) + " rows repeat an earlier date, the first " + date + " in " +
                          where + ": a return between two rows of the same date is no daily return.");
    }
    if (r.OutOfOrderDates > 0) {
        const std::string date = HealthDateText(r.DateOfRow(r.FirstOutOfOrderRow));
        const std::string where = "worksheet row " + SheetRow(r.FirstOutOfOrderRow);
        const std::string why = ": returns are computed in the order of the rows, not of the dates.";
        if (r.OutOfOrderDates == 1)
            out.push_back("The date " + date + " in " + where + " comes before the date above it" + why);
        else
            out.push_back(Count(r.OutOfOrderDates, fs) + " dates come before the date above them, the first " + date +
                          " in " + where + why);
    }
}

void AddAssetWarnings(const TDataHealthReport& r, std::vector<std::string>& out, const TFormatSettings& fs)
{
    // The asset with the longest history is the one the others are measured against.
    const TAssetHealth* longest = nullptr;
    int32_t earliestFirst = -1, latestLast = -1;
    for (const TAssetHealth& a : r.Assets) {
        if (a.FirstRow < 0)
            continue;
        if (earliestFirst < 0 || a.FirstRow < earliestFirst)
            earliestFirst = a.FirstRow;
        latestLast = std::max(latestLast, a.LastRow);
        if (!longest || a.LastRow - a.FirstRow > longest->LastRow - longest->FirstRow)
            longest = &a;
    }
    for (const TAssetHealth& a : r.Assets) {
        const std::string asset = "Asset " + a.Name;
        if (a.FirstRow < 0) {
            out.push_back(asset + " has no prices: it has no mean return and no variance.");
            continue;
        }
        const bool late = a.FirstRow > earliestFirst;
        const bool early = a.LastRow < latestLast;
        if ((late || early) && longest) {
            std::string span;
            if (late && early)
                span = " has prices only from " + HealthDateText(a.FirstDate) + " to " + HealthDateText(a.LastDate);
            else if (late)
                span = " has no prices before " + HealthDateText(a.FirstDate);
            else
                span = " has no prices after " + HealthDateText(a.LastDate);
            out.push_back(asset + span + ": its mean return covers " + Years(a.FirstDate, a.LastDate, fs) +
                          " years, asset " + longest->Name + "'s " + Years(longest->FirstDate, longest->LastDate, fs) +
                          " years.");
        }
        if (a.InsideMissing == 1)
            out.push_back(asset + " has no price on " + HealthDateText(r.DateOfRow(a.FirstInsideMissingRow)) +
                          ": the returns on both sides of it are left out.");
        else if (a.InsideMissing > 1)
            out.push_back(asset + " has " + Count(a.InsideMissing, fs) +
                          " missing prices inside its history, the first on " +
                          HealthDateText(r.DateOfRow(a.FirstInsideMissingRow)) +
                          ": the returns on both sides of each are left out.");
        if (a.ZeroPrices == 1)
            out.push_back(asset + " has a price of 0 on " + HealthDateText(r.DateOfRow(a.FirstZeroRow)) +
                          ": the return into it is -100 % and the return after it is missing.");
        else if (a.ZeroPrices > 1)
            out.push_back(asset + " has " + Count(a.ZeroPrices, fs) + " prices of 0, the first on " +
                          HealthDateText(r.DateOfRow(a.FirstZeroRow)) +
                          ": each makes the return into it -100 % and the return after it missing.");
        if (a.NegativePrices == 1)
            out.push_back(asset + " has a negative price on " + HealthDateText(r.DateOfRow(a.FirstNegativeRow)) +
                          ": the returns around it mean nothing.");
        else if (a.NegativePrices > 1)
            out.push_back(asset + " has " + Count(a.NegativePrices, fs) + " negative prices, the first on " +
                          HealthDateText(r.DateOfRow(a.FirstNegativeRow)) + ": the returns around them mean nothing.");
        if (a.LongestUnchangedRun >= kStaleRun)
            out.push_back(asset + " keeps the same price for " + Count(a.LongestUnchangedRun, fs) + " rows from " +
                          HealthDateText(r.DateOfRow(a.LongestUnchangedFromRow)) +
                          ": stale prices make its risk look smaller than it is.");
        if (a.Jumps == 1)
            out.push_back(asset + " moves by " + SignedPercent(a.LargestReturn, fs) + " on " +
                          HealthDateText(r.DateOfRow(a.LargestReturnRow)) +
                          ", more than 50 % in one day: check the price for a split or a typing error.");
        else if (a.Jumps > 1)
            out.push_back(asset + " has " + Count(a.Jumps, fs) + " daily returns beyond 50 %, the largest " +
                          SignedPercent(a.LargestReturn, fs) + " on " +
                          HealthDateText(r.DateOfRow(a.LargestReturnRow)) +
                          ": check the prices for splits or typing errors.");
    }
    if (r.CommonPeriod.Empty() && r.Assets.size() > 1)
        out.push_back("There is no date on which every asset has a price: the assets have no common period.");
}

void AddStatisticsWarnings(const TDataHealthReport& r, std::vector<std::string>& out, const TFormatSettings& fs)
{
    if (r.AssetCount > 1 && 2 * int64_t(r.AssetCount) >= int64_t(r.Observations))
        out.push_back("There are " + Count(r.AssetCount, fs) + " assets for only " + Count(r.Observations, fs) +
                      " observations: with at least half as many assets as observations their covariances "
                      "cannot be estimated well.");
    const TCovarianceHealth& c = r.Covariance;
    if (!c.Computed)
        return;
    if (!c.PositiveSemiDefinite)
        out.push_back("The covariance matrix is not positive semi-definite (smallest eigenvalue " +
                      Scientific(c.SmallestEigenvalue, fs) + "): some portfolios would have a negative variance.");
    else if (!std::isfinite(c.ConditionNumber))
        out.push_back("The covariance matrix is singular (smallest eigenvalue " + Scientific(c.SmallestEigenvalue, fs) +
                      "): some portfolios would have no risk at all.");
    else if (c.ConditionNumber > kIllConditioned)
        out.push_back("The covariance matrix is ill-conditioned (condition number " +
                      Scientific(c.ConditionNumber, fs) + "): small changes in the data move the optima a lot.");
}

}  // namespace

std::string HealthDateText(double dayNumber)
{
    if (!IsCalendarDay(dayNumber))
        return "no date";
    const TCivilDate d = DateOfDayNumber(dayNumber);
    return std::to_string(d.Day) + " " + MonthNames[d.Month - 1] + " " + std::to_string(d.Year);
}

TDataHealthReport ExaminePrices(const TAssetGroup& group)
{
    TDataHealthReport report;
    const int32_t rows = group.FDates.FColumnCount > 0 ? group.FDates.FRowCount : 0;
    report.Dates.reserve(std::size_t(rows));
    for (int32_t row = 0; row < rows; ++row)
        report.Dates.push_back(group.FDates.FData[row][0]);

    std::unordered_set<double> seen;
    double previous = kNoDate;
    for (int32_t row = 0; row < rows; ++row) {
        const double date = report.Dates[std::size_t(row)];
        if (std::isnan(date)) {
            if (report.MissingDates++ == 0)
                report.FirstMissingDateRow = row;
            continue;
        }
        if (!seen.insert(date).second && report.DuplicatedDates++ == 0)
            report.FirstDuplicatedRow = row;
        if (!std::isnan(previous) && date < previous && report.OutOfOrderDates++ == 0)
            report.FirstOutOfOrderRow = row;
        previous = date;
    }

    report.Assets.resize(group.Items.size());
    for (std::size_t i = 0; i < group.Items.size(); ++i) {
        TAssetHealth& h = report.Assets[i];
        ExamineAsset(h, *group.Items[i], rows);
        h.FirstDate = report.DateOfRow(h.FirstRow);
        h.LastDate = report.DateOfRow(h.LastRow);
    }

    // The common period runs from the first row on which every asset has a price to the last.
    int32_t first = -1, last = -1;
    if (!group.Items.empty())
        for (int32_t row = 0; row < rows; ++row) {
            bool all = true;
            for (const auto& asset : group.Items)
                if (row >= asset->FPrices.FRowCount || std::isnan(asset->FPrices.FData[row][0])) {
                    all = false;
                    break;
                }
            if (all) {
                if (first < 0)
                    first = row;
                last = row;
            }
        }
    report.CommonPeriod = PeriodOf(report, first, last);
    report.PeriodUsed = PeriodOf(report, rows > 0 ? 0 : -1, rows - 1);
    return report;
}

TCovarianceHealth EigenvalueHealth(const std::vector<double>& symmetric, int32_t n)
{
    TCovarianceHealth health;
    if (n <= 0 || symmetric.size() != std::size_t(n) * std::size_t(n))
        return health;
    Eigen::MatrixXd m(n, n);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            m(i, j) = symmetric[std::size_t(i) * std::size_t(n) + std::size_t(j)];
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(m, Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success) {
        health.NotComputed = "The eigenvalues of the covariance matrix could not be computed.";
        return health;
    }
    const Eigen::VectorXd& values = solver.eigenvalues();  // ascending
    health.Computed = true;
    health.SmallestEigenvalue = values(0);
    health.LargestEigenvalue = values(n - 1);
    const double tolerance = double(n) * std::numeric_limits<double>::epsilon() * std::fabs(health.LargestEigenvalue);
    health.PositiveSemiDefinite = health.SmallestEigenvalue >= -tolerance;
    health.ConditionNumber = health.SmallestEigenvalue > tolerance
                                 ? health.LargestEigenvalue / health.SmallestEigenvalue
                                 : std::numeric_limits<double>::infinity();
    return health;
}

void ExamineStatistics(TDataHealthReport& report, const TAssetGroup& group, bool commonPeriodOnly)
{
    report.CommonPeriodOnly = commonPeriodOnly;
    report.PeriodUsed =
        commonPeriodOnly ? report.CommonPeriod : PeriodOf(report, report.Rows() > 0 ? 0 : -1, report.Rows() - 1);
    report.AssetCount = group.FCount;
    report.Observations = group.FDates.FRowCount;
    const int32_t n = group.FCount;
    TCovarianceHealth& c = report.Covariance;
    c = {};
    if (n <= 0 || group.FCovariances.FRowCount != n || group.FCovariances.FColumnCount != n)
        return;
    if (n > kMaxEigenAssets) {
        c.NotComputed = "With more than " + std::to_string(kMaxEigenAssets) +
                        " assets the eigenvalues of the covariance matrix are not computed at import: that would "
                        "take longer than the import itself.";
        return;
    }
    std::vector<double> values;
    values.reserve(std::size_t(n) * std::size_t(n));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const double v = group.FCovariances.FData[i][j];
            if (!std::isfinite(v)) {
                c.NotComputed =
                    "The covariance matrix has missing entries (assets with fewer than two returns, "
                    "or pairs with fewer than two returns in common), so it has no eigenvalues.";
                return;
            }
            values.push_back(v);
        }
    c = EigenvalueHealth(values, n);
}

std::vector<std::string> HealthWarnings(const TDataHealthReport& report, const TFormatSettings& fs)
{
    std::vector<std::string> out;
    AddDateWarnings(report, out, fs);
    AddAssetWarnings(report, out, fs);
    AddStatisticsWarnings(report, out, fs);
    return out;
}

std::string PeriodUsedSentence(const TDataHealthReport& report, const TFormatSettings& fs)
{
    const THealthPeriod& p = report.PeriodUsed;
    const std::string where =
        report.CommonPeriodOnly ? "Statistics over the common period only: " : "Statistics over the whole worksheet: ";
    if (p.Empty())
        return where + "no rows.";
    std::string rows = Count(p.Rows(), fs) + (p.Rows() == 1 ? " row" : " rows");
    if (report.CommonPeriodOnly)
        rows += " of " + Count(report.Rows(), fs);
    return where + HealthDateText(p.FirstDate) + " to " + HealthDateText(p.LastDate) + ", " + rows + ".";
}

std::string StatisticsSentence(const TDataHealthReport& report, const TFormatSettings& fs)
{
    std::string text = Count(report.AssetCount, fs) + (report.AssetCount == 1 ? " asset, " : " assets, ") +
                       Count(report.Observations, fs) + (report.Observations == 1 ? " observation" : " observations");
    const TCovarianceHealth& c = report.Covariance;
    if (!c.Computed)
        return text + "." + (c.NotComputed.empty() ? "" : " " + c.NotComputed);
    text += "; covariance matrix: eigenvalues from " + Scientific(c.SmallestEigenvalue, fs) + " to " +
            Scientific(c.LargestEigenvalue, fs) + ", condition number " + Scientific(c.ConditionNumber, fs) + ", ";
    return text + (c.PositiveSemiDefinite ? "positive semi-definite." : "not positive semi-definite.");
}

std::string HealthIndicatorText(const TDataHealthReport& report, const TFormatSettings& fs)
{
    std::string text;
    const std::size_t n = report.Warnings.size();
    if (n > 0)
        text = Count(int32_t(n), fs) + (n == 1 ? " data warning" : " data warnings");
    if (report.CommonPeriodOnly && !report.PeriodUsed.Empty()) {
        const std::string period = "common period " + HealthDateText(report.PeriodUsed.FirstDate) + " to " +
                                   HealthDateText(report.PeriodUsed.LastDate);
        if (text.empty()) {
            text = period;
            text[0] = 'C';
        } else {
            text += ", " + period;
        }
    }
    return text;
}

std::optional<std::string> DoubtfulInputSentence(const TDataHealthReport& report, const TFormatSettings& fs)
{
    // The common period helps where the assets' histories differ and it is not in use yet.
    const bool commonPeriodHelps = !report.CommonPeriodOnly && !report.CommonPeriod.Empty() &&
                                   report.CommonPeriod.Rows() < report.Rows() && report.CommonPeriod.Rows() >= 2;
    const std::string remedy = commonPeriodHelps
                                   ? "; \"Use only the common period\" in the parameters computes every statistic "
                                     "over the same dates."
                                   : "; more observations or fewer assets make it sound.";
    const TCovarianceHealth& c = report.Covariance;
    if (c.Computed && !c.PositiveSemiDefinite)
        return "This optimum is doubtful: the covariance matrix is not positive semi-definite (smallest eigenvalue " +
               Scientific(c.SmallestEigenvalue, fs) +
               "), as happens when the assets' histories cover different periods" + remedy;
    if (c.Computed && !(c.ConditionNumber <= kIllConditioned))
        return "This optimum is doubtful: the covariance matrix is ill-conditioned (condition number " +
               Scientific(c.ConditionNumber, fs) + "), so small changes in the data move it a lot" + remedy;
    if (report.AssetCount > 1 && 2 * int64_t(report.AssetCount) >= int64_t(report.Observations))
        return "This optimum is doubtful: " + Count(report.AssetCount, fs) + " assets for only " +
               Count(report.Observations, fs) + " observations are too few observations to estimate the covariances" +
               "; more observations or fewer assets make it sound.";
    return std::nullopt;
}

}  // namespace pelmora
