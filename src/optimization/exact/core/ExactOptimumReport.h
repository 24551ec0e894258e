#pragma once
// What the optimisation window's tab "Exact optimum" shows: the weights of the exact
// minimum-variance and maximum-Sharpe portfolios in the form of the results table, and plain
// sentences that compare them with the simulation's best.
//
// Like the results table, everything is in daily units whatever the annualise option says.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "model/NumberFormat.h"
#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierExplorer.h"
#include "optimization/results/core/ListViewTable.h"

namespace pelmora {

// The two optimum values of a finished run, as the results table shows them. A run that ended
// before it evaluated a portfolio leaves them at their starting values (the largest negative
// and the largest positive double). With them the parameters the run took its Sharpe ratios
// with.
struct TSimulatedOptima {
    double SharpeOptimum = 0.0;
    double StdDevOptimum = 0.0;
    double RiskFreeRate = 0.0;  // annual, in percent
    int32_t DaysPerYear = 360;
};

// "ID", "Asset", "Exact Min StdDev", "Exact Max Sharpe", as wide, aligned and sorted as the
// results table's columns.
std::vector<TListColumn> ExactOptimumColumns();

// One row per asset (number, name, its weight in the minimum-variance and in the maximum-Sharpe
// portfolio as "%.2n%%"), then three summary rows, each with the asset count as its number, for
// both portfolios: "Exact mean daily return" and "Exact daily std. dev." as "%.4n%%" (as the
// sentences write them) and "Exact Sharpe ratio" with four significant digits. Without a
// maximum-Sharpe portfolio its column is blank, summary included. No rows at all when the
// frontier has an Error.
std::vector<TListRow> ExactOptimumRows(const TAssetGroup& group, const TExactFrontier& frontier,
                                       const TFormatSettings& fs = FormatSettings());

// The same table with a fifth column, "Selected": the weights of the efficient portfolio chosen
// on the frontier as "%.2n%%", and in the three summary rows its return, std. dev. and Sharpe
// ratio as for the two optima, the Sharpe ratio at the frontier's risk-free rate.
std::vector<TListColumn> ExactOptimumColumnsWithSelected();
std::vector<TListRow> ExactOptimumRowsWithSelected(const TAssetGroup& group, const TExactFrontier& frontier,
                                                   const TFrontierPortfolio& selected,
                                                   const TFormatSettings& fs = FormatSettings());

// A Sharpe ratio as the table shows it: four significant digits (0.09612, 1.235, 12.35).
std::string ExactSharpeText(double sharpe, const TFormatSettings& fs = FormatSettings());

// The text above the table, one sentence (or two for an error) per entry: why there is no exact
// optimum, or the frontier's notes followed by one comparison per optimum, such as
//   The simulation's best Sharpe ratio, 0.0512, is 93.4% of the exact maximum, 0.0548.
//   The simulation's least standard deviation, 0.6421%, is 4.9% above the exact minimum, 0.6121%.
// The gap is shown with one decimal, or with up to four where one would not show it. Without a
// finished run on these prices (simulated is empty) one sentence says the simulation has not run
// on them yet. A run whose risk-free rate or days per year are not those in force now (inForce)
// is not compared: one sentence says what it used and that a new run will compare.
std::vector<std::string> ExactOptimumSentences(const TExactFrontier& frontier,
                                               const std::optional<TSimulatedOptima>& simulated,
                                               const TParameters& inForce,
                                               const TFormatSettings& fs = FormatSettings());

// The same for an exact frontier within weight limits. `limitsInForce` (WeightLimitsDescription,
// such as "Limits: at most 25 % per asset") comes first as a sentence of its own, and the
// comparisons say that they set the simulation's best, which knows no limits, against the exact
// optimum within them: "The simulation's best Sharpe ratio without limits, 0.0561, is 102.4% of
// the exact maximum within the limits, 0.0548." An empty `limitsInForce` gives the sentences
// above.
std::vector<std::string> ExactOptimumSentences(const TExactFrontier& frontier,
                                               const std::optional<TSimulatedOptima>& simulated,
                                               const TParameters& inForce, const std::string& limitsInForce,
                                               const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
