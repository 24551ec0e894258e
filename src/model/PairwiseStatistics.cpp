#include "model/PairwiseStatistics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "model/FloatErrors.h"

namespace pelmora {

namespace {

// Rows j of pairs whose sums are taken before they are written; the partners of a band are
// shared out between the threads in blocks.
constexpr int32_t kBand = 32;
constexpr int32_t kBlock = 64;
// Partners whose cross sums one call of the kernel takes, for two rows at once.
constexpr int32_t kTile = 8;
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
    double SumSquares = 0.0;
    std::vector<double> Deviations;  // observations 1 ... Length - 1
};

// The sums of a pair with gaps, taken as the plain formula takes them. A sum that overflows is
// reported when the pair is written, in the order the plain formula meets it.
struct TGeneralSums {
    int32_t M = 0;
    double SumJ = 0.0, SumK = 0.0;
    double Sjj = 0.0, Skk = 0.0, Sjk = 0.0;
};

TGeneralSums GeneralSums(const TSeries& a, const TSeries& b)
{
    const double* rj = a.Returns;
    const double* rk = b.Returns;
    const int32_t T = std::min(a.Length, b.Length);
    TGeneralSums s;
    for (int32_t t = 0; t < T; ++t) {
        if (std::isnan(rj[t]) || std::isnan(rk[t]))
            continue;
        ++s.M;
        s.SumJ += rj[t];
        s.SumK += rk[t];
    }
    if (s.M < 2 || std::isinf(s.SumJ) || std::isinf(s.SumK))
        return s;
    const double aj = s.SumJ / s.M;
    const double ak = s.SumK / s.M;
    for (int32_t t = 0; t < T; ++t) {
        if (std::isnan(rj[t]) || std::isnan(rk[t]))
            continue;
        const double dj = rj[t] - aj;
        const double dk = rk[t] - ak;
        s.Sjj += dj * dj;
        s.Skk += dk * dk;
        s.Sjk += dj * dk;
    }
    return s;
}

// Four lanes of doubles: each lane's products and sums are the plain IEEE operations of one
// pair. On processors with AVX2 the kernels below run in a version for 256-bit registers,
// elsewhere in pairs of 128-bit ones; no lane ever fuses a multiplication into an addition.
using TLanes = double __attribute__((vector_size(32)));
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELMORA_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PELMORA_LANE_CLONES
#endif

// The cross sums of the deviations x0 and x1 with those of eight partners, whose deviations
// stand side by side in `panel` (kTile values for each observation from the second on).
// Sixteen independent sums, each in observation order.
PELMORA_LANE_CLONES
void CrossSums2x8(const double* x0, const double* x1, const double* panel, std::size_t m, double* out0, double* out1)
{
    TLanes a0 = {}, a1 = {}, b0 = {}, b1 = {};
    for (std::size_t t = 0; t < m; ++t) {
        const double* row = panel + t * kTile;
        TLanes p, q;
        std::memcpy(&p, row, sizeof p);
        std::memcpy(&q, row + 4, sizeof q);
        const TLanes u = {x0[t], x0[t], x0[t], x0[t]};
        const TLanes v = {x1[t], x1[t], x1[t], x1[t]};
        a0 += u * p;
        a1 += u * q;
        b0 += v * p;
        b1 += v * q;
    }
    std::memcpy(out0, &a0, sizeof a0);
    std::memcpy(out0 + 4, &a1, sizeof a1);
    std::memcpy(out1, &b0, sizeof b0);
    std::memcpy(out1 + 4, &b1, sizeof b1);
}

PELMORA_LANE_CLONES
void CrossSums1x8(const double* x0, const double* panel, std::size_t m, double* out0)
{
    TLanes a0 = {}, a1 = {};
    for (std::size_t t = 0; t < m; ++t) {
        const double* row = panel + t * kTile;
        TLanes p, q;
        std::memcpy(&p, row, sizeof p);
        std::memcpy(&q, row + 4, sizeof q);
        const TLanes u = {x0[t], x0[t], x0[t], x0[t]};
        a0 += u * p;
        a1 += u * q;
    }
    std::memcpy(out0, &a0, sizeof a0);
    std::memcpy(out0 + 4, &a1, sizeof a1);
}

enum class TPairKind : uint8_t { Dense, Missing, General };

class TPairwise {
public:
    TPairwise(const std::vector<const TRealMatrix*>& returns, TRealMatrix& covariances, TRealMatrix& correlations,
              TProgress* progress)
        : FN(int32_t(returns.size())), FCov(covariances), FCorr(correlations), FProgress(progress)
    {
        Prepare(returns);
    }

