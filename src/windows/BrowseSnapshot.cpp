/*
 * Copies an asset group into a browse snapshot and reads cells of it with bounds checks.
 * TakeBrowseSnapshot copies the dates and each asset's price and return column, and shares the
 * correlation elements instead of copying them. Correlation and SnapshotCell return false rather
 * than read past any table, so short or missing series give empty cells.
 */
#include "windows/BrowseSnapshot.h"

#include <algorithm>

#include "model/AssetGroup.h"

namespace pelmora {

namespace {
std::vector<double> Column(const TRealMatrix& m, int32_t column)
{
    std::vector<double> values;
    // An out-of-range column gives an empty vector; the reserve treats a negative row count as 0.
    if (column < 0 || column >= m.FColumnCount)
        return values;
    values.reserve(std::size_t(std::max(m.FRowCount, 0)));
    for (int32_t row = 0; row < m.FRowCount; ++row)
        values.push_back(m.FData[row][column]);
    return values;
}

}  // namespace

std::shared_ptr<const TBrowseSnapshot> TakeBrowseSnapshot(const TAssetGroup& group)
{
    auto snapshot = std::make_shared<TBrowseSnapshot>();
    // Only assets that are both counted and held are taken; e.g. FCount 5 with 4 items gives 4. A
    // null asset gets an empty name and empty series, so the indices of the three lists stay
    // aligned.
    const int32_t n = std::max(std::min(group.FCount, int32_t(group.Items.size())), 0);
    snapshot->Dates = Column(group.FDates, 0);
    snapshot->Names.reserve(std::size_t(n));
    snapshot->Prices.reserve(std::size_t(n));
    snapshot->Returns.reserve(std::size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const TAsset* asset = group.Items[std::size_t(i)].get();
        snapshot->Names.push_back(asset ? asset->FName : std::string());
        snapshot->Prices.push_back(asset ? Column(asset->FPrices, 0) : std::vector<double>());
        snapshot->Returns.push_back(asset ? Column(asset->FReturns, 0) : std::vector<double>());
    }
    snapshot->Correlations = group.FCorrelations.SharedElements();
    // Rows are cut to the asset count, but the column count stays the matrix's because it is the
    // row stride.
    snapshot->CorrelationRows = std::min(group.FCorrelations.FRowCount, n);
    snapshot->CorrelationColumns = group.FCorrelations.FColumnCount;
    return snapshot;
}

bool TBrowseSnapshot::Correlation(int row, int column, double& value) const
{
    if (!Correlations || row < 0 || row >= CorrelationRows || column < 0 ||
        column >= std::min(CorrelationColumns, AssetCount()))
        return false;
    // Row-major: with 3 columns, row 1 column 2 is element 5. The size check covers a shared
    // vector shorter than rows times columns.
    const std::size_t at = std::size_t(row) * std::size_t(CorrelationColumns) + std::size_t(column);
    if (at >= Correlations->size())
        return false;
    value = (*Correlations)[at];
    return true;
}

bool SnapshotCell(const std::vector<std::vector<double>>& table, int row, int column, double& value)
{
    if (row < 0 || std::size_t(row) >= table.size())
        return false;
    const std::vector<double>& cells = table[std::size_t(row)];
    if (column < 0 || std::size_t(column) >= cells.size())
        return false;
    value = cells[std::size_t(column)];
    return true;
}

}  // namespace pelmora
