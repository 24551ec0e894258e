#include "optimization/exact/core/ExactOptimumReport.h"

#include <cmath>
#include <limits>

#include "model/DelimitedText.h"
#include "optimization/results/core/ResultsTable.h"

namespace pelmora {

std::vector<TListColumn> ExactOptimumColumns() { return OptimumTableColumns("Exact Min StdDev", "Exact Max Sharpe"); }

std::vector<TListRow> ExactOptimumRows(const TAssetGroup& group, const TExactFrontier& frontier,
                                       const TFormatSettings& fs)
{
    if (!frontier.Ok())
        return {};
    const TOptimumColumn minStdDev{&frontier.MinVariance.Weights, OptimumStdDevText(frontier.MinVariance.StdDev, fs),
                                   DataNumberText(frontier.MinVariance.StdDev, fs)};
    TOptimumColumn maxSharpe;
    if (frontier.MaxSharpe) {
        maxSharpe.Weights = &frontier.MaxSharpe->Weights;
        maxSharpe.Summary = OptimumSharpeText(frontier.MaxSharpe->Sharpe, fs);
        maxSharpe.SummaryData = DataNumberText(frontier.MaxSharpe->Sharpe, fs);
    }
    return OptimumTableRows(group, minStdDev, maxSharpe, "Exact StdDev | Sharpe", fs);
}

namespace {

// The most decimals a gap is shown with; a smaller one counts as no gap.
constexpr int MostGapDecimals = 4;

// "to within 0.0001%": the smallest gap shown.
std::string NoGapText(const TFormatSettings& fs)
{
    return "to within " + FormatN(std::pow(10.0, -MostGapDecimals), MostGapDecimals, fs) + "%";
}

// A percentage with one decimal, or with as many more as it takes to tell it from the
// reference; std::nullopt when even MostGapDecimals do not.
std::optional<std::string> PercentApartFrom(double percent, double reference, const TFormatSettings& fs)
{
    for (int decimals = 1; decimals <= MostGapDecimals; ++decimals) {
        std::string text = FormatN(percent, decimals, fs);
        if (text != FormatN(reference, decimals, fs))
            return text;
    }
    return std::nullopt;
}

std::string SharpeText(double sharpe, const TFormatSettings& fs) { return FormatN(sharpe, 4, fs); }
std::string StdDevText(double stdDev, const TFormatSettings& fs) { return FormatN(stdDev * 100, 4, fs) + "%"; }

// A run that evaluated no portfolio leaves the optima at their starting values.
bool Found(double optimum) { return std::isfinite(optimum) && std::abs(optimum) < std::numeric_limits<double>::max(); }

std::string SharpeSentence(double simulated, double exact, const TFormatSettings& fs)
{
    const std::string start = "The simulation's best Sharpe ratio, " + SharpeText(simulated, fs) + ", ";
    if (!(exact > 0.0))
        return start + "compares with the exact maximum, " + SharpeText(exact, fs) + ".";
    if (const auto ratio = PercentApartFrom(simulated / exact * 100, 100, fs))
        return start + "is " + *ratio + "% of the exact maximum, " + SharpeText(exact, fs) + ".";
    return start + "matches the exact maximum " + NoGapText(fs) + ".";
}

std::string StdDevSentence(double simulated, double exact, const TFormatSettings& fs)
{
    const std::string start = "The simulation's least standard deviation, " + StdDevText(simulated, fs) + ", ";
    const std::string minimum = "the exact minimum, " + StdDevText(exact, fs) + ".";
    if (!(exact > 0.0)) {
        if (simulated == exact)
            return start + "matches " + minimum;
        return start + "is " + (simulated > exact ? "above " : "below ") + minimum;
    }
    const double gap = (simulated - exact) / exact * 100;
    if (const auto text = PercentApartFrom(std::abs(gap), 0, fs))
        return start + "is " + *text + "% " + (gap > 0 ? "above " : "below ") + minimum;
    return start + "matches the exact minimum " + NoGapText(fs) + ".";
}

}  // namespace

std::vector<std::string> ExactOptimumSentences(const TExactFrontier& frontier,
                                               const std::optional<TSimulatedOptima>& simulated,
                                               const TFormatSettings& fs)
{
    if (!frontier.Ok())
        return {"There is no exact long-only optimum for these data.", frontier.Error};
    std::vector<std::string> sentences = frontier.Notes;
    if (!simulated) {
        sentences.push_back(
            "The simulation has not run yet in this window: start it on the tab \"Feasible area "
            "chart\" to compare its best portfolios with the exact ones.");
        return sentences;
    }
    const bool sharpeFound = Found(simulated->SharpeOptimum);
    const bool stdDevFound = Found(simulated->StdDevOptimum);
    if (!sharpeFound && !stdDevFound) {
        sentences.push_back("The simulation's last run ended before it evaluated a portfolio.");
        return sentences;
    }
    if (frontier.MaxSharpe)
        sentences.push_back(sharpeFound ? SharpeSentence(simulated->SharpeOptimum, frontier.MaxSharpe->Sharpe, fs)
                                        : "The simulation's last run found no best Sharpe ratio.");
    sentences.push_back(stdDevFound ? StdDevSentence(simulated->StdDevOptimum, frontier.MinVariance.StdDev, fs)
                                    : "The simulation's last run found no least standard deviation.");
    return sentences;
}

}  // namespace pelmora
