#include "optimization/results/core/ResultsTable.h"

#include <cstddef>
#include <string>

#include "model/DelimitedText.h"
#include "model/RealMatrix.h"

namespace pelmora {

std::vector<TListColumn> ResultsTableColumns()
{
    return OptimumTableColumns("Optimum Min StdDev", "Optimum Max Sharpe");
}

std::vector<TListColumn> OptimumTableColumns(const std::string& minStdDevCaption, const std::string& maxSharpeCaption)
{
    return {
        {"ID", 50, TListAlignment::Center, lskNumber},
        {"Asset", 200, TListAlignment::Left, lskText},
        {minStdDevCaption, 130, TListAlignment::Right, lskNumber},
        {maxSharpeCaption, 130, TListAlignment::Right, lskNumber},
    };
}

namespace {
// A weight as the table shows it; an array shorter than the asset count shows as NAN, no array
// as a blank cell.
std::string WeightText(const std::vector<double>* weights, int32_t i, const TFormatSettings& fs)
{
    if (!weights)
        return {};
    const double w = std::size_t(i) < weights->size() ? (*weights)[std::size_t(i)] : MissingValue();
    return Format("%.2n%%", {w * 100}, fs);
}

// The same weight as a saved file holds it: a fraction at full precision.
std::string WeightData(const std::vector<double>* weights, int32_t i, const TFormatSettings& fs)
{
    if (!weights || std::size_t(i) >= weights->size())
        return {};
    return DataNumberText((*weights)[std::size_t(i)], fs);
}
}  // namespace

std::vector<TListRow> ResultsTableRows(const TAssetGroup& group, const TFormatSettings& fs)
{
    return OptimumTableRows(group,
                            {&group.StdDevOptimumWeights, OptimumStdDevText(group.StdDevOptimum, fs),
                             DataNumberText(group.StdDevOptimum, fs)},
                            {&group.SharpeOptimumWeights, OptimumSharpeText(group.SharpeOptimum, fs),
                             DataNumberText(group.SharpeOptimum, fs)},
                            "Optimum StdDev | Sharpe", fs);
}

std::vector<TListRow> OptimumTableRows(const TAssetGroup& group, const TOptimumColumn& minStdDev,
                                       const TOptimumColumn& maxSharpe, const std::string& summaryCaption,
                                       const TFormatSettings& fs)
{
    std::vector<TListRow> rows;
    const int32_t n = group.FCount;
    rows.reserve(std::size_t(n > 0 ? n : 0) + 1);
    for (int32_t i = 0; i < n; ++i) {
        TListRow row;
        row.Caption = std::to_string(i + 1);
        row.SubItems = {
            group.Item(i).FName,
            WeightText(minStdDev.Weights, i, fs),
            WeightText(maxSharpe.Weights, i, fs),
        };
        row.DataItems = {
            group.Item(i).FName,
            WeightData(minStdDev.Weights, i, fs),
            WeightData(maxSharpe.Weights, i, fs),
        };
        rows.push_back(std::move(row));
    }
    const auto data = [](const TOptimumColumn& column) {
        return column.SummaryData.empty() ? column.Summary : column.SummaryData;
    };
    rows.push_back({std::to_string(n),
                    {summaryCaption, minStdDev.Summary, maxSharpe.Summary},
                    {summaryCaption, data(minStdDev), data(maxSharpe)}});
    return rows;
}

std::string OptimumStdDevText(double stdDev, const TFormatSettings& fs) { return Format("%.2n%%", {stdDev * 100}, fs); }

std::string OptimumSharpeText(double sharpe, const TFormatSettings& fs) { return Format("%.2n", {sharpe}, fs); }

}  // namespace pelmora
