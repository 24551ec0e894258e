// The pairwise kernels one call at a time against one pair's plain loop, bit for bit: the cross
// sums for every number of rows a version takes in one pass, from sums already under way, and
// the sums of pairs with gaps. Besides the versions this processor can run, the body of the
// AVX-512 version (eight lanes, twelve rows) built for any processor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "model/PairwiseKernel.h"
#include "model/PairwiseStatistics.h"
#include "model/RealMatrix.h"

namespace pelmora {
// These are declared here so the tests can call them directly. Their signatures match
// TCrossSumsFunction and TGapSumsFunction, which the Versions table requires.
void PairwiseCrossSumsWideForTests(const double* rowValues, int32_t rows, const double* panel,
                                   std::ptrdiff_t panelStride, int32_t panels, int32_t count, double* const* sums);
void PairwiseGapSumsWideForTests(const double* rowValues, const double* panel, int32_t count, TGapSums& sums);
}  // namespace pelmora

using namespace pelmora;

namespace {

// A kernel version: its name, used for labels and the support check, the most rows its cross sums
// take in one pass, and its two functions.
struct TVersion {
    const char* Name;
    int32_t Rows;
    TCrossSumsFunction CrossSums;
    TGapSumsFunction GapSums;
};

// "wide" takes the AVX-512 row count, and the skip checks below exempt it, so it runs on every
// processor.
const std::vector<TVersion> Versions = {
    {"sse2", PairwiseRowsSse2, PairwiseCrossSumsSse2, PairwiseGapSumsSse2},
    {"avx2", PairwiseRowsAvx2, PairwiseCrossSumsAvx2, PairwiseGapSumsAvx2},
    {"avx512", PairwiseRowsAvx512, PairwiseCrossSumsAvx512, PairwiseGapSumsAvx512},
    {"wide", PairwiseRowsAvx512, PairwiseCrossSumsWideForTests, PairwiseGapSumsWideForTests},
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const TVersion& version, std::ostream* out) { *out << version.Name; }

// Compares representations, so the kernels must match the plain loop exactly, with no tolerance;
// 0.0 and -0.0 count as different.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values of mixed sign and size; with `gaps`, about one in six missing.
std::vector<double> Values(std::size_t count, uint32_t seed, bool gaps)
{
    std::vector<double> values(count);
    for (double& v : values) {
        // A linear congruential step that wraps modulo 2^32 through unsigned overflow. Fixed seeds
        // give the same data on every run.
        seed = seed * 1664525u + 1013904223u;
        // Maps the seed into [-0.4, 0.6) and scales it by 2^(seed % 7 - 3), from 1/8 to 8, mixing
        // signs and magnitudes.
        v = (double(seed) / 4294967296.0 - 0.4) * std::ldexp(1.0, int(seed % 7) - 3);
        if (gaps && seed % 6 == 1)
            v = MissingValue();
    }
    return values;
}

class PairwiseKernelCall : public ::testing::TestWithParam<TVersion> {};

}  // namespace

