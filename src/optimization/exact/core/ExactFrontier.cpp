#include "optimization/exact/core/ExactFrontier.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include <Eigen/Dense>

#include "model/FloatErrors.h"
#include "model/NumberFormat.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/exact/core/CriticalLine.h"
#include "optimization/exact/core/ExactFrontierChecks.h"
#include "optimization/exact/core/LimitedStart.h"

namespace pelmora {

namespace {

// "A", "A and B", "A, B and C", "A, B, C and 4 others".
std::string ListOfAssets(const std::vector<std::string>& names, const std::vector<int32_t>& assets)
{
    constexpr std::size_t shown = 3;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < assets.size() && i < shown; ++i)
        parts.push_back(AssetLabel(names, assets[i]));
    if (assets.size() > shown + 1)
        parts.push_back(FormatN(double(assets.size() - shown), 0) + " others");
    else if (assets.size() == shown + 1)
        parts.push_back(AssetLabel(names, assets.back()));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

TExactFrontier Failure(std::string message)
{
    TExactFrontier result;
    result.Error = std::move(message);
    return result;
}

std::vector<double> ToVector(const Eigen::VectorXd& v) { return std::vector<double>(v.data(), v.data() + v.size()); }

// The shift rho 11' that keeps the walk's factor positive definite when an asset has no
// variance: any positive number does; one of the size of the variances keeps it well scaled.
double RiskFreeShift(const Eigen::MatrixXd& cov, int32_t zeroVarianceAsset)
{
    if (zeroVarianceAsset < 0)
        return 0.0;
    double sum = 0.0;
    int32_t count = 0;
    for (Eigen::Index i = 0; i < cov.rows(); ++i)
        if (cov(i, i) > 0.0) {
            sum += cov(i, i);
            ++count;
        }
    return count > 0 ? sum / count : 1.0;
}

// The portfolio that starts the frontier: the asset with the highest mean, or, when several
// share it, their least-variance long-only mix (for a very large lambda the mean comes first
// and the variance decides among equal means). That mix is the end of a walk over the tied
// assets alone, with made-up distinct means.
std::vector<int32_t> StartingSet(const Eigen::MatrixXd& cov, const std::vector<int32_t>& tied, double rho)
{
    if (tied.size() == 1)
        return tied;
    const Eigen::Index t = Eigen::Index(tied.size());
    Eigen::MatrixXd sub(t, t);
    double scale = 0.0;
    for (Eigen::Index c = 0; c < t; ++c) {
        for (Eigen::Index r = 0; r < t; ++r)
            sub(r, c) = cov(tied[std::size_t(r)], tied[std::size_t(c)]);
        scale = std::max(scale, sub(c, c));
    }
    if (!(scale > 0.0))
        scale = 1.0;
    Eigen::VectorXd order(t);
    for (Eigen::Index i = 0; i < t; ++i)
        order[i] = -scale * double(i);
    bool subHasZeroVariance = false;
    for (Eigen::Index i = 0; i < t; ++i)
        subHasZeroVariance = subHasZeroVariance || sub(i, i) == 0.0;
    TCriticalLine walk(sub, order, subHasZeroVariance ? rho : 0.0);
    const std::vector<TCriticalPoint> points = walk.Walk({0});
    const Eigen::VectorXd& mix = points.back().Weights;
    std::vector<int32_t> start;
    for (Eigen::Index i = 0; i < t; ++i)
        if (mix[i] > 0.0)
            start.push_back(tied[std::size_t(i)]);
    return start;
}

double Variance(const Eigen::MatrixXd& cov, const Eigen::VectorXd& w) { return std::max(w.dot(cov * w), 0.0); }

// The best Sharpe ratio on the frontier: at a turning point, or where its derivative along a
// segment vanishes. With e(t) = e0 + e1 t the excess return and v(t) = p0 + 2 p1 t + p2 t^2
// the variance, d/dt [e / sqrt(v)] = 0 is linear in t:
//     t* = (e0 p1 - e1 p0) / (e1 p1 - e0 p2).
void FindMaxSharpe(TExactFrontier& result, const Eigen::VectorXd& means, const Eigen::MatrixXd& cov)
{
    const auto& points = result.TurningPoints;
    const double rf = result.RiskFreeRate;
    double best = -std::numeric_limits<double>::infinity();
    std::size_t bestSegment = 0;
    double bestT = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (points[k].StdDev > 0.0) {
            const double sharpe = (points[k].Return - rf) / points[k].StdDev;
            if (sharpe > best) {
                best = sharpe;
                bestSegment = k;
                bestT = 0.0;
            }
        }
        if (k + 1 == points.size())
            break;
        const TExactSegment& s = result.Segments[k];
        const double e0 = points[k].Return - rf;
        const double e1 = points[k + 1].Return - points[k].Return;
        const double p0 = points[k].StdDev * points[k].StdDev;
        const double denominator = e1 * s.VarianceSlope - e0 * s.VarianceCurvature;
        if (denominator == 0.0)
            continue;
        const double t = (e0 * s.VarianceSlope - e1 * p0) / denominator;
        if (!(t > 0.0 && t < 1.0))
            continue;
        const double v = p0 + 2.0 * t * s.VarianceSlope + t * t * s.VarianceCurvature;
        if (!(v > 0.0))
            continue;
        const double sharpe = (e0 + e1 * t) / std::sqrt(v);
        if (sharpe > best) {
            best = sharpe;
            bestSegment = k;
            bestT = t;
        }
    }

