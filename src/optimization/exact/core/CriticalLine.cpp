#include "optimization/exact/core/CriticalLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora {

namespace {

// A correction by the step of iterative refinement above this share of the solution means that
// the updated factor has drifted from S_FF: it is then computed afresh.
constexpr double RefinementDrift = 1e-8;

// The residual of the face's equations, as a share of their largest term, above which one step of
// iterative refinement is taken: a few units of rounding.
constexpr double RefineAbove = 1e-15;

// The fixed assets' product S w_B is updated as they change; it is summed afresh this often so
// that the rounding errors of the updates cannot pile up.
constexpr int32_t ChangesBeforeFixedProduct = 64;

// What the last event did to an asset or group: 0 nothing, -1 / +1 it left its lower / upper
// limit, JustFixed it went to a limit.
constexpr int8_t JustFixed = 3;

enum TChangeKind : int8_t { NoChange, FixChange, FreeChange, HoldGroupChange, ReleaseGroupChange };

struct TChange {
    TChangeKind Kind = NoChange;
    int32_t Index = -1;  // a position in the free set (FixChange), an asset or a group
    int8_t Side = 0;
};

}  // namespace

struct TCriticalLine::TEvent {
    double Lambda = 0.0;
    TChange First, Second;  // an event that closes the budget's interval changes two things
};

TCriticalLine::TCriticalLine(const Eigen::MatrixXd& cov, const Eigen::VectorXd& means, double rho,
                             const TWalkLimits* limits)
    : FCov(cov), FMeans(means), FRho(rho), FN(int32_t(means.size())), FLimited(limits != nullptr), FSet(cov, rho)
{
    if (limits) {
        FLower = limits->Lower;
        FUpper = limits->Upper;
        FGroupOf = limits->Group;
        FGroupLower = limits->GroupLower;
        FGroupUpper = limits->GroupUpper;
    } else {
        FLower = Eigen::VectorXd::Zero(FN);
        FUpper = Eigen::VectorXd::Ones(FN);
        FGroupOf.assign(std::size_t(FN), -1);
    }
    FSide.assign(std::size_t(FN), AtLower);
    FGroupSide.assign(FGroupLower.size(), 0);
    FGroupFree.assign(FGroupLower.size(), 0);
    FGroupFixed.assign(FGroupLower.size(), 0.0);
    FFixedProduct = Eigen::VectorXd::Zero(FN);
    FJustChanged.assign(std::size_t(FN) + FGroupLower.size(), 0);
    if (!FLimited) {
        Eigen::MatrixXd right(FN, 2);
        right.col(0).setOnes();
        right.col(1) = FMeans;
        FSet.Track(right);
    }
}

double TCriticalLine::Value(int32_t asset) const
{
    return FSide[std::size_t(asset)] == AtUpper ? FUpper[asset] : FLower[asset];
}

void TCriticalLine::FreeAsset(int32_t asset)
{
    const double v = Value(asset);
    if (v != 0.0) {
        FFixedProduct -= v * FCov.col(asset);
        ++FFixedChanges;
    }
    FSide[std::size_t(asset)] = Free;
    FSet.Join(asset);
    const int32_t g = FGroupOf[std::size_t(asset)];
    if (g >= 0)
        ++FGroupFree[std::size_t(g)];
    if (g < 0 || FGroupSide[std::size_t(g)] == 0)
        ++FLooseFree;
}

void TCriticalLine::FixAsset(int32_t position, int8_t side)
{
    const int32_t asset = FSet.Assets()[std::size_t(position)];
    FSet.Leave(position);
    FSide[std::size_t(asset)] = side;
    const double v = Value(asset);
    if (v != 0.0) {
        FFixedProduct += v * FCov.col(asset);
        ++FFixedChanges;
    }
    const int32_t g = FGroupOf[std::size_t(asset)];
    if (g < 0 || FGroupSide[std::size_t(g)] == 0)
        --FLooseFree;
    if (g >= 0 && --FGroupFree[std::size_t(g)] == 0)
        FGroupSide[std::size_t(g)] = 0;  // its members' limits now hold the group's sum
}

