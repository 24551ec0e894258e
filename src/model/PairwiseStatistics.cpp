#include "model/PairwiseStatistics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "model/FloatErrors.h"
#include "model/PairwiseKernel.h"
#include "model/ProcessorFeatures.h"
#include "model/WorkArea.h"

namespace pelmora {

namespace {

// Rows j of pairs whose sums are taken before they are written; the partners of a band are
// shared out between the threads in blocks. Every band streams all its partners' values through
// the cache once, so the wider the band the less the memory is read; but its sums take
// band x assets cells, so wide groups have narrower bands.
constexpr int32_t kMaxBand = 96;
constexpr int64_t kBandCells = int64_t(32) * 16384;
constexpr int32_t kBlock = 64;

// The band's rows for `assets` series, a whole number of the kernel's groups of `rows` rows:
// at most BandRows(assets, 1).
int32_t BandRows(int64_t assets, int32_t rows)
{
    const int64_t most = std::clamp<int64_t>(kBandCells / std::max<int64_t>(assets, 1), PairwiseMaxRows, kMaxBand);
    return int32_t(std::max<int64_t>(rows, most / rows * rows));
}
// Partners whose sums one call of a kernel takes.
constexpr int32_t kTile = PairwiseTile;
// Observations of a band's rows and a block's panels taken at a time: a group of rows' deviations
// of a stretch (at most PairwiseMaxRows x kChunk doubles) stay in the processor's nearest cache
// while every panel of the block passes by, and the block's panels of the stretch stay in the
// next one while every group of the band passes them. Each sum goes on from where the last
// stretch left it, in observation order.
constexpr int32_t kChunk = 256;

// The versions of the kernels, narrowest first; PELMORA_STATISTICS_KERNEL names one by its Name.
struct TPairwiseKernelEntry {
    const char* Name;
    TProcessorFeature Feature;
    int32_t Rows;  // rows a call of CrossSums takes at most
    TCrossSumsFunction CrossSums;
    TGapSumsFunction GapSums;
};
constexpr TPairwiseKernelEntry Kernels[] = {
    {"sse2", TProcessorFeature::Sse2, PairwiseRowsSse2, PairwiseCrossSumsSse2, PairwiseGapSumsSse2},
    {"avx2", TProcessorFeature::Avx2, PairwiseRowsAvx2, PairwiseCrossSumsAvx2, PairwiseGapSumsAvx2},
    {"avx512", TProcessorFeature::Avx512F, PairwiseRowsAvx512, PairwiseCrossSumsAvx512, PairwiseGapSumsAvx512},
};

const TPairwiseKernelEntry& PairwiseKernel(const char* name)
{
    static const TPairwiseKernelEntry& chosen = ChooseKernel(Kernels, "PELMORA_STATISTICS_KERNEL");
    const TPairwiseKernelEntry* named = KernelNamed(Kernels, name);
    return named && ProcessorHas(named->Feature) ? *named : chosen;
}
// Below this many terms one thread takes all the sums.
constexpr int64_t kThreadedTerms = int64_t(1) << 22;

// Most series have a return at every observation but the first. For a pair of such series the
// pairwise sample is the same for every partner, so each series' pairwise mean, its deviations
// and its sum of squared deviations are computed once; only the cross sums are left per pair.
struct TSeries {
    const double* Returns = nullptr;
    int32_t Length = 0;
    int32_t Present = 0;  // returns that are not NaN
    bool Dense = false;   // every return but the first present, and as long as the first series
    bool SumFinite = true;
    double Mean = 0.0;
    double SumSquares = 0.0;
    double StdDev = 0.0;   // sqrt(SumSquares / (Length - 2)), as every dense pair takes it
    bool Squared = false;  // SumSquares and StdDev are taken
    // A series shorter than the longest: its returns and then NaN up to the longest length, for
    // the sums of pairs with gaps.
    std::vector<double> Padded;
    const double* Values() const { return Padded.empty() ? Returns : Padded.data(); }
};

// The sums of a pair with gaps, taken as the plain formula takes them. A sum that overflows is
// reported when the pair is written, in the order the plain formula meets it.
struct TGeneralSums {
    int32_t M = 0;
    double SumJ = 0.0, SumK = 0.0;
    double Sjj = 0.0, Skk = 0.0, Sjk = 0.0;
};

enum class TPairKind : uint8_t { Dense, Missing, General };

class TPairwise {
public:
    TPairwise(const std::vector<const TRealMatrix*>& returns, TRealMatrix& covariances, TRealMatrix& correlations,
              TProgress* progress, const TPairwiseKernelEntry& kernel)
        : FN(int32_t(returns.size())), FCov(covariances), FCorr(correlations), FProgress(progress), FKernel(kernel),
          FBand(BandRows(FN, kernel.Rows))
    {
        Prepare(returns);
    }