    const std::size_t n = points.front().Weights.size();
    Eigen::VectorXd w(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = points[bestSegment].Weights[i];
        w[Eigen::Index(i)] = bestT == 0.0 ? a : a + bestT * (points[bestSegment + 1].Weights[i] - a);
    }
    w /= w.sum();
    TExactTangency tangency;
    tangency.Weights = ToVector(w);
    tangency.Return = means.dot(w);
    tangency.StdDev = std::sqrt(Variance(cov, w));
    tangency.Sharpe = (tangency.Return - rf) / tangency.StdDev;
    result.MaxSharpe = std::move(tangency);
}

// The limits' own faults: one entry per asset, numbers between 0 and 1, groups that exist.
std::string LimitsShapeProblem(const TWeightLimits& limits, std::size_t n)
{
    if (limits.Min.size() != n || limits.Max.size() != n || limits.Group.size() != n)
        return "The weight limits do not have one entry per asset.";
    for (std::size_t i = 0; i < n; ++i)
        if (limits.Group[i] < -1 || limits.Group[i] >= int32_t(limits.Groups.size()))
            return "The weight limits put an asset into a group that does not exist.";
    return {};
}

// Each walk point's weights are let go as soon as they are copied, so that the copies take their
// memory rather than fresh pages (some 30 MB at 2,000 assets).
void TakePoints(TExactFrontier& result, std::vector<TCriticalPoint>& points, const Eigen::VectorXd& means)
{
    result.TurningPoints.reserve(points.size());
    result.Segments.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        TCriticalPoint& p = points[k];
        TExactTurningPoint point;
        point.Weights = ToVector(p.Weights);
        point.Return = means.dot(p.Weights);
        p.Weights = Eigen::VectorXd();
        point.StdDev = std::sqrt(p.Variance);
        point.Lambda = p.Lambda;
        result.TurningPoints.push_back(std::move(point));
        if (k > 0)
            result.Segments.push_back({p.SegmentSlope, p.SegmentCurvature});
    }
    result.MinVariance = result.TurningPoints.back();
}

// A problem found after the check of the factorisation began: the check's own sentence when it
// fails too, since it comes first; empty when neither found one.
std::string CheckedFirst(TDefiniteCheck& definite, std::string later)
{
    if (std::string first = definite.Result(); !first.empty())
        return first;
    return later;
}

// The walk's points while the check may still be going: walk(stop) makes the walk, tells it to
// stop when `stop` turns true, and returns its points. The sentence of what went wrong, the
// check's first, or empty.
template <typename TWalk>
std::string WalkBesideCheck(TDefiniteCheck& definite, std::vector<TCriticalPoint>& points, TWalk&& walk)
{
    std::string problem;
    try {
        points = walk(definite.Failed());
    } catch (const ECriticalLine& e) {
        problem = e.what();
    } catch (const EWalkStopped&) {
    }
    return CheckedFirst(definite, std::move(problem));
}