    void Run();

private:
    void Prepare(const std::vector<const TRealMatrix*>& returns);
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
    double* Panel(int32_t k) { return FPartners.data() + std::size_t(k) * std::size_t(FDenseLength - 1); }
    void TakeSums(int32_t j0, int32_t j1);
    void TakeBlockSums(int32_t j0, int32_t j1, int32_t k0, int32_t k1);
    void WriteBand(int32_t j0, int32_t j1);
    void WritePair(int32_t j, int32_t k, int32_t m, double sjj, double skk, double sjk);
    void Mirror(int32_t j0, int32_t j1, int32_t lastRow, int32_t lastColumn);

    int32_t FN;
    TRealMatrix& FCov;
    TRealMatrix& FCorr;
    TProgress* FProgress;
    std::vector<TSeries> FSeries;
    bool FAnyGeneral = false;
    int32_t FDenseLength = 0;
    std::size_t FStride = 0;  // the asset count rounded up to a multiple of kTile
    // The dense series' deviations in panels of kTile series: panel p holds series p * kTile ...
    // side by side, observation after observation, so that a kernel reads one stream.
    std::vector<double> FPartners;           // FStride x (FDenseLength - 1)
    std::vector<double> FBandSums;           // kBand x FStride cross sums of dense pairs
    std::vector<TGeneralSums> FBandGeneral;  // kBand x FN sums of pairs with gaps
    int32_t FThreads = 1;
    bool FCovWritten = false;  // the pair being written has its covariance in place
};

void TPairwise::Prepare(const std::vector<const TRealMatrix*>& returns)
{
    FSeries.resize(std::size_t(FN));
    FDenseLength = FN > 0 ? returns[0]->FRowCount : 0;
    for (int32_t i = 0; i < FN; ++i) {
        TSeries& s = FSeries[std::size_t(i)];
        const TRealMatrix& r = *returns[std::size_t(i)];
        s.Returns = r.FData[0];
        s.Length = r.FRowCount;
        for (int32_t t = 0; t < s.Length; ++t)
            s.Present += std::isnan(s.Returns[t]) ? 0 : 1;
        s.Dense = s.Length == FDenseLength && s.Length >= 3 && std::isnan(s.Returns[0]) && s.Present == s.Length - 1;
        if (!s.Dense)
            continue;
        const int32_t m = s.Length - 1;
        double sum = 0.0;
        for (int32_t t = 1; t < s.Length; ++t)
            sum += s.Returns[t];
        s.SumFinite = std::isfinite(sum);
        const double mean = sum / m;
        s.Deviations.resize(std::size_t(m));
        double squares = 0.0;
        for (int32_t t = 1; t < s.Length; ++t) {
            const double d = s.Returns[t] - mean;
            s.Deviations[std::size_t(t - 1)] = d;
            squares += d * d;
        }
        s.SumSquares = squares;
    }

    // Which kinds of pairs there are decides what is worth preparing.
    int32_t dense = 0, general = 0;
    for (const TSeries& s : FSeries) {
        dense += s.Dense ? 1 : 0;
        general += !s.Dense && s.Present >= 2 ? 1 : 0;
    }
    FAnyGeneral = general > 0;
    int64_t terms = 0;
    FStride = (std::size_t(FN) + kTile - 1) / kTile * kTile;
    if (dense >= 2) {
        const std::size_t m = std::size_t(FDenseLength - 1);
        FPartners.assign(m * FStride, 0.0);
        for (int32_t k = 0; k < FN; ++k)
            if (FSeries[std::size_t(k)].Dense) {
                double* panel = Panel(k - k % kTile) + k % kTile;
                for (std::size_t t = 0; t < m; ++t)
                    panel[t * kTile] = FSeries[std::size_t(k)].Deviations[t];
            }
        FBandSums.resize(std::size_t(kBand) * FStride);
        terms += int64_t(dense) * dense / 2 * int64_t(m);
    }
    if (FAnyGeneral) {
        FBandGeneral.resize(std::size_t(kBand) * std::size_t(FN));
        terms += int64_t(general) * FN * FDenseLength;
    }
    if (terms >= kThreadedTerms)
        FThreads = int32_t(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 16));
}