    void WriteAssets(const std::vector<const TRealMatrix*>& returns, TRealMatrix& means);
    void Run();

private:
    void Prepare(const std::vector<const TRealMatrix*>& returns);
    void Summarise(int32_t i, const TRealMatrix& r);
    void WritePanel(int32_t k0, const double* zeros);
    TPairKind Kind(int32_t j, int32_t k) const
    {
        const TSeries& a = FSeries[std::size_t(j)];
        const TSeries& b = FSeries[std::size_t(k)];
        if (a.Dense && b.Dense)
            return TPairKind::Dense;
        if (std::min(a.Present, b.Present) < 2)
            return TPairKind::Missing;  // the pairwise sample cannot hold two observations
        return TPairKind::General;
    }
    // The panel whose first series is k (a multiple of kTile).
    double* Panel(int32_t k) { return FPartners.get() + std::size_t(k) * std::size_t(FDenseLength - 1); }
    // The panel of returns, gaps included, whose first series is k (a multiple of kTile).
    const double* GapPanel(int32_t k) const { return FGapPanel.data() + std::size_t(k) * std::size_t(FGapLength); }
    void TakeSums(int32_t j0, int32_t j1);
    void PackRows(int32_t j0, int32_t j1);
    void TakeBlockSums(int32_t j0, int32_t j1, int32_t k0, int32_t k1);
    void TakeDenseSums(int32_t j0, int32_t j1, int32_t k0, int32_t k1);
    void TakeGapSums(int32_t j0, int32_t j1, int32_t k0, int32_t k1);
    void WriteBand(int32_t j0, int32_t j1);
    void WritePair(int32_t j, int32_t k, int32_t m, double sjj, double skk, double sjk);
    void WriteCross(int32_t j, int32_t k, int32_t m, double sjk, double sj, double sk);
    void Mirror(int32_t j0, int32_t j1, int32_t lastRow, int32_t lastColumn);

