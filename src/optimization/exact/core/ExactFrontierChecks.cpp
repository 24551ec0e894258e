#include "optimization/exact/core/ExactFrontierChecks.h"

#include <cmath>
#include <cstddef>
#include <system_error>
#include <thread>

#include "model/NumberFormat.h"
#include "optimization/exact/core/FrontierKernel.h"
#include "optimization/exact/core/WorkMatrix.h"

namespace pelmora {

namespace {

// A Cholesky pivot smaller than this share of the asset's variance means that the asset's returns
// are, to working precision, a combination of the returns of the assets before it: the frontier's
// weights would then rest on rounding errors.
constexpr double SingularPivot = 1e-10;

std::string NotANumber(double value) { return std::isnan(value) ? "is not a number" : "is infinite"; }

// The first asset (in order) at which the Cholesky factorisation of a fails, with the sign of its
// pivot: -1 no failure, else the index and negative = true when the pivot is clearly below zero.
int32_t FirstFailingPivot(const Eigen::MatrixXd& a, bool& negative)
{
    // The factorisation of the free-set kernels, several times as fast as a general one at a
    // thousand assets; all it has to show is that every pivot is well above 0.
    const Eigen::Index n = a.rows();
    // Only the lower triangle is read and written: the pages above it are never touched.
    TWorkArea area;
    TWorkMatrix factor(nullptr, 0, 0);
    PlaceWorkMatrix(area, factor, n, n);
    for (Eigen::Index j = 0; j < n; ++j)
        factor.col(j).tail(n - j) = a.col(j).tail(n - j);
    std::vector<double> limit(static_cast<std::size_t>(n)),
        scratch(static_cast<std::size_t>(FrontierCholeskyScratch(n)));
    for (Eigen::Index j = 0; j < n; ++j)
        limit[std::size_t(j)] = SingularPivot * a(j, j);
    if (FrontierKernel().Cholesky(factor.data(), factor.outerStride(), n, n, limit.data(), scratch.data()) == n)
        return -1;
    // The slow path only runs for a matrix that is about to be refused, to name the asset.
    Eigen::MatrixXd l = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        Eigen::VectorXd v = a.col(j).tail(n - j);
        v.noalias() -= l.block(j, 0, n - j, j) * l.row(j).head(j).transpose();
        if (!(v[0] > SingularPivot * a(j, j))) {
            negative = v[0] < -SingularPivot * a(j, j);
            return int32_t(j);
        }
        l.col(j).tail(n - j) = v / std::sqrt(v[0]);
    }
    return -1;
}

bool SameReturns(const TRealMatrix& a, const TRealMatrix& b)
{
    if (a.FRowCount != b.FRowCount)
        return false;
    for (int32_t t = 0; t < a.FRowCount; ++t) {
        const double x = a.FData[t][0];
        const double y = b.FData[t][0];
        if (!(x == y || (std::isnan(x) && std::isnan(y))))
            return false;
    }
    return true;
}

}  // namespace

std::string AssetLabel(const std::vector<std::string>& names, int32_t asset)
{
    if (std::size_t(asset) < names.size())
        return "\"" + names[std::size_t(asset)] + "\"";
    return std::to_string(asset + 1);
}

std::string CheckStatistics(const std::vector<std::string>& names, const Eigen::VectorXd& means,
                            const Eigen::MatrixXd& cov, int32_t& zeroVarianceAsset)
{
    const int32_t n = int32_t(means.size());
    auto label = [&](int32_t i) { return AssetLabel(names, i); };
    zeroVarianceAsset = -1;

    // Missing statistics: the asset group leaves NaN where it has too few returns.
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(means[i]))
            return "The mean return of asset " + label(i) + " " + NotANumber(means[i]) +
                   (std::isnan(means[i]) ? " (the asset has no valid return)." : ".");
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(cov(i, i)))
            return "The variance of asset " + label(i) + " " + NotANumber(cov(i, i)) +
                   (std::isnan(cov(i, i)) ? " (the asset has fewer than two valid returns)." : ".");
    for (int32_t i = 1; i < n; ++i)
        for (int32_t j = 0; j < i; ++j)
            if (!std::isfinite(cov(j, i)))  // the matrix is symmetric; a column is contiguous
                return "The covariance of assets " + label(j) + " and " + label(i) + " " + NotANumber(cov(j, i)) +
                       (std::isnan(cov(j, i)) ? " (they share fewer than two dates with valid returns)." : ".");

    for (int32_t i = 0; i < n; ++i)
        if (cov(i, i) < 0.0)
            return "The covariance matrix is not positive semi-definite: the variance of asset " + label(i) +
                   " is negative.";

    // Two assets with the same covariances with every asset are indistinguishable to the
    // frontier (two assets without variance are such a pair).
    for (int32_t i = 1; i < n; ++i)
        for (int32_t j = 0; j < i; ++j)
            if (cov(j, i) == cov(i, i) && cov(j, i) == cov(j, j) && cov.col(i) == cov.col(j))
                return "The covariance matrix is singular: assets " + label(j) + " and " + label(i) +
                       " have identical covariances.";

    for (int32_t i = 0; i < n; ++i) {
        if (cov(i, i) > 0.0)
            continue;
        for (int32_t j = 0; j < n; ++j)
            if (j != i && cov(i, j) != 0.0)
                return "The covariance matrix is not positive semi-definite: asset " + label(i) +
                       " has no variance but a covariance with asset " + label(j) + ".";
        zeroVarianceAsset = i;
    }
    return {};
}

