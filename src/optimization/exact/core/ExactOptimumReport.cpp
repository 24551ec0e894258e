#include "optimization/exact/core/ExactOptimumReport.h"

#include <cmath>
#include <limits>

#include "optimization/results/core/ResultsTable.h"

namespace pelmora {

std::vector<TListColumn> ExactOptimumColumns() { return OptimumTableColumns("Exact Min StdDev", "Exact Max Sharpe"); }

std::vector<TListRow> ExactOptimumRows(const TAssetGroup& group, const TExactFrontier& frontier,
                                       const TFormatSettings& fs)
{
    if (!frontier.Ok())
        return {};
    const TOptimumColumn minStdDev{&frontier.MinVariance.Weights, OptimumStdDevText(frontier.MinVariance.StdDev, fs)};
    TOptimumColumn maxSharpe;
    if (frontier.MaxSharpe) {
        maxSharpe.Weights = &frontier.MaxSharpe->Weights;
        maxSharpe.Summary = OptimumSharpeText(frontier.MaxSharpe->Sharpe, fs);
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

// How the sentences name the two sides. With weight limits they say which side keeps to them:
// the simulation's random weights know no limits, so its best may lie beyond the limited
// optimum.
struct TSides {
    std::string Simulated;  // after "The simulation's best Sharpe ratio"
    std::string Exact;      // after "the exact maximum"

    static TSides Of(bool limited)
    {
        if (limited)
            return {" without limits", " within the limits"};
        return {};
    }
};

std::string SharpeSentence(double simulated, double exact, const TSides& sides, const TFormatSettings& fs)
{
    const std::string start =
        "The simulation's best Sharpe ratio" + sides.Simulated + ", " + SharpeText(simulated, fs) + ", ";
    const std::string maximum = "the exact maximum" + sides.Exact;
    if (!(exact > 0.0))
        return start + "compares with " + maximum + ", " + SharpeText(exact, fs) + ".";
    if (const auto ratio = PercentApartFrom(simulated / exact * 100, 100, fs))
        return start + "is " + *ratio + "% of " + maximum + ", " + SharpeText(exact, fs) + ".";
    return start + "matches " + maximum + " " + NoGapText(fs) + ".";
}

std::string StdDevSentence(double simulated, double exact, const TSides& sides, const TFormatSettings& fs)
{
    const std::string start =
        "The simulation's least standard deviation" + sides.Simulated + ", " + StdDevText(simulated, fs) + ", ";
    const std::string minimumName = "the exact minimum" + sides.Exact;
    const std::string minimum = minimumName + ", " + StdDevText(exact, fs) + ".";
    if (!(exact > 0.0)) {
        if (simulated == exact)
            return start + "matches " + minimum;
        return start + "is " + (simulated > exact ? "above " : "below ") + minimum;
    }
    const double gap = (simulated - exact) / exact * 100;
    if (const auto text = PercentApartFrom(std::abs(gap), 0, fs))
        return start + "is " + *text + "% " + (gap > 0 ? "above " : "below ") + minimum;
    return start + "matches " + minimumName + " " + NoGapText(fs) + ".";
}

}  // namespace

std::vector<std::string> ExactOptimumSentences(const TExactFrontier& frontier,
                                               const std::optional<TSimulatedOptima>& simulated,
                                               const TFormatSettings& fs)
{
    return ExactOptimumSentences(frontier, simulated, std::string(), fs);
}

std::vector<std::string> ExactOptimumSentences(const TExactFrontier& frontier,
                                               const std::optional<TSimulatedOptima>& simulated,
                                               const std::string& limitsInForce, const TFormatSettings& fs)
{
    const bool limited = !limitsInForce.empty();
    const TSides sides = TSides::Of(limited);
    std::vector<std::string> sentences;
    if (limited)
        sentences.push_back(limitsInForce + ".");
    if (!frontier.Ok()) {
        sentences.push_back(limited ? "There is no exact optimum within these limits."
                                    : "There is no exact long-only optimum for these data.");
        sentences.push_back(frontier.Error);
        return sentences;
    }
    sentences.insert(sentences.end(), frontier.Notes.begin(), frontier.Notes.end());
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
        sentences.push_back(sharpeFound
                                ? SharpeSentence(simulated->SharpeOptimum, frontier.MaxSharpe->Sharpe, sides, fs)
                                : "The simulation's last run found no best Sharpe ratio.");
    sentences.push_back(stdDevFound ? StdDevSentence(simulated->StdDevOptimum, frontier.MinVariance.StdDev, sides, fs)
                                    : "The simulation's last run found no least standard deviation.");
    return sentences;
}

}  // namespace pelmora