    int32_t FN;
    TRealMatrix& FCov;
    TRealMatrix& FCorr;
    TProgress* FProgress;
    const TPairwiseKernelEntry& FKernel;
    int32_t FBand;
    std::vector<TSeries> FSeries;
    bool FAnyGeneral = false;
    int32_t FDenseLength = 0;
    std::size_t FStride = 0;  // the asset count rounded up to a multiple of kTile
    // The dense series' deviations in panels of kTile series: panel p holds series p * kTile ...
    // side by side, observation after observation, so that a kernel reads one stream.
    TWorkArea FPartners;                     // FStride x (FDenseLength - 1), written once, read by every band
    std::vector<double> FBandSums;           // FBand x FStride cross sums of dense pairs
    std::vector<TGeneralSums> FBandGeneral;  // FBand x FN sums of pairs with gaps
    // The band's dense rows and their deviations, packed for the kernel: group g of the
    // kernel's Rows rows (the last one may have fewer) from g * Rows * (FDenseLength - 1) on,
    // the values of its rows side by side, observation after observation.
    int32_t FBandRows[kMaxBand];  // the first FBandRowCount
    int32_t FBandRowCount = 0;
    std::vector<double> FPacked;
    // When some pair has gaps: every series' returns in panels as above, NaN for a gap and after
    // a series' end, over the longest series' length.
    int32_t FGapLength = 0;
    std::vector<double> FGapPanel;  // FStride x FGapLength
    int32_t FThreads = 1;
    bool FCovWritten = false;  // the pair being written has its covariance in place
};

// The series' count of returns and their sum, which tell whether it is dense and give a dense
// series its mean.
void TPairwise::Summarise(int32_t i, const TRealMatrix& r)
{
    TSeries& s = FSeries[std::size_t(i)];
    s.Returns = r.FData[0];
    s.Length = r.FRowCount;
    // The sum of the present returns in order is the dense series' sum: its only gap is the
    // first return.
    double sum = 0.0;
    for (int32_t t = 0; t < s.Length; ++t) {
        const double x = s.Returns[t];
        if (std::isnan(x))
            continue;
        ++s.Present;
        sum += x;
    }
    s.Dense = s.Length == FDenseLength && s.Length >= 3 && std::isnan(s.Returns[0]) && s.Present == s.Length - 1;
    if (!s.Dense)
        return;
    s.SumFinite = std::isfinite(sum);
    s.Mean = sum / (s.Length - 1);
}

// The deviations of the dense series k0 ... k0 + kTile - 1 into their panel, observation after
// observation so that each observation's values are written side by side, and each series'
// squares in its own order. Every value is written (zeros for a series that is not dense or
// past the last one), so the memory is not cleared first.
void TPairwise::WritePanel(int32_t k0, const double* zeros)
{
    const std::size_t m = std::size_t(FDenseLength - 1);
    const double* values[kTile];
    double means[kTile], squares[kTile];
    for (int32_t p = 0; p < kTile; ++p) {
        const int32_t k = k0 + p;
        const bool dense = k < FN && FSeries[std::size_t(k)].Dense;
        values[p] = dense ? FSeries[std::size_t(k)].Returns + 1 : zeros;
        means[p] = dense ? FSeries[std::size_t(k)].Mean : 0.0;
        squares[p] = 0.0;
    }
    double* panel = Panel(k0);
    for (std::size_t t = 0; t < m; ++t, panel += kTile)
        for (int32_t p = 0; p < kTile; ++p) {
            const double d = values[p][t] - means[p];
            panel[p] = d;
            squares[p] += d * d;
        }
    for (int32_t p = 0; p < kTile && k0 + p < FN; ++p) {
        TSeries& s = FSeries[std::size_t(k0 + p)];
        if (!s.Dense)
            continue;
        s.SumSquares = squares[p];
        s.StdDev = std::sqrt(squares[p] / (s.Length - 2));
        s.Squared = true;
    }
}

void TPairwise::Prepare(const std::vector<const TRealMatrix*>& returns)
{
    FSeries.resize(std::size_t(FN));
    FDenseLength = FN > 0 ? returns[0]->FRowCount : 0;
    FStride = (std::size_t(FN) + kTile - 1) / kTile * kTile;
    // The panels are written a few series at a time right after those series are summed, while
    // their returns are still in the cache; they are given back when fewer than two series
    // turn out dense.
    const std::size_t m = FDenseLength >= 3 ? std::size_t(FDenseLength - 1) : 0;
    std::vector<double> zeros;
    if (FN >= 2 && m > 0) {
        FPartners = AllocateWorkArea(m * FStride);
        zeros.assign(m, 0.0);
    }
    for (int32_t k0 = 0; k0 < FN; k0 += kTile) {
        for (int32_t k = k0; k < std::min(k0 + kTile, FN); ++k)
            Summarise(k, *returns[std::size_t(k)]);
        if (FPartners)
            WritePanel(k0, zeros.data());
    }

    // Which kinds of pairs there are decides what is worth preparing.
    int32_t dense = 0, general = 0;
    for (const TSeries& s : FSeries) {
        dense += s.Dense ? 1 : 0;
        general += !s.Dense && s.Present >= 2 ? 1 : 0;
    }
    FAnyGeneral = general > 0;
    int64_t terms = 0;
    if (dense >= 2) {
        FBandSums.resize(std::size_t(FBand) * FStride);
        FPacked.resize(std::size_t(FBand) * m);
        terms += int64_t(dense) * dense / 2 * int64_t(m);
    } else {
        FPartners.reset();
    }
    if (FAnyGeneral) {
        FBandGeneral.resize(std::size_t(FBand) * std::size_t(FN));
        for (const TSeries& s : FSeries)
            FGapLength = std::max(FGapLength, s.Length);
        FGapPanel.assign(std::size_t(FGapLength) * FStride, MissingValue());
        for (int32_t k = 0; k < FN; ++k) {
            TSeries& s = FSeries[std::size_t(k)];
            double* panel = FGapPanel.data() + std::size_t(k - k % kTile) * std::size_t(FGapLength) + k % kTile;
            for (int32_t t = 0; t < s.Length; ++t)
                panel[std::size_t(t) * kTile] = s.Returns[t];
            if (s.Length < FGapLength && s.Present >= 2) {
                s.Padded.assign(std::size_t(FGapLength), MissingValue());
                std::copy(s.Returns, s.Returns + s.Length, s.Padded.begin());
            }
        }
        terms += int64_t(general) * FN * FDenseLength;
    }
    if (terms >= kThreadedTerms)
        FThreads = int32_t(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 16));
}

// Each asset's mean and variance. A dense series with a finite sum has its mean and its squared
// deviations taken as the column's mean and sample standard deviation take them: the sum of the
// present returns in order, over their count, and the squares around that mean in order.
void TPairwise::WriteAssets(const std::vector<const TRealMatrix*>& returns, TRealMatrix& means)
{
    for (int32_t i = 0; i < FN; ++i) {
        const TSeries& s = FSeries[std::size_t(i)];
        const TRealMatrix& r = *returns[std::size_t(i)];
        const bool taken = s.Squared && s.SumFinite;
        means.FData[i][0] = taken ? s.Mean : r.ColumnMean(0);
        FCorr.FData[i][i] = 1.0;
        const double sd = taken ? s.StdDev : r.ColumnStdDevSample(0);
        FCov.FData[i][i] = CheckFinite(sd * sd);
    }
}

void TPairwise::Run()
{
    TProgressTicker ticker(FProgress, TProgressStage::Statistics, int64_t(FN) * (FN - 1) / 2, 1);
    int64_t done = 0;
    ticker.Report(0);
    for (int32_t j0 = 0; j0 + 1 < FN; j0 += FBand) {
        const int32_t j1 = std::min(j0 + FBand, FN - 1);
        TakeSums(j0, j1);
        WriteBand(j0, j1);
        Mirror(j0, j1, j1, 0);
        int64_t pairs = 0;
        for (int32_t j = j0; j < j1; ++j)
            pairs += FN - 1 - j;
        done += pairs;
        ticker.Step(done, pairs);
    }
}

void TPairwise::TakeSums(int32_t j0, int32_t j1)
{
    bool work = false;
    for (int32_t j = j0; j < j1 && !work; ++j)
        work = FSeries[std::size_t(j)].Dense || (FAnyGeneral && FSeries[std::size_t(j)].Present >= 2);
    if (!work)
        return;
    PackRows(j0, j1);
    const int32_t first = (j0 + 1) / kTile * kTile;
    const int32_t blocks = (FN - first + kBlock - 1) / kBlock;
    std::atomic<int32_t> next{0};
    auto worker = [&] {
        for (int32_t b = next++; b < blocks; b = next++) {
            const int32_t k0 = first + b * kBlock;
            TakeBlockSums(j0, j1, k0, std::min(k0 + kBlock, FN));
        }
    };
    std::vector<std::thread> helpers;
    for (int32_t i = 1; i < std::min(FThreads, blocks); ++i) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // the threads there are take the blocks between them
        }
    }
    worker();
    for (std::thread& helper : helpers)
        helper.join();
}

