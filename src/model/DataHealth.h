#pragma once
// The data-health report of an import: what the worksheet holds per asset (its first and last
// price, gaps, zero and negative prices, stale runs, jumps), what is wrong with its dates, the
// common period of all assets, the number of assets against the observations, and how well the
// covariance matrix is conditioned. Each finding that can distort the statistics or the optima
// becomes one plain sentence that names the asset and the date.
//
// A missing price is a NaN; every other value, 0 and negative ones included, is a price.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/CalendarDays.h"

#include "model/NumberFormat.h"

namespace pelmora {

class TAssetGroup;

inline constexpr double kNoDate = std::numeric_limits<double>::quiet_NaN();

// A daily return beyond this (up or down) is counted as a jump.
inline constexpr double kJumpReturn = 0.5;
// A run of at least this many equal prices in a row is reported as stale.
inline constexpr int32_t kStaleRun = 10;
// Above this condition number the covariance matrix counts as ill-conditioned.
inline constexpr double kIllConditioned = 1e12;
// The eigenvalues of a larger covariance matrix are not computed at import: the solve grows with
// the cube of the assets and would take longer than the import itself.
inline constexpr int32_t kMaxEigenAssets = 1000;

struct TAssetHealth {
    std::string Name;
    // Rows count from 0 over the observations of the worksheet; -1 where there is none.
    int32_t FirstRow = -1;  // the first row with a price
    int32_t LastRow = -1;   // the last row with a price
    double FirstDate = kNoDate;
    double LastDate = kNoDate;
    int32_t Prices = 0;   // rows with a price
    int32_t Returns = 0;  // rows with a return
    int32_t LeadingMissing = 0;
    int32_t InsideMissing = 0;
    int32_t TrailingMissing = 0;
    int32_t FirstInsideMissingRow = -1;
    int32_t ZeroPrices = 0;
    int32_t FirstZeroRow = -1;
    int32_t NegativePrices = 0;
    int32_t FirstNegativeRow = -1;
    int32_t LongestUnchangedRun = 0;  // the most equal prices in consecutive rows
    int32_t LongestUnchangedFromRow = -1;
    double LargestReturn = std::numeric_limits<double>::quiet_NaN();  // largest in magnitude, signed
    int32_t LargestReturnRow = -1;
    int32_t Jumps = 0;  // returns beyond +-kJumpReturn
};

// A range of rows; empty when FirstRow is -1.
struct THealthPeriod {
    int32_t FirstRow = -1;
    int32_t LastRow = -1;
    double FirstDate = kNoDate;
    double LastDate = kNoDate;
    bool Empty() const { return FirstRow < 0; }
    int32_t Rows() const { return Empty() ? 0 : LastRow - FirstRow + 1; }
};

struct TCovarianceHealth {
    bool Computed = false;
    // Why the eigenvalues are missing when they are not computed.
    std::string NotComputed;
    double SmallestEigenvalue = std::numeric_limits<double>::quiet_NaN();
    double LargestEigenvalue = std::numeric_limits<double>::quiet_NaN();
    double ConditionNumber = std::numeric_limits<double>::quiet_NaN();  // infinite when singular
    bool PositiveSemiDefinite = false;
};

struct TDataHealthReport {
    std::vector<TAssetHealth> Assets;
    std::vector<double> Dates;  // the dates of the worksheet's rows

    int32_t DuplicatedDates = 0;  // rows whose date an earlier row has already
    int32_t FirstDuplicatedRow = -1;
    int32_t OutOfOrderDates = 0;  // rows dated before the row above them
    int32_t FirstOutOfOrderRow = -1;
    int32_t MissingDates = 0;  // rows without a date
    int32_t FirstMissingDateRow = -1;

    // From the first row on which every asset has a price to the last such row.
    THealthPeriod CommonPeriod;
    // The rows the statistics were computed from: the whole worksheet, or the common period.
    THealthPeriod PeriodUsed;
    bool CommonPeriodOnly = false;

    int32_t AssetCount = 0;    // N
    int32_t Observations = 0;  // T, the rows the statistics were computed from
    TCovarianceHealth Covariance;

    std::vector<std::string> Warnings;

    int32_t Rows() const { return int32_t(Dates.size()); }
    double DateOfRow(int32_t row) const { return row >= 0 && row < Rows() ? Dates[std::size_t(row)] : kNoDate; }
};

// The findings about the dates and prices of a group that holds the worksheet's rows, its returns
// computed from its prices; the period used is the whole worksheet.
TDataHealthReport ExaminePrices(const TAssetGroup& group);

// The findings about the statistics the import computed: N against T and the eigenvalues of the
// covariance matrix. `commonPeriodOnly` says whether the group was cut to the common period.
void ExamineStatistics(TDataHealthReport& report, const TAssetGroup& group, bool commonPeriodOnly);

// The smallest and largest eigenvalue of a symmetric matrix given row by row, the condition
// number and whether it is positive semi-definite (a smallest eigenvalue down to -n * epsilon *
// the largest counts as zero).
TCovarianceHealth EigenvalueHealth(const std::vector<double>& symmetric, int32_t n);

// The warning sentences of the report, in the order of the findings: the dates, then asset by
// asset, then N against T and the covariance matrix.
std::vector<std::string> HealthWarnings(const TDataHealthReport& report, const TFormatSettings& fs = FormatSettings());

// "19 Sep 2014" for a day number, whatever the machine's time zone; "no date" for NaN.
std::string HealthDateText(double dayNumber);

// Which rows the statistics use, as one sentence: "Statistics over the whole worksheet: 2 Jan 1990
// to 31 Dec 2018, 7,305 rows." or "Statistics over the common period only: ...".
std::string PeriodUsedSentence(const TDataHealthReport& report, const TFormatSettings& fs = FormatSettings());

// The assets against the observations and the covariance matrix in one sentence: "3 assets, 750
// observations; covariance matrix: eigenvalues from 1.20E-05 to 4.56E-04, condition number
// 3.80E+01, positive semi-definite." or the reason its eigenvalues are missing.
std::string StatisticsSentence(const TDataHealthReport& report, const TFormatSettings& fs = FormatSettings());

// "3 data warnings", "1 data warning", followed by ", common period 19 Sep 2014 to 31 Dec 2018"
// when the statistics use only the common period; empty when there is nothing to say.
std::string HealthIndicatorText(const TDataHealthReport& report, const TFormatSettings& fs = FormatSettings());

// One sentence when the exact optimum's input is doubtful (a covariance matrix that is not
// positive semi-definite or is ill-conditioned, or N >= T / 2), naming the cause and a remedy.
std::optional<std::string> DoubtfulInputSentence(const TDataHealthReport& report,
                                                 const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
