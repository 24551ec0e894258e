#include "support/SampleData.h"

#include <cmath>
#include <random>

#include "model/AssetGroup.h"

namespace pelmora::test {

void FillAssetGroup(TAssetGroup& group, const std::vector<std::string>& names, const std::vector<double>& dayNumbers,
                    const std::vector<std::vector<double>>& prices, bool withStatistics)
{
    const int n = int(names.size());
    const int t = int(dayNumbers.size());
    group.SetAssetCount(n);
    group.SetObservationsLength(t);
    for (int k = 0; k < t; ++k)
        group.FDates.FData[k][0] = dayNumbers[std::size_t(k)];
    for (int i = 0; i < n; ++i) {
        group.Item(i).FName = names[std::size_t(i)];
        for (int k = 0; k < t; ++k)
            group.Item(i).FPrices.FData[k][0] = prices[std::size_t(i)][std::size_t(k)];
    }
    group.CalculateReturnsFromPrices();
    if (withStatistics) {
        group.CalculateMeansCorrelationsAndCovariances();
    } else {
        for (int i = 0; i < n; ++i)
            group.FCorrelations.FData[i][i] = 1.0;
    }
}

void FillRandomWalk(TAssetGroup& group, int n, int t, unsigned seed, bool withStatistics)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> days(static_cast<std::size_t>(t));
    double day = 40910.0;  // 2 January 2012, a Monday
    for (int k = 0; k < t; ++k) {
        days[std::size_t(k)] = day;
        day += (k % 5 == 4) ? 3.0 : 1.0;
    }
    // A common market factor makes the assets correlated, as real prices are.
    std::vector<double> market(static_cast<std::size_t>(t));
    for (double& m : market)
        m = normal(random);
    std::vector<std::string> names(static_cast<std::size_t>(n));
    std::vector<std::vector<double>> prices(static_cast<std::size_t>(n), std::vector<double>(std::size_t(t)));
    for (int i = 0; i < n; ++i) {
        names[std::size_t(i)] = "Asset " + std::to_string(i + 1);
        const double drift = 0.0001 + 0.0006 * double(i % 7) / 6.0 - 0.0002 * double(i % 3);
        const double vol = 0.008 + 0.012 * double((i * 5) % 11) / 10.0;
        const double beta = 0.3 + 0.5 * double(i % 4) / 3.0;
        double price = 20.0 + 7.0 * i;
        for (int k = 0; k < t; ++k) {
            prices[std::size_t(i)][std::size_t(k)] = price;
            const double shock = beta * market[std::size_t(k)] + std::sqrt(1 - beta * beta) * normal(random);
            price *= 1.0 + drift + vol * shock;
        }
    }
    FillAssetGroup(group, names, days, prices, withStatistics);
}

void FillAssets(TAssetGroup& group, const std::vector<std::string>& names, int observations)
{
    std::mt19937 random(42);
    std::normal_distribution<double> move(0.0004, 0.012);
    std::vector<double> days(static_cast<std::size_t>(observations));
    for (int t = 0; t < observations; ++t)
        days[std::size_t(t)] = 40544.0 + t;
    std::vector<std::vector<double>> prices(names.size(), std::vector<double>(days.size()));
    for (std::size_t a = 0; a < names.size(); ++a) {
        double price = 20.0 + 15.0 * double(a);
        for (int t = 0; t < observations; ++t) {
            prices[a][std::size_t(t)] = price;
            price *= 1.0 + move(random) * (1.0 + 0.4 * double(a));
        }
    }
    FillAssetGroup(group, names, days, prices);
    group.FReadFromFile = "/data/prices.xlsx";
}

}  // namespace pelmora::test
