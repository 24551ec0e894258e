#include "model/AssetGroup.h"

#include <algorithm>
#include <cmath>

#include "model/FloatErrors.h"

namespace pelmora {

void TAssetGroup::Clear()
{
    Items.clear();
    FCount = 0;
    FDates.Clear();
    FMeanReturns.Clear();
    FCovariances.Clear();
    FCorrelations.Clear();
    std::vector<double>().swap(SharpeOptimumWeights);
    std::vector<double>().swap(StdDevOptimumWeights);
}

void TAssetGroup::SetAssetCount(int32_t ALength)
{
    if (ALength < 0)
        return;
    Clear();
    FCount = ALength;
    Items.reserve(std::size_t(ALength));
    for (int32_t i = 0; i < ALength; ++i)
        Items.push_back(std::make_unique<TAsset>());
    FMeanReturns.SetSize(ALength, 1);
    FCovariances.SetSize(ALength, ALength);
    FCorrelations.SetSize(ALength, ALength);
    SharpeOptimumWeights.assign(std::size_t(ALength), 0.0);
    StdDevOptimumWeights.assign(std::size_t(ALength), 0.0);
}

void TAssetGroup::SetObservationsLength(int32_t ACount)
{
    for (auto& asset : Items)
        asset->SetObservationsLength(ACount);
    FDates.SetSize(ACount, 1);
}

void TAssetGroup::CalculateReturnsFromPrices()
{
    for (auto& asset : Items)
        asset->CalculateReturnsFromPrices();
}

void TAssetGroup::CalculateMeansCorrelationsAndCovariances()
{
    const int32_t n = FCount;

    for (int32_t i = 0; i < n; ++i) {
        const TRealMatrix& r = Item(i).FReturns;
        FMeanReturns.FData[i][0] = r.ColumnMean(0);
        FCorrelations.FData[i][i] = 1.0;
        const double s = r.ColumnStdDevSample(0);
        FCovariances.FData[i][i] = CheckFinite(s * s);
    }

    // Most series have a return at every observation but the first. For a pair of such series
    // the pairwise sample is the same for every partner, so each asset's pairwise mean, its
    // deviations and its sum of squared deviations are computed once; only the cross sums are
    // left per pair. They are accumulated in observation order exactly as for any other pair, so
    // the results do not depend on which way a pair is computed.
    struct TSeries {
        const double* Returns = nullptr;
        int32_t Length = 0;
        bool Dense = false;
        bool SumFinite = true;
        double Mean = 0.0;  // pairwise mean over observations 1 ... T-1
        double SumSquares = 0.0;
        std::vector<double> Deviations;  // observations 1 ... T-1
    };
    std::vector<TSeries> series(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        TSeries& s = series[std::size_t(i)];
        const TRealMatrix& r = Item(i).FReturns;
        s.Returns = r.FData[0];
        s.Length = r.FRowCount;
        s.Dense = s.Length >= 3 && std::isnan(s.Returns[0]);
        for (int32_t t = 1; s.Dense && t < s.Length; ++t)
            s.Dense = !std::isnan(s.Returns[t]);
        if (!s.Dense)
            continue;
        const int32_t m = s.Length - 1;
        double sum = 0.0;
        for (int32_t t = 1; t < s.Length; ++t)
            sum += s.Returns[t];
        s.SumFinite = std::isfinite(sum);
        s.Mean = sum / m;
        s.Deviations.resize(std::size_t(m));
        double squares = 0.0;
        for (int32_t t = 1; t < s.Length; ++t) {
            const double d = s.Returns[t] - s.Mean;
            s.Deviations[std::size_t(t - 1)] = d;
            squares += d * d;
        }
        s.SumSquares = squares;
    }

    // Writes one pair from its sums, raising the pair's fault, if any, after its covariance.
    auto commitPair = [&](int32_t j, int32_t k, int32_t m, double sjj, double skk, double sjk) {
        CheckFinite(sjj);
        CheckFinite(skk);
        CheckFinite(sjk);
        const double sj = std::sqrt(sjj / (m - 1));
        const double sk = std::sqrt(skk / (m - 1));
        const double c = sjk / m;
        FCovariances.FData[j][k] = c;
        FCovariances.FData[k][j] = c;
        const double r = FDiv(c, CheckFinite(sj * sk));
        FCorrelations.FData[j][k] = r;
        FCorrelations.FData[k][j] = r;
    };

    auto generalPair = [&](int32_t j, int32_t k) {
        const double* rj = series[std::size_t(j)].Returns;
        const double* rk = series[std::size_t(k)].Returns;
        const int32_t T = std::min(series[std::size_t(j)].Length, series[std::size_t(k)].Length);
        int32_t m = 0;
        double sumJ = 0.0, sumK = 0.0;
        for (int32_t t = 0; t < T; ++t) {
            if (std::isnan(rj[t]) || std::isnan(rk[t]))
                continue;
            ++m;
            sumJ += rj[t];
            sumK += rk[t];
        }
        if (m < 2) {
            const double nan = MissingValue();
            FCovariances.FData[j][k] = FCovariances.FData[k][j] = nan;
            FCorrelations.FData[j][k] = FCorrelations.FData[k][j] = nan;
            return;
        }
        const double aj = CheckFinite(sumJ) / m;
        const double ak = CheckFinite(sumK) / m;
        double sjj = 0.0, skk = 0.0, sjk = 0.0;
        for (int32_t t = 0; t < T; ++t) {
            if (std::isnan(rj[t]) || std::isnan(rk[t]))
                continue;
            const double dj = rj[t] - aj;
            const double dk = rk[t] - ak;
            sjj += dj * dj;
            skk += dk * dk;
            sjk += dj * dk;
        }
        commitPair(j, k, m, sjj, skk, sjk);
    };

    auto densePair = [&](int32_t j, int32_t k, double sjk) {
        const TSeries& a = series[std::size_t(j)];
        const TSeries& b = series[std::size_t(k)];
        if (!a.SumFinite || !b.SumFinite)
            throw EOverflow();
        commitPair(j, k, a.Length - 1, a.SumSquares, b.SumSquares, sjk);
    };

    for (int32_t j = 0; j < n; ++j) {
        const TSeries& sj = series[std::size_t(j)];
        int32_t k = j + 1;
        while (k < n) {
            // Eight dense partners of the same length at once: eight independent sums, each in
            // observation order, keep the processor's adders busy.
            constexpr int32_t Block = 8;
            if (sj.Dense && k + Block <= n) {
                const double* partner[Block];
                bool block = true;
                for (int32_t b = 0; b < Block && block; ++b) {
                    const TSeries& p = series[std::size_t(k + b)];
                    block = p.Dense && p.Length == sj.Length;
                    partner[b] = p.Deviations.data();
                }
                if (block) {
                    const double* d = sj.Deviations.data();
                    double sums[Block] = {};
                    const std::size_t m = sj.Deviations.size();
                    for (std::size_t t = 0; t < m; ++t) {
                        const double x = d[t];
                        for (int32_t b = 0; b < Block; ++b)
                            sums[b] += x * partner[b][t];
                    }
                    for (int32_t b = 0; b < Block; ++b)
                        densePair(j, k + b, sums[b]);
                    k += Block;
                    continue;
                }
            }
            const TSeries& sk = series[std::size_t(k)];
            if (sj.Dense && sk.Dense && sk.Length == sj.Length) {
                double s = 0.0;
                const double* d = sj.Deviations.data();
                const double* e = sk.Deviations.data();
                for (std::size_t t = 0; t < sj.Deviations.size(); ++t)
                    s += d[t] * e[t];
                densePair(j, k, s);
            } else {
                generalPair(j, k);
            }
            ++k;
        }
    }
}

void TAssetGroup::TakeLoadedDataFrom(TAssetGroup& source)
{
    if (&source == this)
        return;
    Clear();
    FCount = source.FCount;
    Items.swap(source.Items);
    FDates.Swap(source.FDates);
    FMeanReturns.Swap(source.FMeanReturns);
    FCovariances.Swap(source.FCovariances);
    FCorrelations.Swap(source.FCorrelations);
    SharpeOptimumWeights.swap(source.SharpeOptimumWeights);
    StdDevOptimumWeights.swap(source.StdDevOptimumWeights);
    SharpeOptimum = source.SharpeOptimum;
    SharpeOptimumReturn = source.SharpeOptimumReturn;
    SharpeOptimumStdDev = source.SharpeOptimumStdDev;
    StdDevOptimum = source.StdDevOptimum;
    FReadFromFile = source.FReadFromFile;
    source.Clear();
}

}  // namespace pelmora