void TCriticalLine::SetGroupSide(int32_t group, int8_t side)
{
    int8_t& now = FGroupSide[std::size_t(group)];
    if (now == 0 && side != 0)
        FLooseFree -= FGroupFree[std::size_t(group)];
    else if (now != 0 && side == 0)
        FLooseFree += FGroupFree[std::size_t(group)];
    now = side;
}

// The face's weights and multipliers: with K = S_FF + rho 11' (the shift changes nothing while
// 1'w_F is fixed, and keeps K positive definite when an asset without variance is free),
//     K x = f + rho s 1 + E gamma,   E'x = r,   s = 1'x,
// solved through Y = K^-1 E and the small matrix M = E'Y for two right-hand sides at once: the
// part that does not move with lambda (f = -S_FB w_B) and the part that does (f = mu_F). One step
// of iterative refinement against S itself follows.
double TCriticalLine::SolveFace()
{
    const std::vector<int32_t>& free = FSet.Assets();
    const Eigen::Index k = Eigen::Index(free.size());
    const std::size_t groups = FGroupSide.size();

    if (FFixedChanges >= ChangesBeforeFixedProduct) {
        FFixedProduct.setZero();
        for (int32_t j = 0; j < FN; ++j)
            if (FSide[std::size_t(j)] != Free && Value(j) != 0.0)
                FFixedProduct += Value(j) * FCov.col(j);
        FFixedChanges = 0;
    }
    double fixedTotal = 0.0;
    std::fill(FGroupFixed.begin(), FGroupFixed.end(), 0.0);
    if (FLimited)
        for (int32_t j = 0; j < FN; ++j)
            if (FSide[std::size_t(j)] != Free) {
                fixedTotal += Value(j);
                if (FGroupOf[std::size_t(j)] >= 0)
                    FGroupFixed[std::size_t(FGroupOf[std::size_t(j)])] += Value(j);
            }

    FRows.clear();
    if (FLooseFree > 0)
        FRows.push_back(-1);
    for (std::size_t g = 0; g < groups; ++g)
        if (FGroupSide[g] != 0)
            FRows.push_back(int32_t(g));
    const Eigen::Index m = Eigen::Index(FRows.size());

    Eigen::MatrixXd E(k, m), f(k, 2), r(m, 2);
    for (Eigen::Index c = 0; c < m; ++c) {
        const int32_t row = FRows[std::size_t(c)];
        for (Eigen::Index p = 0; p < k; ++p)
            E(p, c) = row < 0 || FGroupOf[std::size_t(free[std::size_t(p)])] == row ? 1.0 : 0.0;
        r(c, 0) = row < 0 ? 1.0 - fixedTotal
                          : (FGroupSide[std::size_t(row)] < 0 ? FGroupLower[std::size_t(row)]
                                                              : FGroupUpper[std::size_t(row)]) -
                                FGroupFixed[std::size_t(row)];
        r(c, 1) = 0.0;
    }
    for (Eigen::Index p = 0; p < k; ++p) {
        const int32_t asset = free[std::size_t(p)];
        f(p, 0) = FLimited ? -FFixedProduct[asset] : 0.0;
        f(p, 1) = FMeans[asset];
    }
    const double sums[2] = {1.0 - fixedTotal, 0.0};

    Eigen::MatrixXd Y = E;
    FSet.Solve(Y);
    const Eigen::MatrixXd M = E.transpose() * Y;
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(M);
    auto solve = [&](const Eigen::MatrixXd& rhs, const Eigen::MatrixXd& rows, const double* s, Eigen::MatrixXd& x,
                     Eigen::MatrixXd& gamma) {
        x = rhs;
        if (FRho != 0.0)
            for (Eigen::Index c = 0; c < 2; ++c)
                x.col(c).array() += FRho * s[c];
        FSet.Solve(x);
        const Eigen::MatrixXd t = rows - E.transpose() * x;
        if (m == 1)
            gamma = t / M(0, 0);
        else if (m > 1)
            gamma = ldlt.solve(t);
        else
            gamma.resize(0, 2);
        x += Y * gamma;
    };

    // One step of iterative refinement, where the residual against S itself is more than
    // rounding: the updated factor is not S_FF to the last digit.
    Eigen::MatrixXd x, gamma, dx, dgamma, sx;
    solve(f, r, sums, x, gamma);
    FSet.TimesHeld(x, sx);
    const Eigen::MatrixXd eg = E * gamma;
    const Eigen::MatrixXd residual = f + eg - sx;
    const double scale =
        k == 0 ? 0.0 : std::max({f.cwiseAbs().maxCoeff(), eg.cwiseAbs().maxCoeff(), sx.cwiseAbs().maxCoeff()});
    double drift = 0.0;
    if (k > 0 && residual.cwiseAbs().maxCoeff() > RefineAbove * scale) {
        const Eigen::MatrixXd rowResidual = r - E.transpose() * x;
        const double sumResidual[2] = {sums[0] - x.col(0).sum(), sums[1] - x.col(1).sum()};
        solve(residual, rowResidual, sumResidual, dx, dgamma);
        x += dx;
        gamma += dgamma;
        const double size = x.cwiseAbs().maxCoeff();
        drift = size == 0.0 ? 0.0 : dx.cwiseAbs().maxCoeff() / size;
    }

    FAlpha = x.col(0);
    FBeta = x.col(1);
    FGamma = gamma;

    // With the asset without variance held, the least-variance portfolio of the face is that
    // asset alone, exactly: rounding must not leave traces of the others, for each trace would
    // be a turning point of its own on the way to lambda = 0.
    if (!FLimited) {
        const auto riskless = std::find_if(free.begin(), free.end(), [&](int32_t a) { return FCov(a, a) == 0.0; });
        if (riskless != free.end()) {
            FAlpha.setZero();
            FAlpha[riskless - free.begin()] = 1.0;
            FGamma(0, 0) = 0.0;
        }
    }
    return drift;
}