// The sums of the pairs (j, k) with j in [j0, j1) and k in [k0, k1), k > j.
void TPairwise::TakeBlockSums(int32_t j0, int32_t j1, int32_t k0, int32_t k1)
{
    if (FPartners)
        TakeDenseSums(j0, j1, k0, k1);
    if (FAnyGeneral)
        TakeGapSums(j0, j1, k0, k1);
}

// Lists the band's dense rows and packs their deviations in groups for the kernel.
void TPairwise::PackRows(int32_t j0, int32_t j1)
{
    FBandRowCount = 0;
    if (!FPartners)
        return;
    for (int32_t j = j0; j < j1; ++j)
        if (FSeries[std::size_t(j)].Dense)
            FBandRows[FBandRowCount++] = j;
    const std::size_t m = std::size_t(FDenseLength - 1);
    const int32_t group = FKernel.Rows;
    for (int32_t g = 0; g < FBandRowCount; g += group) {
        const int32_t rows = std::min(group, FBandRowCount - g);
        const double* values[PairwiseMaxRows];
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t j = FBandRows[g + r];
            values[r] = Panel(j - j % kTile) + j % kTile;
        }
        // Observation after observation, so that the group's values are read from the few
        // cache lines that hold them side by side.
        double* packed = FPacked.data() + std::size_t(g) * m;
        for (std::size_t t = 0; t < m; ++t)
            for (int32_t r = 0; r < rows; ++r)
                *packed++ = values[r][t * kTile];
    }
}

