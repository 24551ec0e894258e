#pragma once
// A host without a window for the simulation tests, and asset groups built from given
// statistics.
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "optimization/core/RunHost.h"
#include "optimization/core/RunState.h"

namespace pelmora::test {

// The bits of a double, for comparisons that must hold bit for bit (NaN payloads, signed zeros).
inline uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }
inline std::vector<uint64_t> Bits(const std::vector<double>& v)
{
    std::vector<uint64_t> b;
    for (double x : v)
        b.push_back(Bits(x));
    return b;
}

// Means and a covariance matrix, given row by row (n x n); the assets are named A, B, C ...
inline std::unique_ptr<TAssetGroup> MakeGroup(const std::vector<double>& means, const std::vector<double>& cov)
{
    auto group = std::make_unique<TAssetGroup>();
    const int32_t n = int32_t(means.size());
    group->SetAssetCount(n);
    for (int32_t i = 0; i < n; ++i) {
        group->Item(i).FName = std::string(1, char('A' + i));
        group->FMeanReturns.FData[i][0] = means[std::size_t(i)];
        for (int32_t j = 0; j < n; ++j)
            group->FCovariances.FData[i][j] = cov[std::size_t(i * n + j)];
    }
    return group;
}

// A small generator of the tests' own (xorshift), so that made-up statistics do not depend on the
// process-wide one: values in [0, 1).
class TTestDraws {
public:
    explicit TTestDraws(uint32_t salt) : FState(2463534242u ^ salt) {}
    double operator()()
    {
        FState ^= FState << 13;
        FState ^= FState >> 17;
        FState ^= FState << 5;
        return double(FState) / 4294967296.0;
    }

private:
    uint32_t FState;
};

// Statistics of n assets: a covariance matrix from two common factors and an own variance, means
// spread over a range.
inline std::unique_ptr<TAssetGroup> SyntheticGroup(int32_t n, uint32_t salt)
{
    TTestDraws draw(salt);
    const std::size_t count = std::size_t(n);
    std::vector<double> means(count), cov(count * count), f1(count), f2(count), own(count);
    for (std::size_t i = 0; i < count; ++i) {
        means[i] = 0.0001 + 0.001 * draw();
        f1[i] = 0.005 + 0.01 * draw();
        f2[i] = 0.01 * (draw() - 0.5);
        own[i] = 0.00005 + 0.0003 * draw();
    }
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < count; ++j)
            cov[i * count + j] = f1[i] * f1[j] + f2[i] * f2[j] + (i == j ? own[i] : 0.0);
    return MakeGroup(means, cov);
}

// Five assets of daily standard deviations from 0.8 % to 2 % and correlations of 0.25, named
// Gold, Oil, Bonds, Tech and Cash: a small chart with a frontier of a few turning points.
inline std::unique_ptr<TAssetGroup> FiveCorrelatedAssets()
{
    const double sd[5] = {0.010, 0.015, 0.012, 0.020, 0.008};
    const std::vector<double> means{0.0002, 0.0006, 0.0004, 0.0010, 0.0001};
    std::vector<double> cov(25);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            cov[std::size_t(i * 5 + j)] = (i == j ? 1.0 : 0.25) * sd[i] * sd[j];
    auto group = MakeGroup(means, cov);
    const char* names[5] = {"Gold", "Oil", "Bonds", "Tech", "Cash"};
    for (int i = 0; i < 5; ++i)
        group->Item(i).FName = names[i];
    return group;
}

// Statistics of n assets in pairs (0, 1), (2, 3) ... that move against each other: within a pair
// the covariance is nearly minus the variances, so that a portfolio holding both of a pair about
// equally has a variance far below the sum of its diagonal terms, reached through large negative
// terms below the diagonal. Positive semi-definite: a sum of squares and own variances.
inline std::unique_ptr<TAssetGroup> OpposedPairsGroup(int32_t n, uint32_t salt)
{
    TTestDraws draw(salt);
    const std::size_t count = std::size_t(n);
    std::vector<double> means(count), cov(count * count), pair(count), common(count);
    for (std::size_t i = 0; i < count; ++i) {
        means[i] = 0.0001 + 0.001 * draw();
        pair[i] = 0.01 + 0.002 * draw();
        common[i] = 0.001 * draw();
    }
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < count; ++j) {
            double c = common[i] * common[j];
            if (i / 2 == j / 2)
                c += (i % 2 == j % 2 ? 1.0 : -1.0) * pair[i / 2 * 2] * pair[i / 2 * 2];
            if (i == j)
                c += 0.000001;
            cov[i * count + j] = c;
        }
    return MakeGroup(means, cov);
}

// The two-asset portfolio of the worked example: mu = (0.001, 0.002), variances 0.0004 and
// 0.0009, covariance 0.0001.
inline std::unique_ptr<TAssetGroup> TwoAssetExample()
{
    return MakeGroup({0.001, 0.002}, {0.0004, 0.0001, 0.0001, 0.0009});
}

class TFakeRunHost : public TRunHost {
public:
    explicit TFakeRunHost(TOptimizationRunState& state) : State(state) {}

    TOptimizationRunState& State;
    uint32_t Tick = 0;      // the next TickCount
    uint32_t TickStep = 0;  // added after every TickCount
    int32_t Width = 754;
    int32_t Height = 406;
    int32_t ChartType = 2;
    int64_t StopAfterTurns = 1;

    int64_t Turns = 0;
    int Refreshes = 0;
    int MessagePumps = 0;
    int ResultsRebuilds = 0;
    int TickReads = 0;
    std::vector<std::string> Captions;
    std::vector<std::string> Statuses;
    std::vector<int32_t> LastMatrix;  // the density counts as the last refresh saw them
    int32_t LastRows = 0, LastColumns = 0;
    std::function<void()> OnRefresh;
    std::function<void()> OnTurn;

    uint32_t TickCount() override
    {
        ++TickReads;
        const uint32_t t = Tick;
        Tick += TickStep;
        return t;
    }
    void SetButtonCaption(const std::string& caption) override { Captions.push_back(caption); }
    void SetStatusText(const std::string& text) override { Statuses.push_back(text); }
    void GetImageSize(int32_t& width, int32_t& height) override
    {
        width = Width;
        height = Height;
    }
    void CopyDensityMatrixToImage() override
    {
        State.ImageCopyInProgress = true;
        ++Refreshes;
        LastMatrix = State.DensityMatrix.Cells();
        LastRows = State.DensityMatrix.RowCount();
        LastColumns = State.DensityMatrix.ColumnCount();
        if (OnRefresh)
            OnRefresh();
        State.ImageCopyInProgress = false;
    }
    void ProcessMessages() override { ++MessagePumps; }
    void CopyResultsToListView() override { ++ResultsRebuilds; }
    int32_t ChartTypeCode() override { return ChartType; }
    void AfterTurn() override
    {
        ++Turns;
        if (OnTurn)
            OnTurn();
        if (Turns >= StopAfterTurns)
            State.SimulationRunning = false;
    }

    int32_t LastCell(int32_t row, int32_t column) const
    {
        return LastMatrix[std::size_t(row) * std::size_t(LastColumns) + std::size_t(column)];
    }
    int64_t LastTotal() const
    {
        int64_t total = 0;
        for (int32_t c : LastMatrix)
            total += c;
        return total;
    }
};

}  // namespace pelmora::test
