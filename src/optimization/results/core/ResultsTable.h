#pragma once
// The results table of the optimisation window: each asset's weight in the minimum-risk and the
// maximum-Sharpe portfolio of the last run, then one summary row with the two optimum values.
// The table of the exact optimum has the same form, built by the same functions.
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "model/NumberFormat.h"
#include "optimization/results/core/ListViewTable.h"

namespace pelmora {

// "ID", "Asset", "Optimum Min StdDev", "Optimum Max Sharpe".
std::vector<TListColumn> ResultsTableColumns();

// One row per asset in asset order (number, name, the two weights as "%.2n%%"), then the
// summary row (asset count, "Optimum StdDev | Sharpe", StdDevOptimum as "%.2n%%", SharpeOptimum
// as "%.2n").
std::vector<TListRow> ResultsTableRows(const TAssetGroup& group, const TFormatSettings& fs = FormatSettings());

// A table of two optimum portfolios: "ID", "Asset" and the two given captions, with the
// widths, alignments and sort kinds of the results table.
std::vector<TListColumn> OptimumTableColumns(const std::string& minStdDevCaption, const std::string& maxSharpeCaption);

// One portfolio column of such a table: its weights, one per asset (a missing weight shows as
// NAN; no list at all leaves the column's weight cells blank), and its text in the summary row.
struct TOptimumColumn {
    const std::vector<double>* Weights = nullptr;
    std::string Summary;
    std::string SummaryData = {};  // the summary as a saved file holds it; empty: Summary
};

// One row per asset in asset order (number, name, the weights as "%.2n%%"), then the summary
// row: the asset count, summaryCaption and the two summary texts. Each row's data texts hold
// the weights as fractions at full precision (an empty cell for a missing one) and the summary
// data.
std::vector<TListRow> OptimumTableRows(const TAssetGroup& group, const TOptimumColumn& minStdDev,
                                       const TOptimumColumn& maxSharpe, const std::string& summaryCaption,
                                       const TFormatSettings& fs = FormatSettings());

// The summary texts: a standard deviation as "%.2n%%" of its value x 100, a Sharpe ratio as
// "%.2n".
std::string OptimumStdDevText(double stdDev, const TFormatSettings& fs = FormatSettings());
std::string OptimumSharpeText(double sharpe, const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