// The cross sums of the band's dense rows with the block's panels, a stretch of observations at a
// time. A group of rows takes the panels from the one that holds its first row's first partner
// on; the sums of a panel's partners at or before a row are taken too and never read.
void TPairwise::TakeDenseSums(int32_t j0, int32_t j1, int32_t k0, int32_t k1)
{
    const int32_t count = FBandRowCount;
    if (count == 0)
        return;
    const auto firstTile = [&](int32_t j) { return std::max(k0, (j + 1) / kTile * kTile); };
    const auto rowSums = [&](int32_t j) { return FBandSums.data() + std::size_t(j - j0) * FStride; };
    const int32_t end = (k1 + kTile - 1) / kTile * kTile;
    const int32_t from = firstTile(FBandRows[0]);
    if (from >= end)
        return;
    for (int32_t r = 0; r < count; ++r)
        std::fill(rowSums(FBandRows[r]) + from, rowSums(FBandRows[r]) + end, 0.0);
    const std::size_t m = std::size_t(FDenseLength - 1);
    const int32_t group = FKernel.Rows;
    double* sums[PairwiseMaxRows];
    const std::ptrdiff_t panelStride = std::ptrdiff_t(kTile) * std::ptrdiff_t(m);
    for (std::size_t t = 0; t < m; t += kChunk) {
        const int32_t stretch = int32_t(std::min<std::size_t>(kChunk, m - t));
        for (int32_t g = 0; g < count; g += group) {
            const int32_t rows = std::min(group, count - g);
            const int32_t k = firstTile(FBandRows[g]);
            if (k >= end)
                break;  // and so for every later group
            for (int32_t r = 0; r < rows; ++r)
                sums[r] = rowSums(FBandRows[g + r]) + k;
            FKernel.CrossSums(FPacked.data() + std::size_t(g) * m + t * std::size_t(rows), rows, Panel(k) + t * kTile,
                              panelStride, (end - k) / kTile, stretch, sums);
        }
    }
}

// The sums of the pairs with gaps, a panel of partners at a time.
void TPairwise::TakeGapSums(int32_t j0, int32_t j1, int32_t k0, int32_t k1)
{
    TGapSums sums;
    for (int32_t j = j0; j < j1; ++j) {
        if (FSeries[std::size_t(j)].Present < 2)
            continue;
        TGeneralSums* out = FBandGeneral.data() + std::size_t(j - j0) * std::size_t(FN);
        for (int32_t k = std::max(k0, (j + 1) / kTile * kTile); k < k1; k += kTile) {
            const int32_t first = std::max(k, j + 1), last = std::min(k + kTile, k1);
            bool any = false;
            for (int32_t p = first; p < last && !any; ++p)
                any = Kind(j, p) == TPairKind::General;
            if (!any)
                continue;
            FKernel.GapSums(FSeries[std::size_t(j)].Values(), GapPanel(k), FGapLength, sums);
            for (int32_t p = first; p < last; ++p) {
                if (Kind(j, p) != TPairKind::General)
                    continue;
                const int32_t lane = p - k;
                TGeneralSums& s = out[p];
                s.M = int32_t(sums.Present[lane]);
                s.SumJ = sums.SumJ[lane];
                s.SumK = sums.SumK[lane];
                s.Sjj = sums.Sjj[lane];
                s.Skk = sums.Skk[lane];
                s.Sjk = sums.Sjk[lane];
            }
        }
    }
}

// Writes the upper cells of one pair from its sums, raising the pair's fault, if any, after
// its covariance.
void TPairwise::WritePair(int32_t j, int32_t k, int32_t m, double sjj, double skk, double sjk)
{
    CheckFinite(sjj);
    CheckFinite(skk);
    WriteCross(j, k, m, sjk, std::sqrt(sjj / (m - 1)), std::sqrt(skk / (m - 1)));
}

// The same from the cross sum and the two sample standard deviations.
void TPairwise::WriteCross(int32_t j, int32_t k, int32_t m, double sjk, double sj, double sk)
{
    CheckFinite(sjk);
    const double c = sjk / m;
    FCov.FData[j][k] = c;
    FCovWritten = true;
    FCorr.FData[j][k] = FDiv(c, CheckFinite(sj * sk));
}