// Without limits the face has the budget row alone, and everything follows from the free set's
// tracked y1 = K^-1 1 and ym = K^-1 mu_F with t1 = 1'y1, tm = 1'ym: alpha = y1 / t1,
// beta = ym - y1 tm / t1, gamma = (1 / t1 - rho, -tm / t1), and the prices from S(B, F) y1 and
// S(B, F) ym alike. O(n) a step beyond the free set's own updates.
void TCriticalLine::TrackedFace()
{
    const Eigen::MatrixXd& y = FSet.TrackedSolution();
    const Eigen::MatrixXd& products = FSet.TrackedProducts();
    const double t1 = y.col(0).sum();
    const double tm = y.col(1).sum();
    FRows.assign(1, -1);
    FAlpha = y.col(0) / t1;
    FBeta = y.col(1) - y.col(0) * (tm / t1);
    FGamma.resize(1, 2);
    FGamma(0, 0) = 1.0 / t1 - FRho;
    FGamma(0, 1) = -tm / t1;
    FOutside.resize(FN, 2);
    FOutside.col(0) = products.col(0) / t1;
    FOutside.col(1) = products.col(1) - products.col(0) * (tm / t1);

    // With the asset without variance held, the least-variance portfolio of the face is that
    // asset alone, exactly (see SolveFace); its covariances are all 0.
    const std::vector<int32_t>& free = FSet.Assets();
    const auto riskless = std::find_if(free.begin(), free.end(), [&](int32_t a) { return FCov(a, a) == 0.0; });
    if (riskless != free.end()) {
        FAlpha.setZero();
        FAlpha[riskless - free.begin()] = 1.0;
        FGamma(0, 0) = 0.0;
        FOutside.col(0).setZero();
    }
}

void TCriticalLine::Prices()
{
    FOutside.resize(FN, 2);
    Eigen::MatrixXd ab(FAlpha.size(), 2);
    ab.col(0) = FAlpha;
    ab.col(1) = FBeta;
    FSet.TimesOutside(ab, FOutside);
    if (FLimited)
        for (int32_t j = 0; j < FN; ++j)
            if (FSide[std::size_t(j)] != Free)
                FOutside(j, 0) += FFixedProduct[j];
}

