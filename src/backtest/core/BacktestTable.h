#pragma once
// The figures of a backtest as a report-style list: one row per portfolio, the realised figures
// beside the in-sample Sharpe ratio. The window shows, sorts, copies and saves it.
#include <string>
#include <vector>

#include "backtest/core/Backtest.h"
#include "model/NumberFormat.h"
#include "optimization/results/core/ListViewTable.h"

namespace pelmora {

std::vector<TListColumn> BacktestTableColumns();
// The rows of the portfolios of `shown` (indices into result.Portfolios), in that order.
std::vector<TListRow> BacktestTableRows(const TBacktestResult& result, const std::vector<std::size_t>& shown,
                                        const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
