#pragma once
// The sampled exact frontier as a CSV table, for a spreadsheet: one row per portfolio of
// SampleFrontier, from the minimum-variance portfolio up to the highest return.
#include <cstddef>
#include <string>
#include <vector>

#include "model/DelimitedText.h"
#include "model/NumberFormat.h"
#include "optimization/exact/core/ExactFrontier.h"

namespace pelmora {

// Columns: the daily return, the return a year (x days), the daily std. dev., the std. dev. a
// year (x sqrt(days)), the Sharpe ratio (daily, as the frontier's; empty for a portfolio without
// risk), then one weight per asset headed by its name. Numbers at full precision with the
// locale's decimal mark, fractions rather than percentages.
std::string FrontierCsv(const TExactFrontier& frontier, const std::vector<std::string>& assetNames, int daysPerYear,
                        std::size_t points = 100, const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