// The frontier within limits that some portfolio meets: from the highest-return portfolio
// within them (found directly, see HighestReturnStart) down to the least variance within them.
TExactFrontier ComputeLimited(const std::vector<std::string>& names, const Eigen::VectorXd& means,
                              const Eigen::MatrixXd& cov, double rf, const TWeightLimits& limits,
                              int32_t zeroVarianceAsset, TDefiniteCheck& definite)
{
    const int32_t n = int32_t(means.size());
    TExactFrontier result;
    result.RiskFreeRate = rf;
    const TWalkLimits walkLimits = WalkLimits(limits, n);
    const double top = means.maxCoeff();
    const Eigen::VectorXd shifted = means.array() - top;
    const double rho = RiskFreeShift(cov, zeroVarianceAsset);
    auto walkDown = [&](const std::atomic<bool>& stop) {
        const TWalkStart start = HighestReturnStart(walkLimits, means, cov);
        TCriticalLine walk(cov, shifted, rho, &walkLimits);
        walk.StopWhen(stop);
        return walk.Walk(start);
    };
    std::vector<TCriticalPoint> points;
    if (std::string problem = WalkBesideCheck(definite, points, walkDown); !problem.empty())
        return Failure(std::move(problem));
    TakePoints(result, points, means);

    // Without risk and able to hold everything, an asset that earns more than the risk-free
    // rate makes the Sharpe ratio grow without bound, as without limits.
    const bool risklessCanHoldAll = zeroVarianceAsset >= 0 && result.MinVariance.StdDev == 0.0;
    if (risklessCanHoldAll && means[zeroVarianceAsset] > rf)
        result.Notes.push_back("Asset " + AssetLabel(names, zeroVarianceAsset) +
                               " has no risk and a mean return above the risk-free rate, so the Sharpe "
                               "ratio grows without bound and there is no maximum-Sharpe portfolio.");
    else if (!(result.TurningPoints.front().Return > rf))
        result.Notes.push_back(
            "No portfolio within the weight limits has a mean return above the risk-free rate, so there is "
            "no maximum-Sharpe (tangency) portfolio.");
    else
        FindMaxSharpe(result, means, cov);
    return result;
}

// group: the prices behind the statistics, when there are any, for the checks only they allow.
// limits: nullptr for the long-only frontier without further limits.
TExactFrontier Compute(const std::vector<std::string>& names, const Eigen::VectorXd& means, const Eigen::MatrixXd& cov,
                       double rf, const TAssetGroup* group, const TWeightLimits* limits = nullptr)
{
    const int32_t n = int32_t(means.size());
    if (n == 0)
        return Failure("No assets are loaded.");
    if (!std::isfinite(rf))
        return Failure("The daily risk-free rate is not a finite number.");
    int32_t zeroVarianceAsset = -1;
    if (std::string problem = CheckStatistics(names, means, cov, zeroVarianceAsset); !problem.empty())
        return Failure(std::move(problem));
    // The factorisation that shows the matrix fit goes on beside what follows; its sentence comes
    // first, as its check does.
    TDefiniteCheck definite(names, cov);
    if (std::string problem = group ? CheckIdenticalReturns(*group, names) : std::string(); !problem.empty())
        return Failure(CheckedFirst(definite, std::move(problem)));

    if (limits)
        return ComputeLimited(names, means, cov, rf, *limits, zeroVarianceAsset, definite);

    TExactFrontier result;
    result.RiskFreeRate = rf;

    const double top = means.maxCoeff();
    std::vector<int32_t> tied;
    for (int32_t i = 0; i < n; ++i)
        if (means[i] == top)
            tied.push_back(i);
    if (tied.size() > 1)
        result.Notes.push_back("Assets " + ListOfAssets(names, tied) +
                               " share the highest mean return; the frontier starts at their least-risk mix.");

    // The walk works with the means less the highest one, so that the tied assets' means are 0
    // exactly and close means keep their difference.
    const Eigen::VectorXd shifted = means.array() - top;
    const double rho = RiskFreeShift(cov, zeroVarianceAsset);
    auto walkDown = [&](const std::atomic<bool>& stop) {
        const std::vector<int32_t> start = StartingSet(cov, tied, rho);
        TCriticalLine walk(cov, shifted, rho);
        walk.StopWhen(stop);
        return walk.Walk(start);
    };
    std::vector<TCriticalPoint> points;
    if (std::string problem = WalkBesideCheck(definite, points, walkDown); !problem.empty())
        return Failure(std::move(problem));

    TakePoints(result, points, means);

    if (zeroVarianceAsset >= 0 && means[zeroVarianceAsset] > rf)
        result.Notes.push_back("Asset " + AssetLabel(names, zeroVarianceAsset) +
                               " has no risk and a mean return above the risk-free rate, so the Sharpe "
                               "ratio grows without bound and there is no maximum-Sharpe portfolio.");
    else if (!(top > rf))
        result.Notes.push_back(
            "No asset's mean return exceeds the risk-free rate, so there is no "
            "maximum-Sharpe (tangency) portfolio.");
    else
        FindMaxSharpe(result, means, cov);
    return result;
}