TCriticalLine::TEvent TCriticalLine::NextEvent(double lambdaNow) const
{
    const std::vector<int32_t>& free = FSet.Assets();
    const int32_t k = int32_t(free.size());
    const std::size_t groups = FGroupSide.size();
    TEvent best;
    // An event that rounding puts above the current lambda is due now.
    auto consider = [&](double lambda, TChange first, TChange second = {}) {
        lambda = std::min(lambda, lambdaNow);
        if (lambda > best.Lambda) {
            best.Lambda = lambda;
            best.First = first;
            best.Second = second;
        }
    };
    const bool budget = !FRows.empty() && FRows.front() < 0;
    std::vector<int32_t> groupRow(groups, -1);
    for (std::size_t c = 0; c < FRows.size(); ++c)
        if (FRows[c] >= 0)
            groupRow[std::size_t(FRows[c])] = int32_t(c);
    auto changed = [&](std::size_t item) { return FJustChanged[item] != 0; };
    auto cameFrom = [&](std::size_t item, int8_t side) { return FJustChanged[item] == side; };

    // A free weight reaches a limit. The asset or group that has just changed sides is not
    // considered again at once for the limit it has just left: its weight, eta or multiplier is
    // there only by construction. (It may well reach its other limit next.)
    for (int32_t p = 0; p < k; ++p) {
        const int32_t asset = free[std::size_t(p)];
        if (FBeta[p] > 0.0 && !cameFrom(std::size_t(asset), AtLower))
            consider((FLower[asset] - FAlpha[p]) / FBeta[p], {FixChange, p, AtLower});
        else if (FBeta[p] < 0.0 && FUpper[asset] < 1.0 && !cameFrom(std::size_t(asset), AtUpper))
            consider((FUpper[asset] - FAlpha[p]) / FBeta[p], {FixChange, p, AtUpper});
    }
    // A fixed asset's eta reaches 0, where its multiplier is known.
    for (int32_t j = 0; j < FN; ++j) {
        const int8_t side = FSide[std::size_t(j)];
        if (side == Free || side == Pinned || changed(std::size_t(j)))
            continue;
        const int32_t g = FGroupOf[std::size_t(j)];
        const int32_t row = g >= 0 ? groupRow[std::size_t(g)] : -1;
        if (!budget && row < 0)
            continue;
        double multiplierA = budget ? FGamma(0, 0) : 0.0;
        double multiplierB = budget ? FGamma(0, 1) : 0.0;
        if (row >= 0) {
            multiplierA += FGamma(row, 0);
            multiplierB += FGamma(row, 1);
        }
        const double slope = FOutside(j, 1) - FMeans[j] - multiplierB;
        if (side == AtLower ? slope > 0.0 : slope < 0.0)
            consider(-(FOutside(j, 0) - multiplierA) / slope, {FreeChange, j, 0});
    }
    // Groups: a held group's multiplier reaches 0, a free group's sum reaches a limit.
    std::vector<double> sumA(groups, 0.0), sumB(groups, 0.0);
    for (int32_t p = 0; p < k; ++p) {
        const int32_t g = FGroupOf[std::size_t(free[std::size_t(p)])];
        if (g >= 0) {
            sumA[std::size_t(g)] += FAlpha[p];
            sumB[std::size_t(g)] += FBeta[p];
        }
    }
    for (std::size_t g = 0; g < groups; ++g) {
        const int8_t side = FGroupSide[g];
        if (side != 0) {
            if (!budget || changed(std::size_t(FN) + g))
                continue;
            const double a = FGamma(groupRow[g], 0), b = FGamma(groupRow[g], 1);
            if (side < 0 ? b > 0.0 : b < 0.0)
                consider(-a / b, {ReleaseGroupChange, int32_t(g), 0});
        } else if (FGroupFree[g] > 0) {
            const double a = FGroupFixed[g] + sumA[g], b = sumB[g];
            if (b < 0.0 && FGroupUpper[g] < std::numeric_limits<double>::infinity() &&
                !cameFrom(std::size_t(FN) + g, AtUpper))
                consider((FGroupUpper[g] - a) / b, {HoldGroupChange, int32_t(g), AtUpper});
            else if (b > 0.0 && FGroupLower[g] > -std::numeric_limits<double>::infinity() &&
                     !cameFrom(std::size_t(FN) + g, AtLower))
                consider((FGroupLower[g] - a) / b, {HoldGroupChange, int32_t(g), AtLower});
        }
    }
    // Without the budget row: the fixed assets outside held groups and the held groups bound
    // gamma_0 from above and below, each bound affine in lambda. Where a bound from below meets one
    // from above, both sides move: the two assets join, or the groups are let go.
    if (!budget) {
        struct TBound {
            double A, B;
            TChange Change;
        };
        std::vector<TBound> above, below;  // gamma_0 >= A + lambda B, gamma_0 <= A + lambda B
        for (int32_t j = 0; j < FN; ++j) {
            const int8_t side = FSide[std::size_t(j)];
            const int32_t g = FGroupOf[std::size_t(j)];
            if (side == Free || side == Pinned || changed(std::size_t(j)) || (g >= 0 && groupRow[std::size_t(g)] >= 0))
                continue;
            (side == AtUpper ? above : below)
                .push_back({FOutside(j, 0), FOutside(j, 1) - FMeans[j], {FreeChange, j, 0}});
        }
        for (std::size_t g = 0; g < groups; ++g)
            if (groupRow[g] >= 0 && !changed(std::size_t(FN) + g))
                (FGroupSide[g] > 0 ? above : below)
                    .push_back({FGamma(groupRow[g], 0), FGamma(groupRow[g], 1), {ReleaseGroupChange, int32_t(g), 0}});
        for (const TBound& p : above)
            for (const TBound& q : below) {
                const double a = p.A - q.A, b = p.B - q.B;
                if (b < 0.0)
                    consider(-a / b, p.Change, q.Change);
                else if (b == 0.0 && a > 0.0)
                    consider(lambdaNow, p.Change, q.Change);
            }
    }
    return best;
}