// The pairs of rows [j0, j1) in order, upper cells only; on a fault the lower cells of what was
// written are filled in before the fault goes on.
void TPairwise::WriteBand(int32_t j0, int32_t j1)
{
    int32_t j = j0, k = j0 + 1;
    try {
        for (j = j0; j < j1; ++j) {
            const TSeries& a = FSeries[std::size_t(j)];
            const double* sums = FBandSums.empty() ? nullptr : FBandSums.data() + std::size_t(j - j0) * FStride;
            const TGeneralSums* general =
                FBandGeneral.empty() ? nullptr : FBandGeneral.data() + std::size_t(j - j0) * std::size_t(FN);
            for (k = j + 1; k < FN; ++k) {
                FCovWritten = false;
                switch (Kind(j, k)) {
                case TPairKind::Dense: {
                    const TSeries& b = FSeries[std::size_t(k)];
                    if (!a.SumFinite || !b.SumFinite)
                        throw EOverflow();
                    // Their squares and standard deviations are every dense pair's.
                    CheckFinite(a.SumSquares);
                    CheckFinite(b.SumSquares);
                    WriteCross(j, k, a.Length - 1, sums[k], a.StdDev, b.StdDev);
                    break;
                }
                case TPairKind::Missing:
                    FCov.FData[j][k] = MissingValue();
                    FCorr.FData[j][k] = MissingValue();
                    break;
                case TPairKind::General: {
                    const TGeneralSums& s = general[k];
                    if (s.M < 2) {
                        FCov.FData[j][k] = MissingValue();
                        FCorr.FData[j][k] = MissingValue();
                        break;
                    }
                    CheckFinite(s.SumJ);
                    CheckFinite(s.SumK);
                    WritePair(j, k, s.M, s.Sjj, s.Skk, s.Sjk);
                    break;
                }
                }
            }
        }
    } catch (...) {
        Mirror(j0, j1, j, k);
        if (FCovWritten)
            FCov.FData[k][j] = FCov.FData[j][k];
        throw;
    }
}

// Copies the upper cells of rows [j0, j1) into the lower triangle: whole rows before lastRow,
// of lastRow the pairs before lastColumn. Row by row of the lower triangle, so that each row
// there is written in one piece.
void TPairwise::Mirror(int32_t j0, int32_t j1, int32_t lastRow, int32_t lastColumn)
{
    const int32_t rows = std::min(j1, lastRow + 1);
    for (int32_t k = j0 + 1; k < FN; ++k) {
        const int32_t end = std::min(rows, k);
        double* cov = FCov.FData[k];
        double* corr = FCorr.FData[k];
        for (int32_t j = j0; j < end; ++j) {
            if (j == lastRow && k >= lastColumn)
                break;
            cov[j] = FCov.FData[j][k];
            corr[j] = FCorr.FData[j][k];
        }
    }
}

}  // namespace

void CalculatePairwiseStatistics(const std::vector<const TRealMatrix*>& returns, TRealMatrix& covariances,
                                 TRealMatrix& correlations, TProgress* progress, const char* kernel)
{
    TPairwise(returns, covariances, correlations, progress, PairwiseKernel(kernel)).Run();
}

void CalculateAssetAndPairwiseStatistics(const std::vector<const TRealMatrix*>& returns, TRealMatrix& means,
                                         TRealMatrix& covariances, TRealMatrix& correlations, TProgress* progress,
                                         const char* kernel)
{
    TPairwise pairwise(returns, covariances, correlations, progress, PairwiseKernel(kernel));
    pairwise.WriteAssets(returns, means);
    pairwise.Run();
}

uint64_t PairwiseWorkingBytes(int64_t assets, int64_t observations)
{
    const uint64_t n = uint64_t(std::max<int64_t>(assets, 0));
    const uint64_t m = uint64_t(std::max<int64_t>(observations - 1, 0));
    const uint64_t stride = (n + kTile - 1) / kTile * kTile;
    const uint64_t band = uint64_t(BandRows(int64_t(n), 1));
    // Panels of the deviations (up to a whole large page) and, when some series has gaps, of the
    // returns; copies of the series shorter than the longest (at most n x m); the sums of a band
    // and its rows' deviations.
    return n * sizeof(TSeries) + n * m * sizeof(double) + 2 * (m + 1) * stride * sizeof(double) + LargePageBytes +
           band * (stride + m) * sizeof(double) + band * n * sizeof(TGeneralSums);
}

std::vector<const char*> PairwiseKernelNames()
{
    std::vector<const char*> names;
    for (const TPairwiseKernelEntry& entry : Kernels)
        names.push_back(entry.Name);
    return names;
}

bool PairwiseKernelSupported(const char* name)
{
    const TPairwiseKernelEntry* entry = KernelNamed(Kernels, name);
    return entry && ProcessorHas(entry->Feature);
}

}  // namespace pelmora