void TPairwise::Run()
{
    TProgressTicker ticker(FProgress, TProgressStage::Statistics, int64_t(FN) * (FN - 1) / 2, 1);
    int64_t done = 0;
    ticker.Report(0);
    for (int32_t j0 = 0; j0 + 1 < FN; j0 += kBand) {
        const int32_t j1 = std::min(j0 + kBand, FN - 1);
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
    if (!FPartners.empty()) {
        const std::size_t m = std::size_t(FDenseLength - 1);
        int32_t pending = -1;  // a dense row waiting for a second one
        auto rowSums = [&](int32_t j) { return FBandSums.data() + std::size_t(j - j0) * FStride; };
        auto firstTile = [&](int32_t j) { return std::max(k0, (j + 1) / kTile * kTile); };
        for (int32_t j = j0; j <= j1; ++j) {
            if (j < j1 && !FSeries[std::size_t(j)].Dense)
                continue;
            if (j < j1 && pending < 0) {
                pending = j;
                continue;
            }
            if (pending < 0)
                break;
            const double* x0 = FSeries[std::size_t(pending)].Deviations.data();
            if (j < j1) {
                // Tiles the first row needs; the second row, further down, needs no more.
                const double* x1 = FSeries[std::size_t(j)].Deviations.data();
                for (int32_t k = firstTile(pending); k < k1; k += kTile)
                    CrossSums2x8(x0, x1, Panel(k), m, rowSums(pending) + k, rowSums(j) + k);
            } else {
                for (int32_t k = firstTile(pending); k < k1; k += kTile)
                    CrossSums1x8(x0, Panel(k), m, rowSums(pending) + k);
            }
            pending = -1;
        }
    }
    if (FAnyGeneral) {
        for (int32_t j = j0; j < j1; ++j)
            for (int32_t k = std::max(k0, j + 1); k < k1; ++k)
                if (Kind(j, k) == TPairKind::General)
                    FBandGeneral[std::size_t(j - j0) * std::size_t(FN) + std::size_t(k)] =
                        GeneralSums(FSeries[std::size_t(j)], FSeries[std::size_t(k)]);
    }
}

// Writes the upper cells of one pair from its sums, raising the pair's fault, if any, after
// its covariance.
void TPairwise::WritePair(int32_t j, int32_t k, int32_t m, double sjj, double skk, double sjk)
{
    CheckFinite(sjj);
    CheckFinite(skk);
    CheckFinite(sjk);
    const double sj = std::sqrt(sjj / (m - 1));
    const double sk = std::sqrt(skk / (m - 1));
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
                    WritePair(j, k, a.Length - 1, a.SumSquares, b.SumSquares, sums[k]);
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
                                 TRealMatrix& correlations, TProgress* progress)
{
    TPairwise(returns, covariances, correlations, progress).Run();
}

uint64_t PairwiseWorkingBytes(int64_t assets, int64_t observations)
{
    const uint64_t n = uint64_t(std::max<int64_t>(assets, 0));
    const uint64_t m = uint64_t(std::max<int64_t>(observations - 1, 0));
    const uint64_t stride = (n + kTile - 1) / kTile * kTile;
    return n * sizeof(TSeries) + n * m * sizeof(double) + m * stride * sizeof(double) +
           uint64_t(kBand) * stride * sizeof(double) + uint64_t(kBand) * n * sizeof(TGeneralSums);
}

}  // namespace pelmora
