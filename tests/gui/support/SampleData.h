#pragma once
// Asset groups for the window tests. Every group is filled through FillAssetGroup, which lays
// out the dates and prices as the import does and computes the returns and the statistics.
#include <string>
#include <vector>

namespace pelmora {
class TAssetGroup;
}  // namespace pelmora

namespace pelmora::test {

// Fills the group with the given names, day numbers and prices (prices[asset][t]), then
// computes returns and, with withStatistics, means, covariances and correlations (slow for
// hundreds of assets; without them the correlations are the identity).
void FillAssetGroup(TAssetGroup& group, const std::vector<std::string>& names, const std::vector<double>& dayNumbers,
                    const std::vector<std::vector<double>>& prices, bool withStatistics = true);

// A random walk of n assets over t business days from 2 January 2012, with distinct drifts and
// volatilities, reproducible from the seed.
void FillRandomWalk(TAssetGroup& group, int n, int t, unsigned seed, bool withStatistics = true);

// Assets of the given names over consecutive days from 1 January 2011, with made-up prices,
// read from the file "/data/prices.xlsx".
void FillAssets(TAssetGroup& group, const std::vector<std::string>& names, int observations);

}  // namespace pelmora::test
