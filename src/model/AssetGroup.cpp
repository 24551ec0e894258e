#include "model/AssetGroup.h"

#include <algorithm>

#include "model/PairwiseStatistics.h"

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
    FHealth.reset();
}

void TAssetGroup::SetAssetCount(int32_t ALength, TProgress* progress)
{
    if (ALength < 0)
        return;
    Clear();
    FCount = ALength;
    Items.reserve(std::size_t(ALength));
    for (int32_t i = 0; i < ALength; ++i)
        Items.push_back(std::make_unique<TAsset>());
    FMeanReturns.SetSize(ALength, 1);
    TProgressTicker ticker(progress, TProgressStage::Statistics, 0, 1);
    const auto step = [&ticker] { ticker.Report(0); };
    FCovariances.SetZeroSizeInSteps(ALength, ALength, step);
    FCorrelations.SetZeroSizeInSteps(ALength, ALength, step);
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

void TAssetGroup::CalculateMeansCorrelationsAndCovariances(TProgress* progress)
{
    const int32_t n = FCount;
    std::vector<const TRealMatrix*> returns;
    returns.reserve(std::size_t(n));
    for (int32_t i = 0; i < n; ++i)
        returns.push_back(&Item(i).FReturns);
    CalculateAssetAndPairwiseStatistics(returns, FMeanReturns, FCovariances, FCorrelations, progress);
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
    FHealth = std::move(source.FHealth);
    source.Clear();
}

}  // namespace pelmora
