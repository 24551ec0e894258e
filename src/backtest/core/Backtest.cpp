/*
 * Runs a walk-forward backtest on daily prices. CheckSettings validates the data and the windows,
 * then RowsBetween turns the estimation and test dates into row ranges. Estimate builds the
 * statistics and exact frontier of a row range, and TargetWeights turns them into weights for each
 * portfolio kind. RunBacktest buys every portfolio on the day before the test, grows its holdings
 * by CarriedReturns, re-estimates at the period ends that RebalancingRows finds, and ends with
 * SetFigures for the summary numbers. The rest converts rebalance rules and portfolio kinds to and
 * from words, copies an asset group into backtest data and proposes default windows.
 */
#include "backtest/core/Backtest.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/CalendarDays.h"
#include "model/ErrorText.h"
#include "model/FloatErrors.h"
#include "model/Progress.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/exact/core/ExactFrontier.h"

namespace pelmora {

namespace {

// Marks a figure that cannot be computed, such as a Sharpe ratio with zero variance or a turnover
// for the first purchase.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The calendar period of a date by the rule: months, quarters or years counted from year 0.
int64_t PeriodOf(double dayNumber, TRebalanceRule rule)
{
    // Two dates share a period exactly when these numbers match. For 2023-05-10, monthly gives
    // 2023*12+4 = 24280 and quarterly gives 2023*4+1 = 8093. None gives 0 for every date, but
    // RebalancingRows returns before calling this with None.
    const TCivilDate date = DateOfDayNumber(dayNumber);
    switch (rule) {
    case TRebalanceRule::Monthly:
        return date.Year * 12 + (date.Month - 1);
    case TRebalanceRule::Quarterly:
        return date.Year * 4 + (date.Month - 1) / 3;
    case TRebalanceRule::Yearly:
        return date.Year;
    case TRebalanceRule::None:
        break;
    }
    return 0;
}

// Rows [first, last] of the dates within [from, to]; empty (first > last) when there are none.
struct TRowRange {
    // The defaults First 1 and Last 0 make a default-constructed range empty, which is what
    // RowsBetween returns when no date matches.
    std::size_t First = 1;
    std::size_t Last = 0;
    bool Empty() const { return First > Last; }
    std::size_t Count() const { return Empty() ? 0 : Last - First + 1; }
};

TRowRange RowsBetween(const std::vector<double>& dates, double from, double to)
{
    // Needs dates that strictly rise, which CheckSettings ensures. lower_bound finds the first
    // date at or after from, and upper_bound the first date after to. For dates [10,11,14,15],
    // from 12 to 14 gives rows [2,2], while from 12 to 13 gives first == end and so an empty
    // range.
    const auto first = std::lower_bound(dates.begin(), dates.end(), from);
    const auto end = std::upper_bound(dates.begin(), dates.end(), to);
    if (first >= end)
        return {};
    return {std::size_t(first - dates.begin()), std::size_t(end - dates.begin()) - 1};
}

// The statistics of one window and the portfolios computed from them.
struct TEstimate {
    // When this is set, the group's statistics are incomplete and Frontier keeps its default
    // state.
    std::string Problem;  // why the statistics are missing, else empty
    TAssetGroup Group;
    TExactFrontier Frontier;
};

// Hands the progress of the statistics on as progress of the current estimation.
class TEstimationProgress : public TProgress {
public:
    // Progress from inside the statistics is shown only as "estimation done of total", so a long
    // estimation can still be cancelled through the same callback.
    TEstimationProgress(const TBacktestProgress& progress, int32_t done, int32_t total)
        : FProgress(progress), FDone(done), FTotal(total)
    {}
    // Ignores the stage and the counts and passes on the backtest callback's answer.
    bool Report(TProgressStage, int64_t, int64_t) override { return FProgress(FDone, FTotal); }

private:
    // Held by reference: the wrapper must not outlive the callback. In RunBacktest it lives only
    // for one call of the rebalance step.
    const TBacktestProgress& FProgress;
    int32_t FDone;
    int32_t FTotal;
};

// Copies the dates and prices of the rows into a fresh group, then derives returns and then the
// statistics; the statistics step needs the returns first. A math error leaves its sentence in
// Problem and skips the frontier.
void Estimate(const TBacktestData& data, const TBacktestSettings& settings, TRowRange rows, TProgress* progress,
              TEstimate& estimate)
{
    const int32_t n = int32_t(data.Names.size());
    TAssetGroup& group = estimate.Group;
    group.SetAssetCount(n);
    // Each series is a one-column matrix with one row per date of the range, read and written
    // through column 0.
    group.SetObservationsLength(int32_t(rows.Count()));
    for (std::size_t t = 0; t < rows.Count(); ++t)
        group.FDates.FData[t][0] = data.Dates[rows.First + t];
    for (int32_t i = 0; i < n; ++i) {
        TAsset& asset = group.Item(i);
        asset.FName = data.Names[std::size_t(i)];
        const std::vector<double>& prices = data.Prices[std::size_t(i)];
        for (std::size_t t = 0; t < rows.Count(); ++t)
            asset.FPrices.FData[t][0] = prices[rows.First + t];
    }
    group.CalculateReturnsFromPrices();
    try {
        group.CalculateMeansCorrelationsAndCovariances(progress);
    } catch (const EMathError& e) {
        estimate.Problem = AsErrorBoxText(std::string("the statistics cannot be computed: ") + e.what());
        return;
    }
    // With no minimum, maximum or group limits at all, the frontier is asked for unlimited weights
    // on n assets; otherwise the settings' limits apply.
    estimate.Frontier = settings.Limits.Min.empty() && settings.Limits.Max.empty() && settings.Limits.Groups.empty()
                            ? ExactFrontier(group, settings.Parameters, UnlimitedWeights(std::size_t(n)))
                            : ExactFrontier(group, settings.Parameters, settings.Limits);
}

// The in-sample Sharpe ratio of weights on an estimate's statistics, annualised.
double InSampleSharpe(const TEstimate& estimate, const std::vector<double>& weights, double rfDaily, double daysPerYear)
{
    // For example, a daily mean of 0.0005, a risk-free rate of 0.0001 and a variance of 0.0001 (sd
    // 0.01) with 252 days give 0.04 * 15.87 = 0.635.
    if (!estimate.Problem.empty() || weights.empty())
        return NaN;
    const TPortfolioModel model(estimate.Group);
    const double ret = model.Return(weights.data());
    const double var = model.Variance(weights.data());
    // Written as a negation so that a NaN variance also gives NaN.
    if (!(var > 0.0))
        return NaN;
    return (ret - rfDaily) / std::sqrt(var) * std::sqrt(daysPerYear);
}

// The target weights of one portfolio at an estimate, or the sentence why there are none.
std::optional<std::vector<double>> TargetWeights(TBacktestPortfolioKind kind, const TEstimate& estimate,
                                                 const TBacktestSettings& settings, std::size_t n, std::string& problem)
{
    // Equal weights and the selected weights need no statistics, so they exist even when the
    // estimate failed. The Selected kind is used only when RunBacktest found settings.Selected
    // set, which makes the dereference valid.
    switch (kind) {
    case TBacktestPortfolioKind::EqualWeight:
        // n is at least 1 here, because CheckSettings rejects data without assets.
        return std::vector<double>(n, 1.0 / double(n));
    case TBacktestPortfolioKind::Selected:
        return *settings.Selected;
    case TBacktestPortfolioKind::MaxSharpe:
    case TBacktestPortfolioKind::MinVariance:
        break;
    }
    // The two optimised kinds need the statistics and a working frontier; otherwise the reason is
    // passed on through problem.
    if (!estimate.Problem.empty()) {
        problem = estimate.Problem;
        return std::nullopt;
    }
    const TExactFrontier& frontier = estimate.Frontier;
    if (!frontier.Ok()) {
        problem = frontier.Error;
        return std::nullopt;
    }
    if (kind == TBacktestPortfolioKind::MinVariance)
        return frontier.MinVariance.Weights;
    if (!frontier.MaxSharpe) {
        // The frontier's notes are appended to say why the maximum-Sharpe portfolio is missing.
        problem = "there is no maximum-Sharpe portfolio.";
        for (const std::string& note : frontier.Notes)
            problem += " " + note;
        return std::nullopt;
    }
    return frontier.MaxSharpe->Weights;
}

// The names of each portfolio kind, in the order of TBacktestPortfolioKind.
struct TPortfolioNames {
    const char* Id;       // in the command line's JSON
    const char* Caption;  // in the window
    const char* Phrase;   // within a sentence
};
// NamesOf indexes this table by the enum value, so the rows must stay in the order of
// TBacktestPortfolioKind.
constexpr TPortfolioNames PortfolioNames[] = {
    {"max-sharpe", "Max Sharpe", "maximum-Sharpe"},
    {"min-variance", "Min variance", "minimum-variance"},
    {"equal-weight", "Equal weights", "equal-weight"},
    {"selected", "Selected", "selected"},
};

const TPortfolioNames& NamesOf(TBacktestPortfolioKind kind) { return PortfolioNames[std::size_t(kind)]; }

std::string LowerFirst(std::string text)
{
    // Lowers only a single leading capital, so a reason can follow the colon in mid-sentence: "The
    // matrix..." becomes "the matrix...", but "ABC..." is kept as it is.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

// The daily returns of each asset over the rows of the test: a missing price counts as a return
// of 0, and the next price present is compared with the last one before it.
std::vector<std::vector<double>> CarriedReturns(const TBacktestData& data, std::size_t purchase, std::size_t last)
{
    // Index 0 of each series is the purchase row and always stays 0; index t - purchase holds the
    // return of row t.
    std::vector<std::vector<double>> returns(data.Prices.size());
    for (std::size_t i = 0; i < data.Prices.size(); ++i) {
        const std::vector<double>& prices = data.Prices[i];
        double carried = NaN;
        // Counts down from purchase to 0 without wrapping the unsigned index, to find the last
        // finite price at or before the purchase.
        for (std::size_t t = purchase + 1; t-- > 0;)
            if (std::isfinite(prices[t])) {
                carried = prices[t];
                break;
            }
        std::vector<double>& r = returns[i];
        r.assign(last - purchase + 1, 0.0);
        for (std::size_t t = purchase + 1; t <= last; ++t) {
            const double price = prices[t];
            if (!std::isfinite(price))
                continue;
            // A zero or missing earlier price leaves the return at 0, but the new price still
            // becomes the reference. For prices 100, NaN, 110 the returns are 0 and then 0.10.
            if (std::isfinite(carried) && carried != 0.0) {
                const double quotient = price / carried - 1.0;
                if (std::isfinite(quotient))
                    r[t - purchase] = quotient;
            }
            carried = price;
        }
    }
    return returns;
}

void SetFigures(TBacktestPortfolio& p, double rfDaily, double daysPerYear)
{
    const std::vector<double>& v = p.Values;
    // Values[0] is the purchase value 1, so n counts the days held. The annual return compounds
    // the growth: 1.1 after 126 days with 252 days per year gives 1.1^2 - 1 = 0.21.
    const std::size_t n = v.size() - 1;
    p.AnnualReturn = n > 0 ? std::pow(v[n], daysPerYear / double(n)) - 1.0 : NaN;
    p.AnnualVolatility = NaN;
    p.Sharpe = NaN;
    // The volatility uses the sample standard deviation of the daily value changes, with n - 1 in
    // the divisor, so it needs at least two days. The Sharpe ratio also needs a nonzero deviation.
    if (n >= 2) {
        double sum = 0.0;
        for (std::size_t t = 1; t <= n; ++t)
            sum += v[t] / v[t - 1] - 1.0;
        const double mean = sum / double(n);
        double squares = 0.0;
        for (std::size_t t = 1; t <= n; ++t) {
            const double d = (v[t] / v[t - 1] - 1.0) - mean;
            squares += d * d;
        }
        const double sd = std::sqrt(squares / double(n - 1));
        p.AnnualVolatility = sd * std::sqrt(daysPerYear);
        if (sd > 0.0)
            p.Sharpe = (mean - rfDaily) / sd * std::sqrt(daysPerYear);
    }

    // Keeps the running peak and the largest fall from it, with the rows of the peak and the
    // trough as indices into Values. For 1.0, 1.2, 0.9 the peak is row 1 and the drawdown is 0.25
    // at row 2.
    double peak = v[0];
    std::size_t peakRow = 0;
    p.MaxDrawdown = 0.0;
    p.MaxDrawdownFrom = p.MaxDrawdownTo = 0;
    for (std::size_t t = 1; t <= n; ++t) {
        if (v[t] > peak) {
            peak = v[t];
            peakRow = t;
        } else if (peak > 0.0) {
            const double drawdown = 1.0 - v[t] / peak;
            if (drawdown > p.MaxDrawdown) {
                p.MaxDrawdown = drawdown;
                p.MaxDrawdownFrom = peakRow;
                p.MaxDrawdownTo = t;
            }
        }
    }

    // The first rebalance is the purchase and has a NaN turnover, so the mean covers the later
    // ones only, and it is NaN when there are none.
    double turnover = 0.0;
    for (std::size_t k = 1; k < p.Rebalances.size(); ++k)
        turnover += p.Rebalances[k].Turnover;
    p.MeanTurnover = p.Rebalances.size() > 1 ? turnover / double(p.Rebalances.size() - 1) : NaN;
}

// Returns the first problem as a sentence for the user, or an empty string. Every later step
// relies on these checks: equal lengths, known dates and windows in the right order.
std::string CheckSettings(const TBacktestData& data, const TBacktestSettings& settings)
{
    const std::size_t n = data.Names.size();
    if (n == 0)
        return "No assets are loaded.";
    if (data.Prices.size() != n)
        return "Every asset needs its own price series.";
    for (const std::vector<double>& prices : data.Prices)
        if (prices.size() != data.Dates.size())
            return "Every asset needs one price for each date.";
    for (std::size_t t = 0; t < data.Dates.size(); ++t) {
        if (!std::isfinite(data.Dates[t]))
            return "Date " + std::to_string(t + 1) + " of the data is missing; a backtest needs every date.";
        // The negated comparison also rejects equal or NaN neighbours, so the dates strictly rise,
        // as the binary searches in RowsBetween need.
        if (t > 0 && !(data.Dates[t] > data.Dates[t - 1]))
            return "The dates must rise from one row to the next; " + IsoDateText(data.Dates[t]) +
                   " does not come after " + IsoDateText(data.Dates[t - 1]) + ".";
    }
    for (const double day : {settings.EstimateFrom, settings.EstimateTo, settings.TestFrom, settings.TestTo})
        if (!std::isfinite(day))
            return "Both windows need a first and a last date.";
    if (settings.EstimateFrom > settings.EstimateTo)
        return "The estimation window ends (" + IsoDateText(settings.EstimateTo) + ") before it starts (" +
               IsoDateText(settings.EstimateFrom) + ").";
    if (settings.TestFrom > settings.TestTo)
        return "The test window ends (" + IsoDateText(settings.TestTo) + ") before it starts (" +
               IsoDateText(settings.TestFrom) + ").";
    // The windows may not overlap: the last estimation date must come strictly before the first
    // test date.
    if (!(settings.EstimateTo < settings.TestFrom))
        return "The estimation window must end before the test window starts: it ends on " +
               IsoDateText(settings.EstimateTo) + ", the test starts on " + IsoDateText(settings.TestFrom) + ".";
    // The rolling length is checked only when the rule can produce rebalances and the window is
    // rolling rather than expanding.
    if (settings.Rebalance != TRebalanceRule::None && !settings.Expanding && settings.RollingMonths < 1)
        return "A rolling estimation window needs a length of at least one month.";
    if (settings.Parameters.FDaysPerYear <= 0)
        return "The days per year must be a positive number, not " + std::to_string(settings.Parameters.FDaysPerYear) +
               ".";
    if (settings.Selected) {
        const std::vector<double>& w = *settings.Selected;
        if (w.size() != n)
            return "The selected portfolio needs one weight for each of the " + std::to_string(n) + " assets.";
        double sum = 0.0;
        for (const double x : w) {
            if (!(x >= 0.0) || !std::isfinite(x))
                return "The weights of the selected portfolio must be numbers of at least 0.";
            sum += x;
        }
        // Allows a rounding error of 1e-9 in the sum of the weights.
        if (std::fabs(sum - 1.0) > 1e-9)
            return "The weights of the selected portfolio must add up to 1.";
    }
    return {};
}

}  // namespace

const char* RebalanceRuleWord(TRebalanceRule rule)
{
    // These words are read back by RebalanceRuleFromWord. A value outside the enum falls through
    // to "none".
    switch (rule) {
    case TRebalanceRule::None:
        return "none";
    case TRebalanceRule::Monthly:
        return "monthly";
    case TRebalanceRule::Quarterly:
        return "quarterly";
    case TRebalanceRule::Yearly:
        return "yearly";
    }
    return "none";
}

std::optional<TRebalanceRule> RebalanceRuleFromWord(const std::string& word)
{
    // Tries each rule's word in turn, so the two functions always agree; an unknown word gives
    // nullopt.
    for (const TRebalanceRule rule :
         {TRebalanceRule::None, TRebalanceRule::Monthly, TRebalanceRule::Quarterly, TRebalanceRule::Yearly})
        if (word == RebalanceRuleWord(rule))
            return rule;
    return std::nullopt;
}

const char* BacktestPortfolioId(TBacktestPortfolioKind kind) { return NamesOf(kind).Id; }

const char* BacktestPortfolioCaption(TBacktestPortfolioKind kind) { return NamesOf(kind).Caption; }

TBacktestData BacktestDataFrom(const TAssetGroup& group)
{
    // Reads column 0 of the dates and of each asset's prices. An asset with fewer price rows than
    // dates is padded with NaN.
    TBacktestData data;
    const int32_t rows = group.FDates.FRowCount;
    for (int32_t t = 0; t < rows; ++t)
        data.Dates.push_back(group.FDates.FData[t][0]);
    for (int32_t i = 0; i < group.FCount; ++i) {
        const TAsset& asset = group.Item(i);
        data.Names.push_back(asset.FName);
        std::vector<double> prices(std::size_t(rows), NaN);
        for (int32_t t = 0; t < rows && t < asset.FPrices.FRowCount; ++t)
            prices[std::size_t(t)] = asset.FPrices.FData[t][0];
        data.Prices.push_back(std::move(prices));
    }
    return data;
}

void SetDefaultWindows(const TBacktestData& data, TBacktestSettings& settings)
{
    // With fewer than two dates the settings are left unchanged.
    const std::size_t count = data.Dates.size();
    if (count < 2)
        return;
    // The test starts at row k; the estimation ends on the purchase date just before it.
    const std::size_t k = std::clamp<std::size_t>((2 * count + 2) / 3, 1, count - 1);
    settings.EstimateFrom = data.Dates.front();
    settings.EstimateTo = data.Dates[k - 1];
    settings.TestFrom = data.Dates[k];
    settings.TestTo = data.Dates.back();
}

double MonthsBefore(double dayNumber, int32_t months)
{
    const TCivilDate date = DateOfDayNumber(dayNumber);
    // Counts months from year 0. The year is rounded down for negative indexes: index -1 gives
    // year -1 and month 12.
    int64_t index = date.Year * 12 + (date.Month - 1) - months;
    const int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int64_t month = index - year * 12 + 1;
    // The month's length is the distance in days from its first day to the first day of the next
    // month, so 2024-03-31 minus one month becomes 2024-02-29.
    const int64_t length =
        DaysFromCivil(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1) - DaysFromCivil(year, month, 1);
    return DayNumberOfDate(year, month, std::min(date.Day, length));
}

std::vector<std::size_t> RebalancingRows(const std::vector<double>& dates, std::size_t firstRow, std::size_t lastRow,
                                         TRebalanceRule rule)
{
    std::vector<std::size_t> rows;
    if (rule == TRebalanceRule::None)
        return rows;
    // Chooses the last row of each period, the row whose next date starts a new period. For Jan
    // 30, Jan 31 and Feb 1 with the monthly rule, the row of Jan 31 is chosen. The last test row
    // is never chosen, since t < lastRow.
    for (std::size_t t = firstRow; t < lastRow && t + 1 < dates.size(); ++t)
        if (PeriodOf(dates[t], rule) != PeriodOf(dates[t + 1], rule))
            rows.push_back(t);
    return rows;
}

TBacktestResult RunBacktest(const TBacktestData& data, const TBacktestSettings& settings,
                            const TBacktestProgress& progress)
{
    TBacktestResult result;
    if (std::string problem = CheckSettings(data, settings); !problem.empty()) {
        result.Error = std::move(problem);
        return result;
    }
    const TRowRange estimation = RowsBetween(data.Dates, settings.EstimateFrom, settings.EstimateTo);
    if (estimation.Empty()) {
        result.Error = "No date of the data lies in the estimation window from " + IsoDateText(settings.EstimateFrom) +
                       " to " + IsoDateText(settings.EstimateTo) + ".";
        return result;
    }
    const TRowRange test = RowsBetween(data.Dates, settings.TestFrom, settings.TestTo);
    if (test.Empty()) {
        result.Error = "No date of the data lies in the test window from " + IsoDateText(settings.TestFrom) + " to " +
                       IsoDateText(settings.TestTo) + ".";
        return result;
    }
    // The purchase takes place on the row before the test, so that row must exist.
    if (test.First == 0) {
        result.Error = "The test window must start after the first date of the data (" +
                       IsoDateText(data.Dates.front()) + "): the portfolios are bought on the date before it.";
        return result;
    }
    double rfDaily = 0.0;
    try {
        rfDaily = DailyRiskFreeRate(settings.Parameters);
    } catch (const EMathError& e) {
        result.Error =
            AsErrorBoxText(std::string("The daily risk-free rate cannot be computed from the parameters: ") + e.what());
        return result;
    }
    const double daysPerYear = double(settings.Parameters.FDaysPerYear);

    const std::size_t n = data.Names.size();
    // result.Dates starts on the purchase row, so index 0 of each portfolio's values and weights
    // is the purchase, with value 1.
    const std::size_t purchase = test.First - 1;
    const std::vector<std::size_t> rebalancing = RebalancingRows(data.Dates, test.First, test.Last, settings.Rebalance);
    // One estimation for the purchase plus one per rebalancing row; this is the total shown to the
    // progress callback.
    result.Estimations = int32_t(rebalancing.size() + 1);
    result.Names = data.Names;
    result.Dates.assign(data.Dates.begin() + std::ptrdiff_t(purchase),
                        data.Dates.begin() + std::ptrdiff_t(test.Last) + 1);

    std::vector<TBacktestPortfolioKind> kinds = {TBacktestPortfolioKind::MaxSharpe, TBacktestPortfolioKind::MinVariance,
                                                 TBacktestPortfolioKind::EqualWeight};
    if (settings.Selected)
        kinds.push_back(TBacktestPortfolioKind::Selected);
    const std::size_t count = kinds.size();
    result.Portfolios.resize(count);
    // The holdings are money amounts per asset, which sum to the portfolio's value; every
    // portfolio starts with 1.
    std::vector<std::vector<double>> holdings(count, std::vector<double>(n, 0.0));
    // An empty target means the portfolio has never had weights and is held in cash.
    std::vector<std::vector<double>> targets(count);  // the weights each portfolio rebalances to
    std::vector<double> value(count, 1.0);
    for (std::size_t k = 0; k < count; ++k) {
        result.Portfolios[k].Kind = kinds[k];
        result.Portfolios[k].Values.reserve(result.Dates.size());
        result.Portfolios[k].Values.push_back(1.0);
    }

    const std::vector<std::vector<double>> returns = CarriedReturns(data, purchase, test.Last);
    // A callback that answers false ends the backtest by throwing EOperationCancelled, which is
    // not caught in this function.
    const auto report = [&](int32_t done) {
        if (progress && !progress(done, result.Estimations))
            throw EOperationCancelled();
    };

    // One estimation: the statistics of the rows, then each portfolio's new weights at `row`
    // (an index into result.Dates).
    const auto rebalance = [&](TRowRange rows, std::size_t row, int32_t done) {
        // Progress is reported before each estimation with the number of estimations already
        // finished.
        report(done);
        TEstimate estimate;
        std::optional<TEstimationProgress> statisticsProgress;
        if (progress)
            statisticsProgress.emplace(progress, done, result.Estimations);
        Estimate(data, settings, rows, statisticsProgress ? &*statisticsProgress : nullptr, estimate);
        const std::string date = IsoDateText(result.Dates[row]);
        for (std::size_t k = 0; k < count; ++k) {
            TBacktestPortfolio& portfolio = result.Portfolios[k];
            std::string problem;
            std::optional<std::vector<double>> weights = TargetWeights(kinds[k], estimate, settings, n, problem);
            double inSample = NaN;
            if (weights) {
                targets[k] = *weights;
                inSample = InSampleSharpe(estimate, targets[k], rfDaily, daysPerYear);
            } else {
                std::string sentence = "On " + date + " the " + NamesOf(kinds[k]).Phrase +
                                       " portfolio cannot be computed: " + LowerFirst(problem);
                // When an estimation fails, targets[k] keeps its last weights, or it stays empty,
                // which keeps the portfolio in cash.
                sentence += targets[k].empty() ? " It stays in cash until it can be." : " It keeps its last weights.";
                result.Notes.push_back(std::move(sentence));
            }
            TBacktestRebalance entry;
            entry.Row = row;
            entry.InSampleSharpe = inSample;
            // A portfolio in cash is recorded with all-zero weights.
            entry.Weights = targets[k].empty() ? std::vector<double>(n, 0.0) : targets[k];
            // Row 0 is the purchase: it has no turnover, and the portfolio's in-sample Sharpe
            // ratio is taken from this first estimate.
            if (row == 0) {
                entry.Turnover = NaN;
                portfolio.InSampleSharpe = inSample;
            } else {
                // Turnover is half the total change of weight from the drifted holdings. Drifted
                // weights 0.6/0.4 rebalanced to 0.5/0.5 give (0.1 + 0.1)/2 = 0.1.
                double changed = 0.0;
                for (std::size_t i = 0; i < n; ++i) {
                    const double held = value[k] != 0.0 ? holdings[k][i] / value[k] : 0.0;
                    changed += std::fabs(entry.Weights[i] - held);
                }
                entry.Turnover = changed / 2.0;
            }
            // Rebalancing has no costs, so the value is only redistributed to the new weights.
            for (std::size_t i = 0; i < n; ++i)
                holdings[k][i] = value[k] * entry.Weights[i];
            portfolio.Rebalances.push_back(std::move(entry));
        }
    };

    // When enabled, this adds one row of float weights per portfolio for each date of
    // result.Dates, including the purchase row.
    const auto keepWeights = [&] {
        if (!settings.KeepDailyWeights)
            return;
        for (std::size_t k = 0; k < count; ++k) {
            std::vector<float> w(n, 0.0f);
            if (value[k] != 0.0)
                for (std::size_t i = 0; i < n; ++i)
                    w[i] = float(holdings[k][i] / value[k]);
            result.Portfolios[k].DailyWeights.push_back(std::move(w));
        }
    };

    // The first estimation uses the estimation window and sets the weights bought on the purchase
    // row.
    rebalance(estimation, 0, 0);
    keepWeights();
    std::size_t next = 0;
    // For each test day, the holdings grow first and the values are recorded; only then, at the
    // close of a rebalancing row, are the weights re-estimated. That day's value therefore still
    // reflects the old weights.
    for (std::size_t t = purchase + 1; t <= test.Last; ++t) {
        const std::size_t row = t - purchase;
        for (std::size_t k = 0; k < count; ++k) {
            // A portfolio in cash keeps its value of 1.
            if (targets[k].empty())
                continue;  // in cash: the value stays
            double sum = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                holdings[k][i] = holdings[k][i] * (1.0 + returns[i][row]);
                sum += holdings[k][i];
            }
            value[k] = sum;
        }
        for (std::size_t k = 0; k < count; ++k)
            result.Portfolios[k].Values.push_back(value[k]);
        // The rebalancing rows rise, so next walks through them once, in step with t.
        if (next < rebalancing.size() && rebalancing[next] == t) {
            ++next;
            TRowRange rows;
            rows.Last = t;
            // The expanding window runs from the first estimation row up to t. The rolling window
            // starts at the first date on or after the date that lies RollingMonths before t. Both
            // end with row t, whose close is already known.
            rows.First =
                settings.Expanding
                    ? estimation.First
                    : RowsBetween(data.Dates, MonthsBefore(data.Dates[t], settings.RollingMonths), data.Dates[t]).First;
            rebalance(rows, row, int32_t(next));
        }
        keepWeights();
    }
    // A final report with done equal to the total, which also gives one more chance to cancel.
    report(result.Estimations);
    for (TBacktestPortfolio& portfolio : result.Portfolios)
        SetFigures(portfolio, rfDaily, daysPerYear);
    return result;
}

}  // namespace pelmora
