#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "model/Progress.h"
#include "model/RealMatrix.h"

namespace pelmora {

struct TDataHealthReport;

// All loaded assets with their shared dates, their statistics and the two optimum portfolios
// of the last optimisation run.
class TAssetGroup {
public:
    TAssetGroup() = default;
    TAssetGroup(const TAssetGroup&) = delete;
    TAssetGroup& operator=(const TAssetGroup&) = delete;

    int32_t FCount = 0;
    std::vector<std::unique_ptr<TAsset>> Items;  // in workbook column order
    TRealMatrix FDates;                          // T x 1, day numbers (days since 30 December 1899)
    TRealMatrix FMeanReturns;                    // N x 1
    TRealMatrix FCovariances;                    // N x N, sample variances on the diagonal
    TRealMatrix FCorrelations;                   // N x N, 1.0 on the diagonal
    std::string FReadFromFile;
    // The data-health report of the import that filled the group; null when none did.
    std::shared_ptr<const TDataHealthReport> FHealth;

    std::vector<double> SharpeOptimumWeights;
    double SharpeOptimum = 0.0;
    double SharpeOptimumReturn = 0.0;
    double SharpeOptimumStdDev = 0.0;
    std::vector<double> StdDevOptimumWeights;
    double StdDevOptimum = 0.0;

    TAsset& Item(int32_t i) { return *Items[std::size_t(i)]; }
    const TAsset& Item(int32_t i) const { return *Items[std::size_t(i)]; }

    // Releases the assets, empties the four matrices and both weight arrays, drops the health
    // report. The file name
    // and the optimum scalars keep their values.
    void Clear();
    // Clear, then ALength new empty assets with zeroed statistics and weights; negative: nothing.
    // `progress` hears (TProgressStage::Statistics, no total) as the memory of the covariance and
    // correlation matrices is committed, which takes long for thousands of assets, and may stop
    // the work (EOperationCancelled).
    void SetAssetCount(int32_t ALength, TProgress* progress = nullptr);
    void SetObservationsLength(int32_t ACount);
    void CalculateReturnsFromPrices();
    // Means, covariances and pairwise correlations from the returns. Raises EInvalidOp when a
    // pair's standard deviations multiply to zero; everything written before it stays.
    // `progress` hears how far the pairs have come and may stop the work (EOperationCancelled).
    void CalculateMeansCorrelationsAndCovariances(TProgress* progress = nullptr);

    // Moves the loaded data of another group (assets, dates, statistics, weight arrays, optimum
    // values and file name) into this one, leaving the other empty. A load fills a fresh group
    // and hands it over only when it has succeeded as a whole, so the optima of the workbook
    // loaded before (its weights and values) are gone with it: a run that fails at once on the
    // new data shows no result of the old.
    void TakeLoadedDataFrom(TAssetGroup& source);
};

}  // namespace pelmora
