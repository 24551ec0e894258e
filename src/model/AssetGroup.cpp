#include "model/AssetGroup.h"

#include <algorithm>
#include <cmath>

#include "model/FloatErrors.h"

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
    using pelmora::CheckFinite;
    const int32_t n = FCount;

    for (int32_t i = 0; i < n; ++i) {
        const TRealMatrix& r = Item(i).FReturns;
        FMeanReturns.FData[i][0] = r.ColumnMean(0);
        FCorrelations.FData[i][i] = 1.0;
        const double s = r.ColumnStdDevSample(0);
        FCovariances.FData[i][i] = CheckFinite(s * s);
    }

    // The returns of each asset as one contiguous column, for the pair loop.
    std::vector<const double*> returns(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        returns[std::size_t(i)] = Item(i).FReturns.FData[0];

    for (int32_t j = 0; j < n; ++j) {
        const double* rj = returns[std::size_t(j)];
        const int32_t Tj = Item(j).FReturns.FRowCount;
        for (int32_t k = j + 1; k < n; ++k) {
            const double* rk = returns[std::size_t(k)];
            const int32_t T = std::min(Tj, Item(k).FReturns.FRowCount);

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
                const double nan = pelmora::MissingValue();
                FCovariances.FData[j][k] = FCovariances.FData[k][j] = nan;
                FCorrelations.FData[j][k] = FCorrelations.FData[k][j] = nan;
                continue;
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
            CheckFinite(sjj);
            CheckFinite(skk);
            CheckFinite(sjk);
            const double sj = std::sqrt(sjj / (m - 1));
            const double sk = std::sqrt(skk / (m - 1));
            const double c = sjk / m;
            FCovariances.FData[j][k] = c;
            FCovariances.FData[k][j] = c;
            const double r = pelmora::FDiv(c, CheckFinite(sj * sk));
            FCorrelations.FData[j][k] = r;
            FCorrelations.FData[k][j] = r;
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
    FReadFromFile = source.FReadFromFile;
    source.Clear();
}
