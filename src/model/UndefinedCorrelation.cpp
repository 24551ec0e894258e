#include "model/UndefinedCorrelation.h"

#include <cmath>

namespace pelmora {

namespace {

// The sum of squared deviations of one series over the pairwise sample, as the statistics take
// it: the pairwise mean, then the squares in observation order. `allZero`: every return was 0.
double SquaredDeviations(const TRealMatrix& own, const TRealMatrix& other, int32_t m, bool& allZero)
{
    const int32_t T = std::min(own.FRowCount, other.FRowCount);
    double sum = 0.0;
    allZero = true;
    for (int32_t t = 0; t < T; ++t)
        if (!std::isnan(own.FData[t][0]) && !std::isnan(other.FData[t][0])) {
            sum += own.FData[t][0];
            allZero = allZero && own.FData[t][0] == 0.0;
        }
    const double mean = sum / m;
    double squares = 0.0;
    for (int32_t t = 0; t < T; ++t)
        if (!std::isnan(own.FData[t][0]) && !std::isnan(other.FData[t][0])) {
            const double d = own.FData[t][0] - mean;
            squares += d * d;
        }
    return squares;
}

int32_t PairwiseCount(const TRealMatrix& a, const TRealMatrix& b)
{
    const int32_t T = std::min(a.FRowCount, b.FRowCount);
    int32_t m = 0;
    for (int32_t t = 0; t < T; ++t)
        if (!std::isnan(a.FData[t][0]) && !std::isnan(b.FData[t][0]))
            ++m;
    return m;
}

std::string SameEveryDay(bool priceUnchanged)
{
    return priceUnchanged ? "the same price on every day" : "the same return on every day";
}

}  // namespace

std::optional<TUndefinedCorrelation> FindUndefinedCorrelation(const TAssetGroup& group)
{
    const int32_t n = std::min(group.FCount, int32_t(group.Items.size()));
    for (int32_t j = 0; j < n; ++j) {
        const TRealMatrix& rj = group.Item(j).FReturns;
        for (int32_t k = j + 1; k < n; ++k) {
            const TRealMatrix& rk = group.Item(k).FReturns;
            const int32_t m = PairwiseCount(rj, rk);
            if (m < 2)
                continue;
            TUndefinedCorrelation pair{j, k};
            const double sj = std::sqrt(SquaredDeviations(rj, rk, m, pair.FirstPriceUnchanged) / (m - 1));
            const double sk = std::sqrt(SquaredDeviations(rk, rj, m, pair.SecondPriceUnchanged) / (m - 1));
            if (sj * sk != 0.0)
                continue;
            pair.FirstFlat = sj == 0.0;
            pair.SecondFlat = sk == 0.0;
            return pair;
        }
    }
    return std::nullopt;
}

std::string UndefinedCorrelationSentence(const TAssetGroup& group)
{
    const std::optional<TUndefinedCorrelation> pair = FindUndefinedCorrelation(group);
    if (!pair)
        return {};
    const std::string& first = group.Item(pair->First).FName;
    const std::string& second = group.Item(pair->Second).FName;
    if (pair->FirstFlat && pair->SecondFlat) {
        const bool prices = pair->FirstPriceUnchanged && pair->SecondPriceUnchanged;
        return "Assets " + first + " and " + second + " each have " + SameEveryDay(prices) +
               " of their common sample, so their correlation is undefined.";
    }
    if (pair->FirstFlat || pair->SecondFlat) {
        const bool firstFlat = pair->FirstFlat;
        return "Asset " + (firstFlat ? first : second) + " has " +
               SameEveryDay(firstFlat ? pair->FirstPriceUnchanged : pair->SecondPriceUnchanged) +
               " of its sample with Asset " + (firstFlat ? second : first) + ", so their correlation is undefined.";
    }
    return "Assets " + first + " and " + second +
           " vary so little over their common sample that their correlation is undefined.";
}

}  // namespace pelmora