std::string CheckPositiveDefinite(const std::vector<std::string>& names, const Eigen::MatrixXd& cov)
{
    const int32_t n = int32_t(cov.rows());
    std::vector<int32_t> risky;
    for (int32_t i = 0; i < n; ++i)
        if (cov(i, i) > 0.0)
            risky.push_back(i);

    bool negative = false;
    int32_t failing = -1;
    if (risky.size() == std::size_t(n)) {
        failing = FirstFailingPivot(cov, negative);
    } else {
        const Eigen::Index r = Eigen::Index(risky.size());
        Eigen::MatrixXd a(r, r);
        for (Eigen::Index c = 0; c < r; ++c)
            for (Eigen::Index row = 0; row < r; ++row)
                a(row, c) = cov(risky[std::size_t(row)], risky[std::size_t(c)]);
        failing = FirstFailingPivot(a, negative);
    }
    if (failing < 0)
        return {};
    const std::string asset = AssetLabel(names, risky[std::size_t(failing)]);
    if (negative)
        return "The covariance matrix is not positive semi-definite (it fails at asset " + asset +
               "), as pairwise statistics of prices with gaps on different dates can make it.";
    return "The covariance matrix is singular: the returns of asset " + asset +
           " are a linear combination of those of the assets before it.";
}

// Below this many assets the factorisation takes less than a millisecond: a thread would cost
// more than it saves.
constexpr int32_t DefiniteCheckBesideFrom = 256;

TDefiniteCheck::TDefiniteCheck(const std::vector<std::string>& names, const Eigen::MatrixXd& cov)
{
    auto check = [this, &names, &cov] {
        std::string problem = CheckPositiveDefinite(names, cov);
        if (!problem.empty())
            FFailed.store(true);
        return problem;
    };
    if (cov.rows() >= DefiniteCheckBesideFrom && std::thread::hardware_concurrency() > 1) {
        try {
            FBeside = std::async(std::launch::async, check);
            return;
        } catch (const std::system_error&) {
            // No thread to be had (the system's limit): the check runs here, before the walk.
        }
    }
    FResult = check();
}

TDefiniteCheck::~TDefiniteCheck()
{
    if (FBeside.valid())
        FBeside.wait();
}

std::string TDefiniteCheck::Result()
{
    if (FBeside.valid())
        FResult = FBeside.get();
    return FResult;
}

std::string CheckObservationCount(const TAssetGroup& group)
{
    const int32_t n = group.FCount;
    const int32_t observations = group.FDates.FRowCount;
    // T prices give T - 1 returns, whose deviations from their mean span at most T - 2
    // dimensions.
    if (observations > 0 && int64_t(observations) < int64_t(n) + 2)
        return "The covariance matrix is singular: " + FormatN(n, 0) + " assets need at least " +
               FormatN(double(int64_t(n) + 2), 0) + " observations, but only " + FormatN(observations, 0) +
               " are loaded.";
    return {};
}

std::string CheckIdenticalReturns(const TAssetGroup& group, const std::vector<std::string>& names)
{
    if (group.FDates.FRowCount == 0)
        return {};
    for (int32_t i = 1; i < group.FCount; ++i)
        for (int32_t j = 0; j < i; ++j)
            if (SameReturns(group.Item(j).FReturns, group.Item(i).FReturns))
                return "The covariance matrix is singular: assets " + AssetLabel(names, j) + " and " +
                       AssetLabel(names, i) + " have identical returns.";
    return {};
}

}  // namespace pelmora