void TCriticalLine::Apply(const TEvent& event)
{
    std::fill(FJustChanged.begin(), FJustChanged.end(), 0);
    for (const TChange& change : {event.First, event.Second}) {
        switch (change.Kind) {
        case NoChange:
            break;
        case FixChange: {
            const int32_t asset = FSet.Assets()[std::size_t(change.Index)];
            FixAsset(change.Index, change.Side);
            FJustChanged[std::size_t(asset)] = JustFixed;
            break;
        }
        case FreeChange:
            FJustChanged[std::size_t(change.Index)] = FSide[std::size_t(change.Index)];  // the side it leaves
            FreeAsset(change.Index);
            break;
        case HoldGroupChange:
            SetGroupSide(change.Index, change.Side);
            FJustChanged[std::size_t(FN + change.Index)] = JustFixed;
            break;
        case ReleaseGroupChange:
            FJustChanged[std::size_t(FN + change.Index)] = FGroupSide[std::size_t(change.Index)];
            SetGroupSide(change.Index, 0);
            break;
        }
    }
}

// The portfolio of the current face at lambda, its variance and the stretch from the previous
// one.
TCriticalPoint TCriticalLine::Point(double lambda, int32_t fixedPosition, int8_t fixedSide)
{
    const std::vector<int32_t>& free = FSet.Assets();
    const Eigen::Index k = Eigen::Index(free.size());
    Eigen::VectorXd w = Eigen::VectorXd::Zero(FN);
    for (int32_t j = 0; j < FN; ++j)
        if (FSide[std::size_t(j)] != Free)
            w[j] = Value(j);
    for (Eigen::Index p = 0; p < k; ++p) {
        const int32_t asset = free[std::size_t(p)];
        double v = FAlpha[p] + lambda * FBeta[p];
        if (p == fixedPosition)
            v = fixedSide == AtUpper ? FUpper[asset] : FLower[asset];
        w[asset] = FLimited ? std::clamp(v, FLower[asset], FUpper[asset]) : std::max(v, 0.0);
    }
    const double sum = w.sum();
    if (!FLimited)
        w /= sum;

    // S w from the face's equations: (S w)_F = lambda mu_F + E gamma on the free assets, the
    // products of the walk elsewhere; O(n), where multiplying by S would cost n x F.
    Eigen::VectorXd sw(FN);
    for (int32_t j = 0; j < FN; ++j)
        sw[j] = FOutside(j, 0) + lambda * FOutside(j, 1);
    for (Eigen::Index p = 0; p < k; ++p) {
        const int32_t asset = free[std::size_t(p)];
        double v = lambda * FMeans[asset];
        for (std::size_t c = 0; c < FRows.size(); ++c) {
            const int32_t row = FRows[c];
            if (row < 0 || FGroupOf[std::size_t(asset)] == row)
                v += FGamma(Eigen::Index(c), 0) + lambda * FGamma(Eigen::Index(c), 1);
        }
        sw[asset] = v;
    }
    if (!FLimited)
        sw /= sum;

    TCriticalPoint point;
    point.Lambda = lambda;
    double variance = 0.0;
    for (int32_t j = 0; j < FN; ++j)
        if (w[j] != 0.0)
            variance += w[j] * sw[j];
    point.Variance = std::max(variance, 0.0);
    if (FPrevWeights.size() == FN) {
        double slope = 0.0, curvature = 0.0;
        for (int32_t i = 0; i < FN; ++i) {
            const double d = w[i] - FPrevWeights[i];
            if (d != 0.0) {
                slope += d * FPrevSw[i];
                curvature += d * (sw[i] - FPrevSw[i]);
            }
        }
        point.SegmentSlope = slope;
        point.SegmentCurvature = std::max(curvature, 0.0);
    }
    FPrevSw = std::move(sw);
    point.Weights = w;
    FPrevWeights = std::move(w);
    return point;
}