TEST_P(PairwiseKernelCall, CrossSumsAreEachPairsLoopForEveryNumberOfRows)
{
    const TVersion& v = GetParam();
    if (std::strcmp(v.Name, "wide") != 0 && !PairwiseKernelSupported(v.Name))
        GTEST_SKIP() << "this processor cannot run the " << v.Name << " version";
    const int32_t count = 37, panels = 3;
    // The extra 5 keeps panels from lying back to back, so a kernel must step by panelStride.
    // Partner p's observation t in panel i sits at i*panelStride + t*PairwiseTile + p.
    const std::ptrdiff_t panelStride = std::ptrdiff_t(count) * PairwiseTile + 5;  // panels apart
    const std::vector<double> panel = Values(std::size_t(panels * panelStride), 11, false);
    // Every row count from 1 to the version's maximum is tried, so each partial pass is exercised.
    for (int32_t rows = 1; rows <= v.Rows; ++rows) {
        // Row values are interleaved: observation t of row r is at t*rows + r.
        const std::vector<double> rowValues = Values(std::size_t(rows * count), 100u + uint32_t(rows), false);
        std::vector<std::vector<double>> sums(static_cast<std::size_t>(rows));
        std::vector<double*> pointers;
        for (int32_t r = 0; r < rows; ++r) {
            // The sums start nonzero, so a kernel has to add onto sums under way rather than
            // overwrite them.
            sums[std::size_t(r)] = Values(std::size_t(panels * PairwiseTile), 200u + uint32_t(r), false);
            pointers.push_back(sums[std::size_t(r)].data());
        }
        const std::vector<std::vector<double>> before = sums;
        v.CrossSums(rowValues.data(), rows, panel.data(), panelStride, panels, count, pointers.data());
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t i = 0; i < panels; ++i)
                for (int32_t p = 0; p < PairwiseTile; ++p) {
                    const std::size_t cell = std::size_t(i * PairwiseTile + p);
                    double sum = before[std::size_t(r)][cell];
                    // The reference adds observations in order onto the starting sum. Bit equality
                    // requires each kernel to round exactly as this ordered loop does.
                    for (int32_t t = 0; t < count; ++t)
                        sum += rowValues[std::size_t(t * rows + r)] *
                               panel[std::size_t(i * panelStride + t * PairwiseTile + p)];
                    ASSERT_TRUE(SameBits(sums[std::size_t(r)][cell], sum))
                        << rows << " rows: row " << r << ", panel " << i << ", partner " << p;
                }
    }
}

TEST_P(PairwiseKernelCall, GapSumsAreEachPairsLoop)
{
    const TVersion& v = GetParam();
    if (std::strcmp(v.Name, "wide") != 0 && !PairwiseKernelSupported(v.Name))
        GTEST_SKIP() << "this processor cannot run the " << v.Name << " version";
    const int32_t count = 53;
    const std::vector<double> row = Values(std::size_t(count), 5, true);
    std::vector<double> panel = Values(std::size_t(count * PairwiseTile), 6, true);
    // Partner 3 gets at most one paired observation, at t = 20, or none if the row is missing
    // there.
    for (int32_t t = 0; t < count; ++t)  // a partner with a single observation
        panel[std::size_t(t * PairwiseTile + 3)] = t == 20 ? 1.5 : MissingValue();
    TGapSums sums;
    v.GapSums(row.data(), panel.data(), count, sums);
    for (int32_t p = 0; p < PairwiseTile; ++p) {
        // Counts and sums only the observations where both sides are present, then takes
        // deviations from that pair's own means in a second pass.
        int32_t m = 0;
        double sumJ = 0, sumK = 0;
        for (int32_t t = 0; t < count; ++t) {
            const double x = row[std::size_t(t)], y = panel[std::size_t(t * PairwiseTile + p)];
            if (!std::isnan(x) && !std::isnan(y)) {
                ++m;
                sumJ += x;
                sumK += y;
            }
        }
        ASSERT_EQ(sums.Present[p], double(m)) << p;
        ASSERT_TRUE(SameBits(sums.SumJ[p], sumJ)) << p;
        ASSERT_TRUE(SameBits(sums.SumK[p], sumK)) << p;
        if (m < 2)
            continue;  // the deviations are undefined
        const double meanJ = sumJ / m, meanK = sumK / m;
        double sjj = 0, skk = 0, sjk = 0;
        for (int32_t t = 0; t < count; ++t) {
            const double x = row[std::size_t(t)], y = panel[std::size_t(t * PairwiseTile + p)];
            if (!std::isnan(x) && !std::isnan(y)) {
                sjj += (x - meanJ) * (x - meanJ);
                skk += (y - meanK) * (y - meanK);
                sjk += (x - meanJ) * (y - meanK);
            }
        }
        ASSERT_TRUE(SameBits(sums.Sjj[p], sjj)) << p;
        ASSERT_TRUE(SameBits(sums.Skk[p], skk)) << p;
        ASSERT_TRUE(SameBits(sums.Sjk[p], sjk)) << p;
    }
}

// One instance per Versions entry, named after the version, so failures read as
// PairwiseKernelCall/avx2 and so on.
INSTANTIATE_TEST_SUITE_P(Versions, PairwiseKernelCall, ::testing::ValuesIn(Versions),
                         [](const ::testing::TestParamInfo<TVersion>& info) { return std::string(info.param.Name); });
