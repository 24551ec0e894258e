#pragma once
// What the data browser shows, taken from the asset group when the window is shown. The window
// does not follow later changes of the data: another import or Clear all data leave an open
// browser, its grids, copies, asset list and chart as they were.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmora {

class TAssetGroup;

struct TBrowseSnapshot {
    std::vector<std::string> Names;            // one per asset, in asset order
    std::vector<double> Dates;                 // day numbers, one per observation
    std::vector<std::vector<double>> Prices;   // [asset][observation]
    std::vector<std::vector<double>> Returns;  // [asset][observation]
    // The group's correlation matrix, row-major with CorrelationColumns to a row, shared rather
    // than copied: it takes N x N doubles, and the group gives it up unchanged when it is cleared
    // or replaced.
    std::shared_ptr<const std::vector<double>> Correlations;
    int32_t CorrelationRows = 0;
    int32_t CorrelationColumns = 0;

    int32_t AssetCount() const { return int32_t(Names.size()); }
    int32_t ObservationCount() const { return int32_t(Dates.size()); }
    // The correlation of two assets; false when the matrix has no such cell.
    bool Correlation(int row, int column, double& value) const;
};

// A copy of the group's names, dates, prices and returns, and its correlations shared, as far as
// the group holds them (a series shorter than the dates stays shorter).
std::shared_ptr<const TBrowseSnapshot> TakeBrowseSnapshot(const TAssetGroup& group);

// The value at [row][column] of a table of the snapshot; false when the table has no such cell.
bool SnapshotCell(const std::vector<std::vector<double>>& table, int row, int column, double& value);

}  // namespace pelmora
