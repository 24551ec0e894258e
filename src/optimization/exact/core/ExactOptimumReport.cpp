#include "optimization/exact/core/ExactOptimumReport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/DelimitedText.h"
#include "model/RealMatrix.h"
#include "optimization/results/core/ResultsTable.h"

namespace pelmora {

std::vector<TListColumn> ExactOptimumColumns() { return OptimumTableColumns("Exact Min StdDev", "Exact Max Sharpe"); }

namespace {

std::string SharpeText(double sharpe, const TFormatSettings& fs) { return FormatN(sharpe, 4, fs); }
std::string StdDevText(double stdDev, const TFormatSettings& fs) { return FormatN(stdDev * 100, 4, fs) + "%"; }
std::string ReturnText(double ret, const TFormatSettings& fs) { return FormatN(ret * 100, 4, fs) + "%"; }

// A number with `digits` significant digits (0.09612, 1.235, 12.35).
std::string SignificantText(double value, int digits, const TFormatSettings& fs)
{
    if (!std::isfinite(value) || value == 0.0)
        return FormatN(value, digits - 1, fs);
    const auto decimalsFor = [digits](double v) {
        return std::clamp(digits - 1 - int(std::floor(std::log10(std::abs(v)))), 0, 15);
    };
    int decimals = decimalsFor(value);
    // Rounding can carry into a new leading digit (0.099996 to 0.1000): one decimal fewer then.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    if (rounded != 0.0 && decimalsFor(rounded) < decimals)
        decimals = decimalsFor(rounded);
    return FormatN(value, decimals, fs);
}

// The Sharpe ratio of a frontier portfolio at the frontier's rate; blank without risk.
std::string PortfolioSharpeText(const TExactPortfolio& p, double rf, const TFormatSettings& fs)
{
    if (!(p.StdDev > 0.0))
        return {};
    return SignificantText((p.Return - rf) / p.StdDev, 4, fs);
}

}  // namespace

std::vector<TListRow> ExactOptimumRows(const TAssetGroup& group, const TExactFrontier& frontier,
                                       const TFormatSettings& fs)
{
    if (!frontier.Ok())
        return {};
    const TExactPortfolio& minimum = frontier.MinVariance;
    const TExactTangency* best = frontier.MaxSharpe ? &*frontier.MaxSharpe : nullptr;
    const auto data = [&fs](double value) { return DataNumberText(value, fs); };
    TOptimumColumn minStdDev{&minimum.Weights, ReturnText(minimum.Return, fs), data(minimum.Return)};
    TOptimumColumn maxSharpe{best ? &best->Weights : nullptr, best ? ReturnText(best->Return, fs) : std::string(),
                             best ? data(best->Return) : std::string()};
    std::vector<TListRow> rows = OptimumTableRows(group, minStdDev, maxSharpe, "Exact mean daily return", fs);
    const std::string n = rows.back().Caption;
    rows.push_back(
        {n,
         {"Exact daily std. dev.", StdDevText(minimum.StdDev, fs), best ? StdDevText(best->StdDev, fs) : std::string()},
         {"Exact daily std. dev.", data(minimum.StdDev), best ? data(best->StdDev) : std::string()}});
    const double minimumSharpe = minimum.StdDev > 0.0 ? (minimum.Return - frontier.RiskFreeRate) / minimum.StdDev
                                                      : std::numeric_limits<double>::quiet_NaN();
    rows.push_back({n,
                    {"Exact Sharpe ratio", PortfolioSharpeText(minimum, frontier.RiskFreeRate, fs),
                     best ? SignificantText(best->Sharpe, 4, fs) : std::string()},
                    {"Exact Sharpe ratio", minimum.StdDev > 0.0 ? data(minimumSharpe) : std::string(),
                     best ? data(best->Sharpe) : std::string()}});
    return rows;
}

std::string ExactSharpeText(double sharpe, const TFormatSettings& fs) { return SignificantText(sharpe, 4, fs); }

std::vector<TListColumn> ExactOptimumColumnsWithSelected()
{
    std::vector<TListColumn> columns = ExactOptimumColumns();
    TListColumn selected = columns.back();
    selected.Caption = "Selected";
    columns.push_back(selected);
    return columns;
}

std::vector<TListRow> ExactOptimumRowsWithSelected(const TAssetGroup& group, const TExactFrontier& frontier,
                                                   const TFrontierPortfolio& selected, const TFormatSettings& fs)
{
    std::vector<TListRow> rows = ExactOptimumRows(group, frontier, fs);
    if (rows.empty())
        return rows;
    const std::size_t assets = rows.size() - 3;
    for (std::size_t i = 0; i < assets; ++i) {
        const bool held = i < selected.Weights.size();
        const double w = held ? selected.Weights[i] : MissingValue();
        rows[i].SubItems.push_back(Format("%.2n%%", {w * 100}, fs));
        rows[i].DataItems.push_back(held ? DataNumberText(w, fs) : std::string());
    }
    const bool risky = selected.StdDev > 0.0;
    const double sharpe = risky ? (selected.Return - frontier.RiskFreeRate) / selected.StdDev : 0.0;
    const std::string summaries[3][2] = {
        {ReturnText(selected.Return, fs), DataNumberText(selected.Return, fs)},
        {StdDevText(selected.StdDev, fs), DataNumberText(selected.StdDev, fs)},
        {risky ? SignificantText(sharpe, 4, fs) : std::string(), risky ? DataNumberText(sharpe, fs) : std::string()},
    };
    for (std::size_t k = 0; k < 3; ++k) {
        rows[assets + k].SubItems.push_back(summaries[k][0]);
        rows[assets + k].DataItems.push_back(summaries[k][1]);
    }
    return rows;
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
                                               const TParameters& inForce, const TFormatSettings& fs)
{
    return ExactOptimumSentences(frontier, simulated, inForce, std::string(), fs);
}

std::vector<std::string> ExactOptimumSentences(const TExactFrontier& frontier,
                                               const std::optional<TSimulatedOptima>& simulated,
                                               const TParameters& inForce, const std::string& limitsInForce,
                                               const TFormatSettings& fs)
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
            "The simulation has not run on these prices yet in this window: start it on the tab "
            "\"Feasible area chart\" to compare its best portfolios with the exact ones.");
        return sentences;
    }
    // The exact optimum is that of the parameters in force; a run at other ones found the best
    // portfolios of another question.
    if (simulated->RiskFreeRate != inForce.FRiskFreeRate || simulated->DaysPerYear != inForce.FDaysPerYear) {
        sentences.push_back("The simulation's last run used a risk-free rate of " +
                            FormatGeneral(simulated->RiskFreeRate, fs) + "% and " +
                            FormatN(simulated->DaysPerYear, 0, fs) + " days per year, not the " +
                            FormatGeneral(inForce.FRiskFreeRate, fs) + "% and " + FormatN(inForce.FDaysPerYear, 0, fs) +
                            " in force now: a new run will compare its best portfolios with the exact ones.");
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
