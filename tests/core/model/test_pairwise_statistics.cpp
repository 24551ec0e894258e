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
