// The pairwise statistics with every kernel version the processor can run, against one pair's
// plain loop, bit for bit: complete series, series with gaps (missing prices), a series that
// starts late and one with a single price, on a group large enough to cross the bands, panels
// and stretches of observations the sums are taken in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "model/FloatErrors.h"
#include "model/PairwiseStatistics.h"
#include "model/RealMatrix.h"

using namespace pelmora;

namespace {

// Returns of `assets` series of `observations` prices; asset i % 10 == 3 misses a tenth of its
// prices, i % 10 == 7 starts after half the observations, asset 11 has one price only.
void FillWithGaps(TAssetGroup& group, int32_t assets, int32_t observations)
{
    group.SetAssetCount(assets);
    group.SetObservationsLength(observations);
    uint32_t seed = 2024;
    const auto next = [&] {
        seed = seed * 134775813u + 1u;
        return double(seed) / 4294967296.0;
    };
    for (int32_t i = 0; i < assets; ++i) {
        double price = 40 + 20 * next();
        for (int32_t t = 0; t < observations; ++t) {
            price *= 1 + (next() - 0.5) * 0.05;
            const bool gap = (i % 10 == 3 && next() < 0.1) || (i % 10 == 7 && t < observations / 2) ||
                             (i == 11 && t != observations / 3);
            group.Item(i).FPrices.FData[t][0] = gap ? MissingValue() : price;
        }
    }
    group.CalculateReturnsFromPrices();
}

// One pair's sums, observation after observation, as the statistics define them.
struct TPlainPair {
    double Covariance = 0.0, Correlation = 0.0;
};

TPlainPair PlainPair(const double* rj, const double* rk, int32_t length)
{
    int32_t m = 0;
    double sumJ = 0, sumK = 0;
    for (int32_t t = 0; t < length; ++t)
        if (!std::isnan(rj[t]) && !std::isnan(rk[t])) {
            ++m;
            sumJ += rj[t];
            sumK += rk[t];
        }
    if (m < 2)
        return {MissingValue(), MissingValue()};
    const double meanJ = sumJ / m, meanK = sumK / m;
    double sjj = 0, skk = 0, sjk = 0;
    for (int32_t t = 0; t < length; ++t)
        if (!std::isnan(rj[t]) && !std::isnan(rk[t])) {
            sjj += (rj[t] - meanJ) * (rj[t] - meanJ);
            skk += (rk[t] - meanK) * (rk[t] - meanK);
            sjk += (rj[t] - meanJ) * (rk[t] - meanK);
        }
    const double c = sjk / m;
    return {c, c / (std::sqrt(sjj / (m - 1)) * std::sqrt(skk / (m - 1)))};
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PairwiseKernel : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(PairwiseKernel, EveryPairIsThePlainLoopsBitForBit)
{
    if (!PairwiseKernelSupported(GetParam()))
        GTEST_SKIP() << "this processor cannot run the " << GetParam() << " version";
    struct TCase {
        int32_t Assets, Observations;
    };
    for (const TCase c : {TCase{300, 2000}, TCase{37, 700}}) {
        TAssetGroup group;
        FillWithGaps(group, c.Assets, c.Observations);
        std::vector<const TRealMatrix*> returns;
        for (int32_t i = 0; i < c.Assets; ++i)
            returns.push_back(&group.Item(i).FReturns);
        TRealMatrix covariances, correlations;
        covariances.SetSize(c.Assets, c.Assets);
        correlations.SetSize(c.Assets, c.Assets);
        CalculatePairwiseStatistics(returns, covariances, correlations, nullptr, GetParam());
        for (int32_t j = 0; j < c.Assets; ++j)
            for (int32_t k = j + 1; k < c.Assets; ++k) {
                const TPlainPair plain =
                    PlainPair(returns[std::size_t(j)]->FData[0], returns[std::size_t(k)]->FData[0], c.Observations);
                for (const auto& [row, column] : {std::pair{j, k}, std::pair{k, j}}) {
                    ASSERT_TRUE(SameBits(covariances.FData[row][column], plain.Covariance))
                        << c.Assets << ": " << row << "," << column;
                    ASSERT_TRUE(SameBits(correlations.FData[row][column], plain.Correlation))
                        << c.Assets << ": " << row << "," << column;
                }
            }
    }
}

// The means and variances taken with the pairs are the columns' own, and the pairs those of the
// pairwise statistics alone; a series whose squares overflow stops the work at that asset.
TEST_P(PairwiseKernel, EachAssetsStatisticsAreTheColumnsBitForBit)
{
    if (!PairwiseKernelSupported(GetParam()))
        GTEST_SKIP() << "this processor cannot run the " << GetParam() << " version";
    const int32_t n = 61, observations = 400;
    TAssetGroup group;
    FillWithGaps(group, n, observations);
    std::vector<const TRealMatrix*> returns;
    for (int32_t i = 0; i < n; ++i)
        returns.push_back(&group.Item(i).FReturns);
    TRealMatrix means, covariances, correlations, pairCovariances, pairCorrelations;
    for (TRealMatrix* m : {&covariances, &correlations, &pairCovariances, &pairCorrelations})
        m->SetSize(n, n);
    means.SetSize(n, 1);
    CalculateAssetAndPairwiseStatistics(returns, means, covariances, correlations, nullptr, GetParam());
    CalculatePairwiseStatistics(returns, pairCovariances, pairCorrelations, nullptr, GetParam());
    for (int32_t i = 0; i < n; ++i) {
        const double sd = returns[std::size_t(i)]->ColumnStdDevSample(0);
        ASSERT_TRUE(SameBits(means.FData[i][0], returns[std::size_t(i)]->ColumnMean(0))) << i;
        ASSERT_TRUE(SameBits(covariances.FData[i][i], sd * sd)) << i;
        ASSERT_EQ(correlations.FData[i][i], 1.0) << i;
        for (int32_t k = 0; k < n; ++k)
            if (k != i) {
                ASSERT_TRUE(SameBits(covariances.FData[i][k], pairCovariances.FData[i][k])) << i << "," << k;
                ASSERT_TRUE(SameBits(correlations.FData[i][k], pairCorrelations.FData[i][k])) << i << "," << k;
            }
    }

    // Returns of 1e200 are finite, their squares are not: the assets before it keep their
    // statistics, it keeps its mean, and no pair is written.
    TRealMatrix huge;
    huge.SetSize(observations, 1);
    huge.FData[0][0] = MissingValue();
    for (int32_t t = 1; t < observations; ++t)
        huge.FData[t][0] = t % 2 ? 1e200 : -1e200;
    returns[4] = &huge;
    for (TRealMatrix* m : {&means, &covariances, &correlations})
        m->FillWithValue(7.0);
    EXPECT_THROW(CalculateAssetAndPairwiseStatistics(returns, means, covariances, correlations, nullptr, GetParam()),
                 EOverflow);
    const double sd3 = returns[3]->ColumnStdDevSample(0);
    EXPECT_TRUE(SameBits(covariances.FData[3][3], sd3 * sd3));
    EXPECT_TRUE(SameBits(means.FData[4][0], huge.ColumnMean(0)));
    EXPECT_EQ(covariances.FData[4][4], 7.0);
    EXPECT_EQ(means.FData[5][0], 7.0);
    EXPECT_EQ(covariances.FData[0][1], 7.0);
}

INSTANTIATE_TEST_SUITE_P(Versions, PairwiseKernel, ::testing::ValuesIn(PairwiseKernelNames()),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(PairwiseKernel, NamesAndTheDefault)
{
    const std::vector<const char*> names = PairwiseKernelNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0], "sse2");
    EXPECT_TRUE(PairwiseKernelSupported("sse2"));  // every x86-64 processor, plain vectors elsewhere
    EXPECT_FALSE(PairwiseKernelSupported("mmx"));
    EXPECT_FALSE(PairwiseKernelSupported(nullptr));
}
