/*
 * Checks simple returns per asset and the group's means, covariances and correlations, with return
 * series either written straight into each asset or computed from prices by
 * CalculateReturnsFromPrices. Each statistics test fills a TAssetGroup, calls
 * CalculateMeansCorrelationsAndCovariances and reads FMeanReturns, FCovariances and FCorrelations.
 * Diagonals come from each asset's own returns; off-diagonal cells come only from rows where both
 * returns exist. Later tests pin down what SetAssetCount, Clear and TakeLoadedDataFrom reset or
 * keep, and what stays written when an EInvalidOp stops the calculation. The last tests check that
 * large, multi-threaded groups match a plain reference formula exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "model/AssetGroup.h"
#include "model/FloatErrors.h"

using namespace pelmora;

namespace {
// Cells expected to be missing are checked with std::isnan, since a NaN never compares equal, not
// even to itself.
const double NaN = pelmora::MissingValue();

// A group whose assets carry the given return series directly (row 0 included).
void SetReturns(TAssetGroup& group, const std::vector<std::vector<double>>& returns)
{
    // SetAssetCount comes first because it resets the whole group, as a test below shows;
    // SetObservationsLength then sizes every asset to the length of returns[0], so every inner
    // vector must have that length. The prices stay empty, so callers put NaN in row 0, where a
    // return computed from prices has no predecessor.
    group.SetAssetCount(int32_t(returns.size()));
    group.SetObservationsLength(int32_t(returns[0].size()));
    for (std::size_t i = 0; i < returns.size(); ++i)
        for (std::size_t t = 0; t < returns[i].size(); ++t)
            group.Item(int32_t(i)).FReturns.FData[t][0] = returns[i][t];
}

// Runs the price-to-return step on one asset and copies out its returns column, one row per price
// with row 0 included.
std::vector<double> ReturnsOf(std::initializer_list<double> prices)
{
    TAsset asset;
    asset.SetObservationsLength(int32_t(prices.size()));
    int32_t t = 0;
    for (double p : prices)
        asset.FPrices.FData[t++][0] = p;
    asset.CalculateReturnsFromPrices();
    std::vector<double> out;
    for (t = 0; t < asset.FReturns.FRowCount; ++t)
        out.push_back(asset.FReturns.FData[t][0]);
    return out;
}
}  // namespace

TEST(Asset, SimpleReturnsWithFailedDivisionsMissing)
{
    struct Case {
        std::initializer_list<double> prices;
        std::vector<double> returns;
    };
    // The expected values are the quotient minus one: 110 / 100 is 1.1, and 1.1 - 1 is
    // 0.10000000000000009, where (110 - 100) / 100 would be exactly 0.1. A division by zero (4 /
    // 0, 0 / 0), a missing price or an overflowing quotient gives a missing return rather than an
    // infinity, while 0 / 5 - 1 = -1 stays.
    const Case cases[] = {
        {{100, 110, 99}, {NaN, 0.10000000000000009, -0.09999999999999998}},
        {{5, 0, 4}, {NaN, -1, NaN}},
        {{1, NaN, 2}, {NaN, NaN, NaN}},
        {{0, 0, 3}, {NaN, NaN, NaN}},
        {{1e-300, 1e300}, {NaN, NaN}},  // the quotient overflows
        {{7}, {NaN}},
    };
    for (const Case& c : cases) {
        const std::vector<double> r = ReturnsOf(c.prices);
        ASSERT_EQ(r.size(), c.returns.size());
        for (std::size_t t = 0; t < r.size(); ++t) {
            if (std::isnan(c.returns[t]))
                EXPECT_TRUE(std::isnan(r[t])) << "row " << t;
            else
                EXPECT_EQ(r[t], c.returns[t]) << "row " << t;
        }
    }
}

TEST(AssetGroup, PairwiseCorrelationIsScaledAndCovarianceUsesDivisorM)
{
    TAssetGroup group;
    SetReturns(group, {{NaN, 0.01, 0.02, 0.03}, {NaN, 0.02, 0.04, 0.06}});
    // The means are 0.02 and 0.04. The diagonal divides by m - 1 (deviations of ±0.01 give 0.0002
    // / 2), the off-diagonal covariance by m (0.0004 / 3). The correlation divides that covariance
    // by the two sample standard deviations, 0.01 * 0.02, giving (0.0004 / 3) / 0.0002.
    group.CalculateMeansCorrelationsAndCovariances();
    EXPECT_DOUBLE_EQ(group.FMeanReturns.FData[0][0], 0.02);
    EXPECT_DOUBLE_EQ(group.FMeanReturns.FData[1][0], 0.04);
    EXPECT_DOUBLE_EQ(group.FCovariances.FData[0][0], 0.0001);
    EXPECT_DOUBLE_EQ(group.FCovariances.FData[1][1], 0.0004);
    EXPECT_DOUBLE_EQ(group.FCovariances.FData[0][1], 0.0004 / 3);
    EXPECT_EQ(group.FCovariances.FData[0][1], group.FCovariances.FData[1][0]);
    EXPECT_DOUBLE_EQ(group.FCorrelations.FData[0][1], 2.0 / 3.0);  // (m - 1) / m, not 1
    EXPECT_EQ(group.FCorrelations.FData[1][0], group.FCorrelations.FData[0][1]);
    EXPECT_EQ(group.FCorrelations.FData[0][0], 1.0);
}

TEST(AssetGroup, DiagonalIsTheSquaredRoundedStandardDeviation)
{
    TAssetGroup group;
    SetReturns(group, {{NaN, 0.013, -0.021, 0.007, 0.0305, -0.0044}});
    group.CalculateMeansCorrelationsAndCovariances();
    const double s = group.Item(0).FReturns.ColumnStdDevSample(0);
    // The comparison is exact, so the variance carries the rounding of the sample standard
    // deviation it is squared from.
    EXPECT_EQ(group.FCovariances.FData[0][0], s * s);
}

TEST(AssetGroup, OneObservationPairwiseSampleGivesMissingCells)
{
    TAssetGroup group;
    // Each asset has two returns (0.1 and 0.3; 0.2 and 0.1), giving means 0.2 and 0.15 and
    // variances 0.02 / 1 and 0.005 / 1. They share only row 1, so m = 1 and every off-diagonal
    // cell is missing.
    SetReturns(group, {{NaN, 0.1, 0.3, NaN}, {NaN, 0.2, NaN, 0.1}});
    group.CalculateMeansCorrelationsAndCovariances();
    EXPECT_DOUBLE_EQ(group.FMeanReturns.FData[0][0], 0.2);
    EXPECT_DOUBLE_EQ(group.FMeanReturns.FData[1][0], 0.15);
    EXPECT_DOUBLE_EQ(group.FCovariances.FData[0][0], 0.02);
    EXPECT_DOUBLE_EQ(group.FCovariances.FData[1][1], 0.005);
    for (double cell : {group.FCovariances.FData[0][1], group.FCovariances.FData[1][0], group.FCorrelations.FData[0][1],
                        group.FCorrelations.FData[1][0]})
        EXPECT_TRUE(std::isnan(cell));
}

TEST(AssetGroup, SingleObservationAndSingleAsset)
{
    TAssetGroup group;
    // With only row 0 there is no return at all, yet the correlation diagonal is still set to 1.0.
    SetReturns(group, {{NaN}, {NaN}});
    group.CalculateMeansCorrelationsAndCovariances();
    EXPECT_TRUE(std::isnan(group.FMeanReturns.FData[0][0]));
    EXPECT_TRUE(std::isnan(group.FCovariances.FData[1][1]));
    EXPECT_TRUE(std::isnan(group.FCovariances.FData[0][1]));
    EXPECT_EQ(group.FCorrelations.FData[0][0], 1.0);

    // Reusing the group with one asset shrinks the matrices to 1 x 1; returns 0.01 and 0.03 give
    // the variance (0.0001 + 0.0001) / 1.
    SetReturns(group, {{NaN, 0.01, 0.03}});
    group.CalculateMeansCorrelationsAndCovariances();
    EXPECT_EQ(group.FCovariances.FRowCount, 1);
    EXPECT_DOUBLE_EQ(group.FCovariances.FData[0][0], 0.0002);
    EXPECT_EQ(group.FCorrelations.FData[0][0], 1.0);
}

TEST(AssetGroup, ConstantPriceStopsWithInvalidOperationKeepingWhatWasWritten)
{
    // Assets 0 and 2 vary, asset 1 has a constant price: the pair (0, 1) fails.
    TAssetGroup group;
    SetReturns(group, {{NaN, 0.01, 0.02, -0.01}, {NaN, 0, 0, 0}, {NaN, 0.03, -0.02, 0.01}});
    // Asset 1's returns are all zero, so the pair (0, 1) has a zero covariance and a zero standard
    // deviation. The call throws EInvalidOp instead of storing a NaN, after the means and
    // diagonals of all three assets are written.
    try {
        group.CalculateMeansCorrelationsAndCovariances();
        FAIL() << "expected an invalid operation";
    } catch (const EInvalidOp& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    // These zeros cannot tell a written 0.0 from the one SetAssetCount left; the large-group test
    // below fills the cells with 7.0 to tell them apart.
    EXPECT_EQ(group.FMeanReturns.FData[1][0], 0.0);
    EXPECT_EQ(group.FCovariances.FData[1][1], 0.0);
    EXPECT_GT(group.FCovariances.FData[2][2], 0.0);  // all of the first step is written
    EXPECT_EQ(group.FCovariances.FData[0][1], 0.0);  // the failing pair's covariance is kept
    EXPECT_EQ(group.FCovariances.FData[1][0], 0.0);
    // Later pairs keep the values they had (0.0 after SetAssetCount).
    EXPECT_EQ(group.FCovariances.FData[0][2], 0.0);
    EXPECT_EQ(group.FCorrelations.FData[0][2], 0.0);
    EXPECT_EQ(group.FCorrelations.FData[0][1], 0.0);

    // With a varying first pair, that pair's values stay when a later pair fails.
    SetReturns(group, {{NaN, 0.01, 0.02, -0.01}, {NaN, 0.03, -0.02, 0.01}, {NaN, 0, 0, 0}});
    // SetReturns has just zeroed the matrices, so a non-zero (0, 1) correlation can only come from
    // this call. Pairs run (0, 1), then (0, 2), so the failing pair comes after a finished one.
    EXPECT_THROW(group.CalculateMeansCorrelationsAndCovariances(), EInvalidOp);
    EXPECT_NE(group.FCorrelations.FData[0][1], 0.0);
    EXPECT_EQ(group.FCorrelations.FData[0][2], 0.0);
}

TEST(AssetGroup, SetAssetCountClearsEverythingButTheFileNameAndOptimumScalars)
{
    TAssetGroup group;
    SetReturns(group, {{NaN, 0.01, 0.02}, {NaN, 0.03, 0.01}});
    group.CalculateMeansCorrelationsAndCovariances();
    group.FReadFromFile = "/data/prices.xlsx";
    group.SharpeOptimum = 1.5;
    group.StdDevOptimum = 0.02;
    group.SharpeOptimumWeights = {0.3, 0.7};

    group.SetAssetCount(3);
    EXPECT_EQ(group.FCount, 3);
    EXPECT_EQ(group.Items.size(), 3u);
    // Assets are rebuilt with no rows, so SetObservationsLength must follow before data is
    // written.
    EXPECT_EQ(group.Item(0).FPrices.FRowCount, 0);
    EXPECT_EQ(group.FDates.FRowCount, 0);
    EXPECT_EQ(group.FCovariances.FRowCount, 3);
    EXPECT_EQ(group.FCovariances.FData[0][1], 0.0);
    EXPECT_EQ(group.FMeanReturns.FData[2][0], 0.0);
    EXPECT_EQ(group.SharpeOptimumWeights, std::vector<double>(3, 0.0));
    EXPECT_EQ(group.StdDevOptimumWeights, std::vector<double>(3, 0.0));
    EXPECT_EQ(group.FReadFromFile, "/data/prices.xlsx");
    EXPECT_EQ(group.SharpeOptimum, 1.5);
    EXPECT_EQ(group.StdDevOptimum, 0.02);

    // A negative count is ignored and the three assets stay.
    group.SetAssetCount(-1);
    EXPECT_EQ(group.FCount, 3);

    group.SetObservationsLength(4);
    EXPECT_EQ(group.FDates.FRowCount, 4);
    EXPECT_EQ(group.Item(2).FReturns.FRowCount, 4);

    group.Clear();
    EXPECT_EQ(group.FCount, 0);
    EXPECT_TRUE(group.Items.empty());
    EXPECT_TRUE(group.SharpeOptimumWeights.empty());
    EXPECT_EQ(group.FReadFromFile, "/data/prices.xlsx");
}

TEST(AssetGroup, TakeLoadedDataFromMovesTheDataAndLeavesNoOptimumOfTheOldData)
{
    TAssetGroup loaded, fresh;
    SetReturns(loaded, {{NaN, 0.02, 0.01}, {NaN, 0.01, 0.03}});
    loaded.SharpeOptimum = 2.5;
    loaded.SharpeOptimumReturn = 0.001;
    loaded.SharpeOptimumStdDev = 0.01;
    loaded.StdDevOptimum = 0.008;
    loaded.SharpeOptimumWeights = {0.4, 0.6};
    loaded.StdDevOptimumWeights = {0.7, 0.3};
    SetReturns(fresh, {{NaN, 0.01, 0.02}, {NaN, 0.03, 0.01}});
    fresh.Item(1).FName = "B";
    fresh.FReadFromFile = "new.xlsx";
    // The move leaves no optimum of the old data: the scalars are zero and each weight vector
    // holds one zero per new asset. The source group is left with no assets.
    loaded.TakeLoadedDataFrom(fresh);
    EXPECT_EQ(loaded.FCount, 2);
    EXPECT_EQ(loaded.Item(1).FName, "B");
    EXPECT_EQ(loaded.FCovariances.FRowCount, 2);
    EXPECT_EQ(loaded.SharpeOptimumWeights.size(), 2u);
    EXPECT_EQ(loaded.FReadFromFile, "new.xlsx");
    EXPECT_EQ(loaded.SharpeOptimumWeights, std::vector<double>(2, 0.0));
    EXPECT_EQ(loaded.StdDevOptimumWeights, std::vector<double>(2, 0.0));
    EXPECT_EQ(loaded.SharpeOptimum, 0.0);
    EXPECT_EQ(loaded.SharpeOptimumReturn, 0.0);
    EXPECT_EQ(loaded.SharpeOptimumStdDev, 0.0);
    EXPECT_EQ(loaded.StdDevOptimum, 0.0);
    EXPECT_EQ(fresh.FCount, 0);
}

TEST(AssetGroup, EveryPairMatchesThePlainPairwiseFormulaBitForBit)
{
    // Complete series and series with gaps, so that tiles of complete partners, pairs with gaps
    // and series with too few returns all occur. The larger groups cross the edges of the bands
    // and tiles the sums are taken in, and take them on several threads.
    struct TCase {
        int32_t Assets, Observations;
        int32_t GapEvery;  // every GapEvery-th asset has gaps (0: none)
    };
    // For {20, 40, 12}, assets 5 and 17 have gaps and assets 6 and 18 have only a last price; the
    // other cases have complete series.
    for (const TCase c : {TCase{20, 40, 12}, TCase{75, 9, 0}, TCase{301, 101, 0}, TCase{203, 120, 29}}) {
        const int32_t n = c.Assets, T = c.Observations;
        TAssetGroup group;
        group.SetAssetCount(n);
        group.SetObservationsLength(T);
        uint32_t seed = 7;
        auto next = [&] {
            seed = seed * 134775813u + 1u;
            // Steps a 32-bit linear congruential generator, wrapping through unsigned overflow,
            // and scales it into [0, 1), so prices lie in [50, 60) and no division fails.
            return double(seed) / 4294967296.0;
        };
        for (int32_t i = 0; i < n; ++i)
            for (int32_t t = 0; t < T; ++t) {
                const bool gappy = c.GapEvery > 0 && i % c.GapEvery == 5;
                const bool late = c.GapEvery > 0 && i % c.GapEvery == 6;  // one price only
                // A gap at row t removes the returns at t and t + 1. A late asset's single price
                // gives it no return at all, so each of its pairs has m = 0.
                const bool gap = (gappy && t % 7 == 3) || (late && t < T - 1);
                group.Item(i).FPrices.FData[t][0] = gap ? NaN : 50 + 10 * next();
            }
        group.CalculateReturnsFromPrices();
        group.CalculateMeansCorrelationsAndCovariances();

        for (int32_t j = 0; j < n; ++j)
            for (int32_t k = j + 1; k < n; ++k) {
                const double* rj = group.Item(j).FReturns.FData[0];
                const double* rk = group.Item(k).FReturns.FData[0];
                int32_t m = 0;
                double sj = 0, sk = 0;
                for (int32_t t = 0; t < T; ++t)
                    if (!std::isnan(rj[t]) && !std::isnan(rk[t])) {
                        ++m;
                        sj += rj[t];
                        sk += rk[t];
                    }
                if (m < 2) {
                    ASSERT_TRUE(
                        std::isnan(group.FCovariances.FData[j][k]) && std::isnan(group.FCovariances.FData[k][j]) &&
                        std::isnan(group.FCorrelations.FData[j][k]) && std::isnan(group.FCorrelations.FData[k][j]))
                        << n << ": " << j << "," << k;
                    continue;
                }
                // The means are taken over the common rows only, not over each asset's own
                // returns, and the deviations are summed in a second pass in row order.
                const double aj = sj / m, ak = sk / m;
                double sjj = 0, skk = 0, sjk = 0;
                for (int32_t t = 0; t < T; ++t)
                    if (!std::isnan(rj[t]) && !std::isnan(rk[t])) {
                        const double dj = rj[t] - aj, dk = rk[t] - ak;
                        sjj += dj * dj;
                        skk += dk * dk;
                        sjk += dj * dk;
                    }
                // Divisor m for the covariance, m - 1 for the standard deviations. ASSERT_EQ
                // demands identical rounding, so for every size the kernel's sums must come out
                // equal to this row-order loop.
                const double cov = sjk / m;
                const double r = cov / (std::sqrt(sjj / (m - 1)) * std::sqrt(skk / (m - 1)));
                ASSERT_EQ(group.FCovariances.FData[j][k], cov) << n << ": " << j << "," << k;
                ASSERT_EQ(group.FCovariances.FData[k][j], cov) << n << ": " << j << "," << k;
                ASSERT_EQ(group.FCorrelations.FData[j][k], r) << n << ": " << j << "," << k;
                ASSERT_EQ(group.FCorrelations.FData[k][j], r) << n << ": " << j << "," << k;
            }
    }
}

TEST(AssetGroup, AFaultInALargeGroupLeavesEarlierPairsInBothCellsAndLaterPairsAsTheyWere)
{
    // 301 complete series over 100 returns; asset 70 has a constant price, so the pair (0, 70)
    // is the first to fail. The cells hold 7.0 beforehand, so that what was written shows.
    const int32_t n = 301, T = 101, constant = 70;
    TAssetGroup group;
    group.SetAssetCount(n);
    group.SetObservationsLength(T);
    uint32_t seed = 11;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t t = 0; t < T; ++t) {
            seed = seed * 134775813u + 1u;
            group.Item(i).FPrices.FData[t][0] = i == constant ? 20.0 : 50 + 10 * (double(seed) / 4294967296.0);
        }
    group.CalculateReturnsFromPrices();
    // The fill comes after CalculateReturnsFromPrices and the calculation does not reset it first,
    // so a cell still at 7.0 afterwards was never written.
    group.FCovariances.FillWithValue(7.0);
    group.FCorrelations.FillWithValue(7.0);
    EXPECT_THROW(group.CalculateMeansCorrelationsAndCovariances(), EInvalidOp);

    // Every pair before the fault, (0, 1) to (0, 69), has its correlation written and mirrored
    // into the other triangle.
    for (int32_t k = 1; k < constant; ++k) {
        EXPECT_NE(group.FCorrelations.FData[0][k], 7.0) << k;
        EXPECT_EQ(group.FCorrelations.FData[k][0], group.FCorrelations.FData[0][k]) << k;
        EXPECT_EQ(group.FCovariances.FData[k][0], group.FCovariances.FData[0][k]) << k;
    }
    // The failing pair's covariance, 0, is stored in both cells before its correlation fails, and
    // the correlation stays 7.0.
    EXPECT_EQ(group.FCovariances.FData[0][constant], 0.0);  // the failing pair's covariance
    EXPECT_EQ(group.FCovariances.FData[constant][0], 0.0);
    EXPECT_EQ(group.FCorrelations.FData[0][constant], 7.0);
    EXPECT_EQ(group.FCorrelations.FData[constant][0], 7.0);
    // These later pairs, in row 0 and in later rows, keep 7.0 in both cells.
    for (const auto& [j, k] : {std::pair{0, constant + 1}, std::pair{0, n - 1}, std::pair{1, 2}, std::pair{40, 41},
                               std::pair{n - 2, n - 1}}) {
        EXPECT_EQ(group.FCovariances.FData[j][k], 7.0) << j << "," << k;
        EXPECT_EQ(group.FCovariances.FData[k][j], 7.0) << j << "," << k;
        EXPECT_EQ(group.FCorrelations.FData[j][k], 7.0) << j << "," << k;
        EXPECT_EQ(group.FCorrelations.FData[k][j], 7.0) << j << "," << k;
    }
    EXPECT_EQ(group.FCorrelations.FData[5][5], 1.0);  // the diagonal is all written first
}