// The input's means and covariances (mirrored from the lower triangle), of the right size.
void TakeStatistics(const TExactFrontierInput& input, Eigen::VectorXd& means, Eigen::MatrixXd& cov)
{
    const std::size_t n = input.Means.size();
    const Eigen::Index size = Eigen::Index(n);
    means.resize(size);
    cov.resize(size, size);
    for (std::size_t i = 0; i < n; ++i) {
        means[Eigen::Index(i)] = input.Means[i];
        for (std::size_t j = 0; j <= i; ++j) {
            const double s = input.Covariances[i * n + j];
            cov(Eigen::Index(i), Eigen::Index(j)) = s;
            cov(Eigen::Index(j), Eigen::Index(i)) = s;
        }
    }
}

}  // namespace

TExactFrontier ExactFrontier(const TExactFrontierInput& input)
{
    const std::size_t n = input.Means.size();
    if (input.Covariances.size() != n * n)
        return Failure("The covariance matrix does not have one row and one column per asset.");
    Eigen::VectorXd means;
    Eigen::MatrixXd cov;
    TakeStatistics(input, means, cov);
    return Compute(input.Names, means, cov, input.RiskFreeRate, nullptr);
}

namespace {

TExactFrontier ExactFrontierOfGroup(const TAssetGroup& group, const TParameters& params, const TWeightLimits* limits)
{
    const int32_t n = group.FCount;
    if (n <= 0)
        return Failure("No assets are loaded.");
    double rf = 0.0;
    try {
        rf = DailyRiskFreeRate(params);
    } catch (const EMathError& e) {
        return Failure(std::string("The daily risk-free rate cannot be computed from the parameters: ") + e.what() +
                       ".");
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i)
        names.push_back(group.Item(i).FName);
    if (std::string problem = CheckObservationCount(group); !problem.empty())
        return Failure(std::move(problem));

    Eigen::VectorXd means(n);
    Eigen::MatrixXd cov(n, n);
    for (int32_t i = 0; i < n; ++i) {
        means[i] = group.FMeanReturns.FData[i][0];
        for (int32_t j = 0; j <= i; ++j) {
            const double s = group.FCovariances.FData[i][j];
            cov(i, j) = s;
            cov(j, i) = s;
        }
    }
    return Compute(names, means, cov, rf, &group, limits);
}

}  // namespace

TExactFrontier ExactFrontier(const TAssetGroup& group, const TParameters& params)
{
    return ExactFrontierOfGroup(group, params, nullptr);
}

TExactRiskReturn ExactFrontierAt(const TExactFrontier& frontier, std::size_t segment, double t)
{
    const TExactTurningPoint& a = frontier.TurningPoints[segment];
    const TExactTurningPoint& b = frontier.TurningPoints[segment + 1];
    const TExactSegment& s = frontier.Segments[segment];
    const double variance = a.StdDev * a.StdDev + 2.0 * t * s.VarianceSlope + t * t * s.VarianceCurvature;
    return {std::sqrt(std::max(variance, 0.0)), a.Return + t * (b.Return - a.Return)};
}

TExactFrontier ExactFrontier(const TExactFrontierInput& input, const TWeightLimits& limits)
{
    if (limits.Unlimited())
        return ExactFrontier(input);
    const std::size_t n = input.Means.size();
    if (input.Covariances.size() != n * n)
        return Failure("The covariance matrix does not have one row and one column per asset.");
    if (std::string problem = LimitsShapeProblem(limits, n); !problem.empty())
        return Failure(std::move(problem));
    if (std::string problem = WeightLimitsProblem(limits, input.Names); !problem.empty())
        return Failure(std::move(problem));
    Eigen::VectorXd means;
    Eigen::MatrixXd cov;
    TakeStatistics(input, means, cov);
    return Compute(input.Names, means, cov, input.RiskFreeRate, nullptr, &limits);
}

TExactFrontier ExactFrontier(const TAssetGroup& group, const TParameters& params, const TWeightLimits& limits)
{
    if (limits.Unlimited())
        return ExactFrontier(group, params);
    const int32_t n = group.FCount;
    if (n <= 0)
        return Failure("No assets are loaded.");
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i)
        names.push_back(group.Item(i).FName);
    if (std::string problem = LimitsShapeProblem(limits, std::size_t(n)); !problem.empty())
        return Failure(std::move(problem));
    if (std::string problem = WeightLimitsProblem(limits, names); !problem.empty())
        return Failure(std::move(problem));
    return ExactFrontierOfGroup(group, params, &limits);
}

}  // namespace pelmora
