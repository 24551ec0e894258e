/*
 * Builds the CSV text in one pass: a header of five captions and the asset names, then one line
 * per portfolio from SampleFrontier, with the daily figures scaled to a year alongside them.
 */
#include "optimization/exact/core/FrontierCsv.h"

#include <cmath>
#include <limits>

#include "optimization/exact/core/FrontierExplorer.h"

namespace pelmora {

std::string FrontierCsv(const TExactFrontier& frontier, const std::vector<std::string>& assetNames, int daysPerYear,
                        std::size_t points, const TFormatSettings& fs)
{
    TDelimitedTextWriter csv(TDelimitedTextFormat::Csv(fs));
    for (const char* caption : {"Daily return", "Annual return", "Daily std. dev.", "Annual std. dev.", "Sharpe ratio"})
        csv.Field(caption);
    for (const std::string& name : assetNames)
        csv.Field(name);
    csv.EndLine();
    const double days = double(daysPerYear);
    // With daysPerYear 0 or less the annual std. dev. is NaN rather than a root of a non-positive
    // number; with 252 days it is about 15.87 times the daily one.
    const double rootDays = daysPerYear > 0 ? std::sqrt(days) : std::numeric_limits<double>::quiet_NaN();
    // An empty frontier gives no portfolios, so the text is the header line alone.
    for (const TFrontierPortfolio& portfolio : SampleFrontier(frontier, points)) {
        csv.Field(DataNumberText(portfolio.Return, fs));
        csv.Field(DataNumberText(portfolio.Return * days, fs));
        csv.Field(DataNumberText(portfolio.StdDev, fs));
        csv.Field(DataNumberText(portfolio.StdDev * rootDays, fs));
        csv.Field(DataNumberText(portfolio.Sharpe, fs));
        for (double weight : portfolio.Weights)
            csv.Field(DataNumberText(weight, fs));
        csv.EndLine();
    }
    return csv.TakeText();
}

}  // namespace pelmora