std::vector<TCriticalPoint> TCriticalLine::Walk(const std::vector<int32_t>& start)
{
    TWalkStart s;
    s.Free = start;
    s.Side.assign(std::size_t(FN), AtLower);
    return Walk(s);
}

std::vector<TCriticalPoint> TCriticalLine::Walk(const TWalkStart& start)
{
    for (int32_t j = 0; j < FN; ++j) {
        FSide[std::size_t(j)] = FLower[j] == FUpper[j] ? Pinned : start.Side[std::size_t(j)] > 0 ? AtUpper : AtLower;
        if (Value(j) != 0.0)
            FFixedProduct += Value(j) * FCov.col(j);
    }
    for (std::size_t g = 0; g < FGroupSide.size() && g < start.GroupSide.size(); ++g)
        FGroupSide[g] = start.GroupSide[g];
    for (int32_t asset : start.Free)
        FreeAsset(asset);

    std::vector<TCriticalPoint> points;
    double lambdaNow = std::numeric_limits<double>::infinity();
    // Every turning point changes the sides of one asset or group and a face never comes back on
    // the way down, so a walk far longer than this has met a cycle of rounding errors.
    const int64_t maxSteps = 50 * (int64_t(FN) + int64_t(FGroupSide.size())) + 100;
    for (int64_t step = 0;; ++step) {
        if (step > maxSteps)
            throw ECriticalLine(
                "The exact frontier cannot be computed: the critical line algorithm did not "
                "reach the minimum-variance portfolio.");
        if (!FLimited) {
            TrackedFace();
        } else {
            if (SolveFace() > RefinementDrift) {
                FSet.Refactor();
                SolveFace();
            }
            Prices();
        }
        const TEvent event = NextEvent(lambdaNow);

        const bool last = event.First.Kind == NoChange;
        // Several events at the same lambda are one turning point.
        if (last || event.Lambda < lambdaNow) {
            const bool fixes = event.First.Kind == FixChange;
            points.push_back(Point(event.Lambda, fixes ? event.First.Index : -1, fixes ? event.First.Side : 0));
        }
        if (last)
            break;
        Apply(event);
        lambdaNow = event.Lambda;
    }
    return points;
}

}  // namespace pelmora
