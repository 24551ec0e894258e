/*
 * Turns a backtest result into the rows of a report list. BacktestTableColumns gives ten columns,
 * and BacktestTableRows fills, for each chosen portfolio, a caption and nine sub-items in that
 * same order. Percentages carry two decimals; Sharpe ratios and the final value carry four. The
 * drawdown's peak and trough rows are looked up in the result's dates and shown as ISO text.
 */
#include "backtest/core/BacktestTable.h"

#include <cmath>

#include "model/CalendarDays.h"

namespace pelmora {

namespace {

// A finite fraction is shown as a percentage, so 0.1234 becomes 12.34% under the format settings.
// A NaN or an infinity goes to FormatN unchanged and gets no percent sign.
std::string Percent(double value, const TFormatSettings& fs)
{
    return std::isfinite(value) ? FormatN(value * 100.0, 2, fs) + "%" : FormatN(value, 2, fs);
}

}  // namespace

std::vector<TListColumn> BacktestTableColumns()
{
    // Dates are ISO text, which sorts as text in date order whatever the locale.
    return {
        {"Portfolio", 100, TListAlignment::Left, lskText},
        {"Annual return", 85, TListAlignment::Right, lskNumber},
        {"Annual volatility", 95, TListAlignment::Right, lskNumber},
        {"Sharpe ratio", 75, TListAlignment::Right, lskNumber},
        {"In-sample Sharpe", 100, TListAlignment::Right, lskNumber},
        {"Max drawdown", 85, TListAlignment::Right, lskNumber},
        {"Drawdown from", 85, TListAlignment::Center, lskText},
        {"Drawdown to", 85, TListAlignment::Center, lskText},
        {"Turnover", 70, TListAlignment::Right, lskNumber},  // the mean per rebalancing
        {"Final value", 75, TListAlignment::Right, lskNumber},
    };
}

std::vector<TListRow> BacktestTableRows(const TBacktestResult& result, const std::vector<std::size_t>& shown,
                                        const TFormatSettings& fs)
{
    std::vector<TListRow> rows;
    for (const std::size_t k : shown) {
        if (k >= result.Portfolios.size())
            continue;
        const TBacktestPortfolio& p = result.Portfolios[k];
        TListRow row;
        row.Caption = BacktestPortfolioCaption(p.Kind);
        row.SubItems = {
            Percent(p.AnnualReturn, fs),
            Percent(p.AnnualVolatility, fs),
            FormatN(p.Sharpe, 4, fs),
            FormatN(p.InSampleSharpe, 4, fs),
            Percent(p.MaxDrawdown, fs),
            IsoDateText(result.Dates[p.MaxDrawdownFrom]),
            IsoDateText(result.Dates[p.MaxDrawdownTo]),
            std::isfinite(p.MeanTurnover) ? Percent(p.MeanTurnover, fs) : std::string(),
            FormatN(p.Values.back(), 4, fs),
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace pelmora
