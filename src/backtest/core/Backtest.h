#pragma once
// How would the exact portfolios have done? An out-of-sample test: the portfolios are computed
// from an estimation window of the loaded prices and held through a later test window, either
// unchanged (buy and hold) or re-estimated and rebalanced at the end of every month, quarter or
// year.
//
// Timing, so that every figure can be checked by hand:
// - The first portfolios come from the statistics of the estimation window. They are bought at
//   the close of the last date before the test window, where each portfolio's value is 1.
// - A rebalancing date is the last date present in the data of a calendar month, quarter or year
//   inside the test window. The test window's own last date is none: a portfolio bought there
//   would be held for no day.
// - At a rebalancing date d the statistics come from the rows up to d inclusive: from the same
//   calendar day RollingMonths earlier (rolling) or from the estimation window's start
//   (expanding). The portfolio is rebalanced at d's close.
// - Between rebalancing dates the holdings drift with the prices (buy and hold):
//   w_i(t+1) = w_i(t) (1 + r_i(t)) / (1 + r_p(t)). A missing price counts as a return of 0 that
//   day; the next price is compared with the last one present.
//
// The statistics of a window are those of an import of its rows: the same asset group functions,
// the same rules for missing values. The exact portfolios are those of ExactFrontier on them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/exact/core/WeightLimits.h"

namespace pelmora {

enum class TRebalanceRule : uint8_t { None, Monthly, Quarterly, Yearly };

// "none", "monthly", "quarterly", "yearly": the words of the command line.
const char* RebalanceRuleWord(TRebalanceRule rule);
std::optional<TRebalanceRule> RebalanceRuleFromWord(const std::string& word);

// The prices a backtest works on: a copy, so that the loaded data may change while it runs.
struct TBacktestData {
    std::vector<std::string> Names;
    std::vector<double> Dates;                // day numbers, rising
    std::vector<std::vector<double>> Prices;  // one series per asset, one price per date; NaN: missing
};

TBacktestData BacktestDataFrom(const TAssetGroup& group);

struct TBacktestSettings {
    // Both windows by date, first and last day included.
    double EstimateFrom = 0.0;
    double EstimateTo = 0.0;
    double TestFrom = 0.0;
    double TestTo = 0.0;
    TRebalanceRule Rebalance = TRebalanceRule::None;
    // The estimation window at each rebalancing: the last RollingMonths months up to the date,
    // or everything from the estimation window's start (Expanding).
    bool Expanding = false;
    int32_t RollingMonths = 36;
    TParameters Parameters;  // the risk-free rate and the days per year
    // Limits of the exact portfolios; empty vectors: every asset 0 to 1.
    TWeightLimits Limits;
    // A portfolio of the user's choice, held and rebalanced to these weights like the equal
    // weights; absent: none.
    std::optional<std::vector<double>> Selected;
    // Keep each portfolio's weights of every date (for the weights-over-time view).
    bool KeepDailyWeights = false;
};

// The first two thirds of the dates to estimate, the last third to test.
void SetDefaultWindows(const TBacktestData& data, TBacktestSettings& settings);

enum class TBacktestPortfolioKind : uint8_t { MaxSharpe, MinVariance, EqualWeight, Selected };

// "max-sharpe", "min-variance", "equal-weight", "selected".
const char* BacktestPortfolioId(TBacktestPortfolioKind kind);
// "Max Sharpe", "Min variance", "Equal weights", "Selected".
const char* BacktestPortfolioCaption(TBacktestPortfolioKind kind);

struct TBacktestRebalance {
    std::size_t Row = 0;          // index into TBacktestResult::Dates (0: the purchase)
    std::vector<double> Weights;  // held after the date's close; all 0: the portfolio is in cash
    // Half the sum of the absolute changes of the weights at this date: 0.25 means that a
    // quarter of the portfolio's value was sold and bought again. NaN at the purchase.
    double Turnover = 0.0;
    // The Sharpe ratio of these weights on the statistics they were computed from, annualised
    // like the realised one; NaN when those statistics could not be computed.
    double InSampleSharpe = 0.0;
};

struct TBacktestPortfolio {
    TBacktestPortfolioKind Kind = TBacktestPortfolioKind::EqualWeight;
    std::vector<double> Values;  // one per date of TBacktestResult::Dates, 1 at the purchase
    // With V_0 = 1 at the purchase, V_n at the test window's last date, D days per year and the
    // daily returns r_t = V_t / V_(t-1) - 1 (t = 1 ... n), their mean m and sample standard
    // deviation s (divisor n - 1), and the daily risk-free rate rf of the parameters:
    //   AnnualReturn     = V_n^(D / n) - 1          (compound growth per year)
    //   AnnualVolatility = s * sqrt(D)
    //   Sharpe           = (m - rf) / s * sqrt(D)   (the daily Sharpe ratio, annualised)
    // NaN when n < 2 or s = 0.
    double AnnualReturn = 0.0;
    double AnnualVolatility = 0.0;
    double Sharpe = 0.0;
    // The largest fall from a peak, 1 - V_trough / V_peak (0.2 = 20 %), with the rows of the peak
    // and the trough; both rows 0 when the value never fell.
    double MaxDrawdown = 0.0;
    std::size_t MaxDrawdownFrom = 0;
    std::size_t MaxDrawdownTo = 0;
    std::vector<TBacktestRebalance> Rebalances;  // the purchase first, then each rebalancing date
    // The in-sample Sharpe ratio of the purchase (on the estimation window), beside Sharpe.
    double InSampleSharpe = 0.0;
    // The mean turnover of the rebalancing dates after the purchase; NaN when there are none.
    double MeanTurnover = 0.0;
    // With KeepDailyWeights: the weights held after each date's close, one row per date of
    // TBacktestResult::Dates; all 0 while the portfolio is in cash.
    std::vector<std::vector<float>> DailyWeights;
};

struct TBacktestResult {
    std::string Error;          // one sentence when the backtest could not run; then nothing else is set
    std::vector<double> Dates;  // the purchase date, then every date of the test window
    std::vector<std::string> Names;
    std::vector<TBacktestPortfolio> Portfolios;  // max-Sharpe, min-variance, equal weights, selected
    std::vector<std::string> Notes;              // one sentence each: portfolios that could not be computed
    int32_t Estimations = 0;                     // the purchase and every rebalancing date

    bool Ok() const { return Error.empty(); }
};

// Progress of a backtest: estimations done of the total. False asks it to stop; it then raises
// EOperationCancelled. Called at least at every estimation and within a long one.
using TBacktestProgress = std::function<bool(int32_t done, int32_t total)>;

TBacktestResult RunBacktest(const TBacktestData& data, const TBacktestSettings& settings,
                            const TBacktestProgress& progress = {});

// The rows of the dates that are rebalancing dates by the rule: each the last row of its
// calendar month, quarter or year with a later row still in [firstRow, lastRow].
std::vector<std::size_t> RebalancingRows(const std::vector<double>& dates, std::size_t firstRow, std::size_t lastRow,
                                         TRebalanceRule rule);

// The day number `months` calendar months before the date, on the same day of the month or the
// month's last day when it is shorter (31 May less 3 months: 28 or 29 February).
double MonthsBefore(double dayNumber, int32_t months);

}  // namespace pelmora
