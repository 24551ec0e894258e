/*
 * Checks the backtest: calendar helpers that map day numbers to dates and pick rebalancing rows,
 * and RunBacktest, which buys the selected, equal-weight, maximum-Sharpe and minimum-variance
 * portfolios on the last estimation date and follows their values through the test window. Helpers
 * build TBacktestData from dates and per-asset price series, either by hand or as seeded random
 * walks on week days. Results are compared with hand-traced values, with direct buy-and-hold
 * arithmetic and with ExactFrontier computed on each rebalancing window; further cases cover
 * refusals, notes for windows too short, progress and cancellation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "backtest/core/Backtest.h"
#include "backtest/core/BacktestTable.h"
#include "model/CalendarDays.h"
#include "model/Progress.h"
#include "optimization/exact/core/ExactFrontier.h"

namespace pelmora {
namespace {

// Marks a missing price in a series.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double Day(int y, int m, int d) { return DayNumberOfDate(y, m, d); }

// Week days only, from the first date on, `count` of them.
std::vector<double> WeekDays(double first, std::size_t count)
{
    std::vector<double> dates;
    // Steps one calendar day at a time and stops as soon as count week days are collected; a count
    // of 0 gives an empty list.
    for (double day = first; dates.size() < count; day += 1.0) {
        // Day 0 gives (0 + 5) % 7 = 5, a Saturday, and day 2, 1 January 1900, gives 0, a Monday;
        // the formula holds for day numbers from 0 up.
        const int64_t weekday = (int64_t(day) + 5) % 7;  // 0 Monday: 30 Dec 1899 was a Saturday
        if (weekday < 5)
            dates.push_back(day);
    }
    return dates;
}

// Prices are indexed [asset][row], each series aligned with the dates; assets are named "Asset 1",
// "Asset 2" and so on in that order.
TBacktestData Data(std::vector<double> dates, std::vector<std::vector<double>> prices)
{
    TBacktestData data;
    data.Dates = std::move(dates);
    for (std::size_t i = 0; i < prices.size(); ++i)
        data.Names.push_back("Asset " + std::to_string(i + 1));
    data.Prices = std::move(prices);
    return data;
}

// Random walks with a drift per asset, `rows` week days from 4 January 2016.
TBacktestData RandomData(std::size_t assets, std::size_t rows, unsigned seed)
{
    // A fixed seed makes every call with the same arguments build the same series.
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::vector<double>> prices(assets);
    for (std::size_t i = 0; i < assets; ++i) {
        double price = 50.0 + 10.0 * double(i);
        for (std::size_t t = 0; t < rows; ++t) {
            // The price is stored before it moves, so row 0 holds the starting price 50 + 10 i.
            prices[i].push_back(price);
            // Daily drift 0.0002 (i + 1) and volatility 0.01 (1 + 0.3 i): asset 0 drifts 0.02%
            // with 1% noise, asset 2 drifts 0.06% with 1.6%.
            price *= 1.0 + 0.0002 * double(i + 1) + 0.01 * (1.0 + 0.3 * double(i)) * normal(random);
        }
    }
    return Data(WeekDays(Day(2016, 1, 4), rows), prices);
}

// Throws when the result lacks the kind, ending the test with an error instead of returning an
// invalid reference.
const TBacktestPortfolio& Portfolio(const TBacktestResult& r, TBacktestPortfolioKind kind)
{
    for (const TBacktestPortfolio& p : r.Portfolios)
        if (p.Kind == kind)
            return p;
    throw std::runtime_error("no such portfolio");
}

TEST(BacktestCalendar, DatesOfDayNumbersRoundTrip)
{
    // The dates include day 0, a day before it in 1850, and the leap days of 2000 and 2024.
    for (const auto& [y, m, d] : std::vector<std::tuple<int, int, int>>{
             {1899, 12, 30}, {1900, 3, 1}, {2000, 2, 29}, {2021, 12, 31}, {2024, 2, 29}, {1850, 7, 4}}) {
        // Adding 0.75 of a day checks that a time of day does not move the date.
        const TCivilDate date = DateOfDayNumber(Day(y, m, d) + 0.75);
        EXPECT_EQ(date.Year, y);
        EXPECT_EQ(date.Month, m);
        EXPECT_EQ(date.Day, d);
    }
    EXPECT_EQ(IsoDateText(Day(2021, 3, 5)), "2021-03-05");
}

TEST(BacktestCalendar, MonthsBeforeKeepsTheDayOrTakesTheMonthsLast)
{
    // The 31st has no match three months earlier, so the month's last day is taken: 28 February in
    // 2021, 29 February in the leap year 2024.
    EXPECT_EQ(MonthsBefore(Day(2021, 5, 31), 3), Day(2021, 2, 28));
    EXPECT_EQ(MonthsBefore(Day(2024, 5, 31), 3), Day(2024, 2, 29));
    EXPECT_EQ(MonthsBefore(Day(2021, 1, 15), 36), Day(2018, 1, 15));
    EXPECT_EQ(MonthsBefore(Day(2021, 3, 31), 1), Day(2021, 2, 28));
    // Thirteen months back from 31 January 2021 crosses a year boundary to 31 December 2019.
    EXPECT_EQ(MonthsBefore(Day(2021, 1, 31), 13), Day(2019, 12, 31));
}

// The last date present in the data of each period, never the test window's last date.
TEST(BacktestCalendar, RebalancingDatesAreTheLastDatesInTheData)
{
    // Week days: 29 January 2021 is a Friday (30 and 31 are a weekend); 31 March 2021 is gone
    // from the data, so 30 March is the quarter's last date; 31 December 2021 is a Friday.
    std::vector<double> dates = WeekDays(Day(2021, 1, 4), 270);
    // Removing 31 March makes 30 March the last March date in the data.
    dates.erase(std::find(dates.begin(), dates.end(), Day(2021, 3, 31)));
    const auto iso = [&](const std::vector<std::size_t>& rows) {
        std::vector<std::string> text;
        for (std::size_t row : rows)
            text.push_back(IsoDateText(dates[row]));
        return text;
    };
    // The window ends before January 2022 is over, so the monthly rule yields only the twelve
    // months of 2021.
    const std::size_t last = dates.size() - 1;  // 2022-01-14
    EXPECT_EQ(iso(RebalancingRows(dates, 0, last, TRebalanceRule::Quarterly)),
              (std::vector<std::string>{"2021-03-30", "2021-06-30", "2021-09-30", "2021-12-31"}));
    EXPECT_EQ(iso(RebalancingRows(dates, 0, last, TRebalanceRule::Yearly)), (std::vector<std::string>{"2021-12-31"}));
    const std::vector<std::string> monthly = iso(RebalancingRows(dates, 0, last, TRebalanceRule::Monthly));
    ASSERT_EQ(monthly.size(), 12u);
    EXPECT_EQ(monthly[0], "2021-01-29");
    EXPECT_EQ(monthly[1], "2021-02-26");
    EXPECT_EQ(monthly[2], "2021-03-30");
    // A test window that ends on a period's last date does not rebalance there.
    const std::size_t endOfYear = std::size_t(std::find(dates.begin(), dates.end(), Day(2021, 12, 31)) - dates.begin());
    // Ending the window on 31 December 2021 removes the only yearly row.
    EXPECT_EQ(iso(RebalancingRows(dates, 0, endOfYear, TRebalanceRule::Yearly)), std::vector<std::string>{});
    EXPECT_TRUE(RebalancingRows(dates, 0, last, TRebalanceRule::None).empty());
}

// Two assets by hand: equal weights drift, rebalance at the month's end with its turnover.
TEST(Backtest, DriftAndMonthlyRebalancingByHand)
{
    // Estimation: 2021-01-25 .. 2021-01-28; purchase 2021-01-28; test 2021-01-29 .. 2021-02-02.
    const std::vector<double> dates = {Day(2021, 1, 25), Day(2021, 1, 26), Day(2021, 1, 27), Day(2021, 1, 28),
                                       Day(2021, 1, 29), Day(2021, 2, 1),  Day(2021, 2, 2)};
    // Asset 1's daily relatives after the purchase at 100 are 1.1, 1 and 1.1; asset 2's from 50
    // are 0.9, 1.2 and 1.
    const TBacktestData data = Data(dates, {{100, 101, 99, 100, 110, 110, 121}, {50, 52, 51, 50, 45, 54, 54}});
    TBacktestSettings settings;
    // The estimation window ends on dates[3], the purchase date, and the result's dates start
    // there, giving four values.
    settings.EstimateFrom = dates[0];
    settings.EstimateTo = dates[3];
    settings.TestFrom = dates[4];
    settings.TestTo = dates[6];
    settings.Rebalance = TRebalanceRule::Monthly;
    settings.Expanding = true;
    const TBacktestResult r = RunBacktest(data, settings);
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_EQ(r.Dates.size(), 4u);
    EXPECT_EQ(r.Dates[0], dates[3]);
    const TBacktestPortfolio& eq = Portfolio(r, TBacktestPortfolioKind::EqualWeight);
    // Day 1: 0.5 * 1.1 + 0.5 * 0.9 = 1, weights 0.55 / 0.45; rebalanced to 0.5 / 0.5 at the
    // close of 29 January (turnover 0.05); day 2: 0.5 * 1 + 0.5 * 1.2 = 1.1; day 3: 0.5 * 1.1 + 0.6.
    ASSERT_EQ(eq.Values.size(), 4u);
    EXPECT_DOUBLE_EQ(eq.Values[0], 1.0);
    EXPECT_DOUBLE_EQ(eq.Values[1], 1.0);
    EXPECT_DOUBLE_EQ(eq.Values[2], 1.1);
    EXPECT_DOUBLE_EQ(eq.Values[3], 0.5 * 1.1 + 0.6);
    // Index 0 is the purchase and index 1 the month's end, 29 January, row 1 of the result; 2
    // February closes the window, so February brings none.
    ASSERT_EQ(eq.Rebalances.size(), 2u);
    EXPECT_EQ(eq.Rebalances[1].Row, 1u);
    // Turnover 0.05 is half the absolute weight changes: (0.05 + 0.05) / 2.
    EXPECT_NEAR(eq.Rebalances[1].Turnover, 0.05, 1e-15);
    EXPECT_NEAR(eq.MeanTurnover, 0.05, 1e-15);
    // One estimation for the purchase and one for the rebalancing.
    EXPECT_EQ(r.Estimations, 2);
}

// A selected portfolio all in one asset follows its price: drawdown from the peak to the trough.
TEST(Backtest, MaximumDrawdownAndItsDates)
{
    // 7 June 2021 is a Monday, so the ten dates are two full weeks.
    const std::vector<double> dates = WeekDays(Day(2021, 6, 7), 10);
    const TBacktestData data =
        Data(dates, {{10, 11, 10.5, 10, 10, 12, 9, 10, 8, 13}, {20, 20.5, 21, 20.8, 21, 21.2, 21.1, 21, 21.3, 21.5}});
    TBacktestSettings settings;
    settings.EstimateFrom = dates[0];
    settings.EstimateTo = dates[3];
    settings.TestFrom = dates[4];
    settings.TestTo = dates[9];
    // Everything in asset 1, bought at 10 on dates[3].
    settings.Selected = std::vector<double>{1.0, 0.0};
    const TBacktestResult r = RunBacktest(data, settings);
    ASSERT_TRUE(r.Ok()) << r.Error;
    const TBacktestPortfolio& p = Portfolio(r, TBacktestPortfolioKind::Selected);
    // Asset 1's prices from dates[3] on, each divided by 10.
    const std::vector<double> expected = {1, 1, 1.2, 0.9, 1, 0.8, 1.3};
    ASSERT_EQ(p.Values.size(), expected.size());
    for (std::size_t t = 0; t < expected.size(); ++t)
        EXPECT_NEAR(p.Values[t], expected[t], 1e-15) << t;
    // Peak 1.2 on dates[5], trough 0.8 on dates[8]: a drawdown of one third.
    EXPECT_NEAR(p.MaxDrawdown, 1.0 - 0.8 / 1.2, 1e-15);
    EXPECT_EQ(r.Dates[p.MaxDrawdownFrom], dates[5]);
    EXPECT_EQ(r.Dates[p.MaxDrawdownTo], dates[8]);
    // The figures of the value series: 6 daily returns, 360 days a year, no risk-free rate.
    EXPECT_NEAR(p.AnnualReturn, std::pow(1.3, 360.0 / 6.0) - 1.0, 1e-9 * std::pow(1.3, 60.0));
    std::vector<double> rets;
    for (std::size_t t = 1; t < p.Values.size(); ++t)
        rets.push_back(p.Values[t] / p.Values[t - 1] - 1.0);
    double mean = 0.0, squares = 0.0;
    for (double x : rets)
        mean += x / 6.0;
    for (double x : rets)
        squares += (x - mean) * (x - mean);
    // Sample standard deviation, with 6 - 1 = 5 in the denominator.
    const double sd = std::sqrt(squares / 5.0);
    EXPECT_NEAR(p.AnnualVolatility, sd * std::sqrt(360.0), 1e-12);
    // With no risk-free rate the Sharpe ratio is mean over deviation, annualized by the square
    // root of 360.
    EXPECT_NEAR(p.Sharpe, mean / sd * std::sqrt(360.0), 1e-12);
    // Without a rebalancing there is no turnover to average.
    EXPECT_TRUE(std::isnan(p.MeanTurnover));

    // Its row of the figures, in the locale's numbers; the dates ISO whatever the locale.
    const std::vector<TListRow> rows = BacktestTableRows(r, {3, 2}, TFormatSettings::German());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Caption, "Selected");
    EXPECT_EQ(rows[1].Caption, "Equal weights");
    // One sub-item for each column after the caption.
    ASSERT_EQ(rows[0].SubItems.size(), BacktestTableColumns().size() - 1);
    // The one-third drawdown, written with a decimal comma.
    EXPECT_EQ(rows[0].SubItems[4], "33,33%");
    EXPECT_EQ(rows[0].SubItems[5], IsoDateText(dates[5]));
    EXPECT_EQ(rows[0].SubItems[6], IsoDateText(dates[8]));
    EXPECT_EQ(rows[0].SubItems[7], "");  // no rebalancing
    // The final value 1.3.
    EXPECT_EQ(rows[0].SubItems[8], "1,3000");
}

// Buy and hold of equal weights is the mean of the price relatives, with missing prices carried.
TEST(Backtest, EqualWeightsWithoutRebalancingAgainstDirectComputation)
{
    // Three assets, 400 rows, seed 7; the NaNs fall in both windows and on the last date.
    TBacktestData data = RandomData(3, 400, 7);
    data.Prices[0][300] = NaN;  // inside the test window
    data.Prices[0][301] = NaN;
    data.Prices[2][399] = NaN;  // its last date
    data.Prices[1][280] = NaN;
    data.Prices[1][10] = NaN;  // and in the estimation window
    TBacktestSettings settings;
    SetDefaultWindows(data, settings);
    const TBacktestResult r = RunBacktest(data, settings);
    ASSERT_TRUE(r.Ok()) << r.Error;
    const std::size_t purchase =
        std::size_t(std::find(data.Dates.begin(), data.Dates.end(), r.Dates[0]) - data.Dates.begin());
    // The purchase row that the default windows give for this data.
    EXPECT_EQ(purchase, 266u);
    const TBacktestPortfolio& eq = Portfolio(r, TBacktestPortfolioKind::EqualWeight);
    ASSERT_EQ(eq.Values.size(), 400 - purchase);
    // Equal-weight buy and hold: the value at t is the mean over assets of the price at t over the
    // price at the purchase.
    for (std::size_t t = purchase; t < 400; ++t) {
        double direct = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            std::size_t known = t;
            // Walks back to the latest known price; it stops at the purchase row at the latest,
            // where no price is missing.
            while (std::isnan(data.Prices[i][known]))
                --known;
            direct += data.Prices[i][known] / data.Prices[i][purchase] / 3.0;
        }
        EXPECT_NEAR(eq.Values[t - purchase], direct, 1e-13) << t;
    }
}

// Each rebalancing computes the exact portfolios on its own window, as the frontier of an import
// of those rows would.
TEST(Backtest, ExactPortfoliosAtEachRebalancingEqualTheFrontierOfTheirWindow)
{
    // Four assets, 900 rows; both a rolling twelve-month and an expanding window are checked.
    const TBacktestData data = RandomData(4, 900, 11);
    for (const bool expanding : {false, true}) {
        TBacktestSettings settings;
        SetDefaultWindows(data, settings);
        settings.Rebalance = TRebalanceRule::Quarterly;
        settings.Expanding = expanding;
        settings.RollingMonths = 12;
        settings.Parameters.FRiskFreeRate = 1.5;
        // The square root of 252 in the Sharpe check below follows from this setting.
        settings.Parameters.FDaysPerYear = 252;
        const TBacktestResult r = RunBacktest(data, settings);
        ASSERT_TRUE(r.Ok()) << r.Error;
        const TBacktestPortfolio& ms = Portfolio(r, TBacktestPortfolioKind::MaxSharpe);
        const TBacktestPortfolio& mv = Portfolio(r, TBacktestPortfolioKind::MinVariance);
        ASSERT_GE(ms.Rebalances.size(), 4u);
        for (std::size_t k = 0; k < ms.Rebalances.size(); ++k) {
            const double date = r.Dates[ms.Rebalances[k].Row];
            // The first estimation uses the estimation window; later ones end on the rebalancing
            // date and start at EstimateFrom when expanding, or twelve months before the date when
            // rolling.
            const double from = k == 0 || expanding ? settings.EstimateFrom : MonthsBefore(date, 12);
            const double to = k == 0 ? settings.EstimateTo : date;
            TAssetGroup group;
            std::vector<std::size_t> rows;
            for (std::size_t t = 0; t < data.Dates.size(); ++t)
                if (data.Dates[t] >= from && data.Dates[t] <= to)
                    rows.push_back(t);
            // The group is filled from exactly those rows, each asset's prices in column 0, then
            // returns, means and covariances are computed as for an imported sheet.
            group.SetAssetCount(4);
            group.SetObservationsLength(int32_t(rows.size()));
            for (std::size_t t = 0; t < rows.size(); ++t) {
                group.FDates.FData[t][0] = data.Dates[rows[t]];
                for (int32_t i = 0; i < 4; ++i)
                    group.Item(i).FPrices.FData[t][0] = data.Prices[std::size_t(i)][rows[t]];
            }
            group.CalculateReturnsFromPrices();
            group.CalculateMeansCorrelationsAndCovariances();
            const TExactFrontier frontier = ExactFrontier(group, settings.Parameters);
            ASSERT_TRUE(frontier.Ok() && frontier.MaxSharpe) << frontier.Error;
            // Weights must be exactly equal, not merely close, so both paths must compute
            // identically.
            EXPECT_EQ(ms.Rebalances[k].Weights, frontier.MaxSharpe->Weights) << IsoDateText(date);
            EXPECT_EQ(mv.Rebalances[k].Weights, frontier.MinVariance.Weights) << IsoDateText(date);
            // InSampleSharpe is the frontier's Sharpe ratio annualized by the square root of 252.
            EXPECT_NEAR(ms.Rebalances[k].InSampleSharpe, frontier.MaxSharpe->Sharpe * std::sqrt(252.0), 1e-9);
        }
        // The portfolio's own in-sample Sharpe ratio is that of the purchase estimation.
        EXPECT_EQ(ms.InSampleSharpe, ms.Rebalances[0].InSampleSharpe);
    }
}

// Three assets need five prices: a shorter window gets a note, the exact portfolios stay in cash
// until a rebalancing can compute them, equal weights go on.
TEST(Backtest, WindowTooShortForItsAssets)
{
    // Four estimation prices give three returns for three assets, short of the five prices needed.
    const TBacktestData data = RandomData(3, 60, 3);
    TBacktestSettings settings;
    settings.EstimateFrom = data.Dates[0];
    settings.EstimateTo = data.Dates[3];
    settings.TestFrom = data.Dates[4];
    settings.TestTo = data.Dates.back();
    settings.Rebalance = TRebalanceRule::Monthly;
    // Later windows span one month of rows, enough for three assets from the first monthly
    // rebalancing on.
    settings.RollingMonths = 1;
    const TBacktestResult r = RunBacktest(data, settings);
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_FALSE(r.Notes.empty());
    // The note is dated at the purchase, dates[3].
    EXPECT_EQ(
        r.Notes[0].rfind("On " + IsoDateText(data.Dates[3]) + " the maximum-Sharpe portfolio cannot be computed: ", 0),
        0u)
        << r.Notes[0];
    EXPECT_NE(r.Notes[0].find("It stays in cash until it can be."), std::string::npos) << r.Notes[0];
    const TBacktestPortfolio& ms = Portfolio(r, TBacktestPortfolioKind::MinVariance);
    ASSERT_GE(ms.Rebalances.size(), 2u);
    // Cash means all weights zero; the value stays 1 through the row of the first rebalancing that
    // succeeds.
    EXPECT_EQ(ms.Rebalances[0].Weights, std::vector<double>(3, 0.0));
    for (std::size_t t = 0; t <= ms.Rebalances[1].Row; ++t)
        EXPECT_EQ(ms.Values[t], 1.0);
    double sum = 0.0;
    for (double w : ms.Rebalances[1].Weights)
        sum += w;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // Out of cash every weight rises from 0 to a total of 1, and half of that is 0.5.
    EXPECT_NEAR(ms.Rebalances[1].Turnover, 0.5, 1e-12);  // bought out of cash
    // Equal weights are invested from the purchase on, so their value moves.
    EXPECT_NE(Portfolio(r, TBacktestPortfolioKind::EqualWeight).Values.back(), 1.0);
}

TEST(Backtest, RefusesWindowsItCannotRunOn)
{
    const TBacktestData data = RandomData(2, 50, 5);
    // Starts from the default windows, applies one change and returns the error text.
    const auto error = [&](auto change) {
        TBacktestSettings settings;
        SetDefaultWindows(data, settings);
        change(settings);
        return RunBacktest(data, settings).Error;
    };
    // An estimation window must end before the test window starts.
    EXPECT_NE(error([&](TBacktestSettings& s) { s.EstimateTo = s.TestFrom; }).find("must end before the test"),
              std::string::npos);
    EXPECT_NE(error([&](TBacktestSettings& s) { s.TestFrom = s.TestTo + 10; }).find("before it starts"),
              std::string::npos);
    // A test window after the last date holds no data.
    EXPECT_NE(error([&](TBacktestSettings& s) {
                  s.TestFrom = data.Dates.back() + 1;
                  s.TestTo = data.Dates.back() + 9;
              }).find("No date of the data lies in the test window"),
              std::string::npos);
    EXPECT_NE(error([&](TBacktestSettings& s) {
                  s.EstimateFrom = data.Dates[0] - 9;
                  s.EstimateTo = data.Dates[0] - 5;
              }).find("No date of the data lies in the estimation window"),
              std::string::npos);
    // Weights that add up to 1.4 are refused.
    EXPECT_NE(error([&](TBacktestSettings& s) {
                  s.Selected = std::vector<double>{0.7, 0.7};
              }).find("add up to 1"),
              std::string::npos);
    TBacktestData unsorted = data;
    // Swapping two neighbouring dates breaks the rising order RunBacktest requires.
    std::swap(unsorted.Dates[3], unsorted.Dates[4]);
    TBacktestSettings settings;
    SetDefaultWindows(data, settings);
    EXPECT_NE(RunBacktest(unsorted, settings).Error.find("must rise"), std::string::npos);
}

TEST(Backtest, ProgressCountsEstimationsAndCancels)
{
    const TBacktestData data = RandomData(3, 500, 9);
    TBacktestSettings settings;
    SetDefaultWindows(data, settings);
    settings.Rebalance = TRebalanceRule::Monthly;
    int32_t last = -1, total = 0;
    // The callback gets the estimations done and their total; returning true lets the run
    // continue, and done must never decrease.
    const TBacktestResult r = RunBacktest(data, settings, [&](int32_t done, int32_t all) {
        EXPECT_GE(done, last);
        last = done;
        total = all;
        return true;
    });
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(total, r.Estimations);
    EXPECT_EQ(last, r.Estimations);
    EXPECT_EQ(r.Estimations, int32_t(Portfolio(r, TBacktestPortfolioKind::MaxSharpe).Rebalances.size()));
    // Returning false once two estimations are done stops the run with EOperationCancelled.
    EXPECT_THROW(RunBacktest(data, settings, [](int32_t done, int32_t) { return done < 2; }), EOperationCancelled);
}

}  // namespace
}  // namespace pelmora
