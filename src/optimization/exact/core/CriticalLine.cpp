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

// How close to 0 a condition counts as at 0 at a turning point: in units of weight (weights add
// up to 1), and as a share of the size of S w for the prices and multipliers. Well above the
// rounding of a face, well below any difference the optimality conditions can see.
constexpr double WeightAtZero = 1e-11;
constexpr double PriceAtZero = 1e-11;

// Each asset and each group has three conditions, numbered 3 i + kind: its weight (or sum) above
// the lower limit, below the upper limit, and the price of its side (eta, or the multiplier of
// its row) of the right sign.
enum TConditionKind : int32_t { AboveLower = 0, BelowUpper = 1, PriceSign = 2 };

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

// A condition of the current face that must stay >= 0 as lambda falls, c(lambda) = A + lambda B,
// and what reaching 0 changes.
struct TCriticalLine::TCondition {
    double A = 0.0, B = 0.0;
    int32_t Id = -1;
    int32_t Other = -1;   // for a pair of bounds on the budget's multiplier, the second item's number
    bool Weight = false;  // a weight or a sum, else a price or a multiplier
    TChange First, Second;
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
    FSettled.assign(3 * (std::size_t(FN) + FGroupLower.size()), 0);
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
    if (const int32_t riskless = FSet.RisklessPosition(); riskless >= 0) {
        FAlpha.setZero();
        FAlpha[riskless] = 1.0;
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

void TCriticalLine::Face()
{
    if (!FLimited) {
        TrackedFace();
        return;
    }
    if (SolveFace() > RefinementDrift) {
        FSet.Refactor();
        SolveFace();
    }
    Prices();
}

// Every condition of the current face, in a fixed order (which decides between events at the
// same lambda): the free weights, the fixed assets' prices, the groups, and without the budget
// row the pairs of bounds on its multiplier.
template <typename TVisit>
void TCriticalLine::Conditions(TVisit&& visit) const
{
    const std::vector<int32_t>& free = FSet.Assets();
    const int32_t k = int32_t(free.size());
    const std::size_t groups = FGroupSide.size();
    const int32_t groupBase = 3 * FN;
    const bool budget = !FRows.empty() && FRows.front() < 0;
    std::vector<int32_t> groupRow(groups, -1);
    for (std::size_t c = 0; c < FRows.size(); ++c)
        if (FRows[c] >= 0)
            groupRow[std::size_t(FRows[c])] = int32_t(c);

    // A free weight stays within its limits (an upper limit of 100 % cannot bind).
    for (int32_t p = 0; p < k; ++p) {
        const int32_t asset = free[std::size_t(p)];
        visit(TCondition{
            FAlpha[p] - FLower[asset], FBeta[p], 3 * asset + AboveLower, -1, true, {FixChange, p, AtLower}, {}});
        if (FUpper[asset] < 1.0)
            visit(TCondition{
                FUpper[asset] - FAlpha[p], -FBeta[p], 3 * asset + BelowUpper, -1, true, {FixChange, p, AtUpper}, {}});
    }
    // A fixed asset's eta keeps its sign, where its multiplier is known.
    for (int32_t j = 0; j < FN; ++j) {
        const int8_t side = FSide[std::size_t(j)];
        if (side == Free || side == Pinned)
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
        const double a = FOutside(j, 0) - multiplierA;
        const double b = FOutside(j, 1) - FMeans[j] - multiplierB;
        visit(side == AtLower ? TCondition{a, b, 3 * j + PriceSign, -1, false, {FreeChange, j, 0}, {}}
                              : TCondition{-a, -b, 3 * j + PriceSign, -1, false, {FreeChange, j, 0}, {}});
    }
    // Groups: a held group's multiplier keeps its sign, a free group's sum stays within its limits.
    std::vector<double> sumA(groups, 0.0), sumB(groups, 0.0);
    for (int32_t p = 0; p < k; ++p) {
        const int32_t g = FGroupOf[std::size_t(free[std::size_t(p)])];
        if (g >= 0) {
            sumA[std::size_t(g)] += FAlpha[p];
            sumB[std::size_t(g)] += FBeta[p];
        }
    }
    for (std::size_t g = 0; g < groups; ++g) {
        const int32_t id = groupBase + 3 * int32_t(g);
        const int8_t side = FGroupSide[g];
        if (side != 0) {
            if (!budget)
                continue;
            const double a = FGamma(groupRow[g], 0), b = FGamma(groupRow[g], 1);
            const TChange release{ReleaseGroupChange, int32_t(g), 0};
            visit(side < 0 ? TCondition{a, b, id + PriceSign, -1, false, release, {}}
                           : TCondition{-a, -b, id + PriceSign, -1, false, release, {}});
        } else if (FGroupFree[g] > 0) {
            const double a = FGroupFixed[g] + sumA[g], b = sumB[g];
            if (FGroupUpper[g] < std::numeric_limits<double>::infinity())
                visit(TCondition{
                    FGroupUpper[g] - a, -b, id + BelowUpper, -1, true, {HoldGroupChange, int32_t(g), AtUpper}, {}});
            if (FGroupLower[g] > -std::numeric_limits<double>::infinity())
                visit(TCondition{
                    a - FGroupLower[g], b, id + AboveLower, -1, true, {HoldGroupChange, int32_t(g), AtLower}, {}});
        }
    }
    // Without the budget row: the fixed assets outside held groups and the held groups bound
    // gamma_0 from above and below, each bound affine in lambda, and each bound from below must
    // stay under each one from above. Where they meet, both sides move: the two assets join, or
    // the groups are let go.
    if (!budget) {
        struct TBound {
            double A, B;
            int32_t Id;
            TChange Change;
        };
        std::vector<TBound> above, below;  // gamma_0 >= A + lambda B, gamma_0 <= A + lambda B
        for (int32_t j = 0; j < FN; ++j) {
            const int8_t side = FSide[std::size_t(j)];
            const int32_t g = FGroupOf[std::size_t(j)];
            if (side == Free || side == Pinned || (g >= 0 && groupRow[std::size_t(g)] >= 0))
                continue;
            (side == AtUpper ? above : below)
                .push_back({FOutside(j, 0), FOutside(j, 1) - FMeans[j], 3 * j + PriceSign, {FreeChange, j, 0}});
        }
        for (std::size_t g = 0; g < groups; ++g)
            if (groupRow[g] >= 0)
                (FGroupSide[g] > 0 ? above : below)
                    .push_back({FGamma(groupRow[g], 0),
                                FGamma(groupRow[g], 1),
                                groupBase + 3 * int32_t(g) + PriceSign,
                                {ReleaseGroupChange, int32_t(g), 0}});
        for (const TBound& p : above)
            for (const TBound& q : below)
                visit(TCondition{-(p.A - q.A), -(p.B - q.B), p.Id, q.Id, false, p.Change, q.Change});
    }
}

bool TCriticalLine::Settled(const TCondition& condition) const
{
    if (FSettled[std::size_t(condition.Id)] != 0)
        return true;
    if (condition.Other < 0)
        return false;
    return FSettled[std::size_t(condition.Other)] != 0 ||
           std::find(FSettledPairs.begin(), FSettledPairs.end(), std::make_pair(condition.Id, condition.Other)) !=
               FSettledPairs.end();
}

// The conditions that an event puts at 0 by construction: the price of an item that has gone to a
// limit, the weight or sum of one that has left it. Before the event is applied.
std::vector<int32_t> TCriticalLine::Changed(const TEvent& event) const
{
    std::vector<int32_t> ids;
    const int32_t groupBase = 3 * FN;
    for (const TChange& change : {event.First, event.Second}) {
        const std::size_t index = std::size_t(change.Index);
        switch (change.Kind) {
        case NoChange:
            break;
        case FixChange:
            ids.push_back(3 * FSet.Assets()[index] + PriceSign);
            break;
        case FreeChange:
            ids.push_back(3 * change.Index + (FSide[index] == AtUpper ? BelowUpper : AboveLower));
            break;
        case HoldGroupChange:
            ids.push_back(groupBase + 3 * change.Index + PriceSign);
            break;
        case ReleaseGroupChange:
            ids.push_back(groupBase + 3 * change.Index + (FGroupSide[index] > 0 ? BelowUpper : AboveLower));
            break;
        }
    }
    return ids;
}

// The size of the terms of the prices: of the part that does not move with lambda (S w at
// lambda = 0) and of the part that does (per unit of lambda). A price counts as 0 against their
// sum at lambda; its value at lambda = 0 against the first alone, for the turning points far out
// where lambda times a slope that is only rounding would hide any price.
std::pair<double, double> TCriticalLine::PriceScale() const
{
    double fixedPart = 0.0, movingPart = 0.0;
    for (int32_t j = 0; j < FN; ++j) {
        movingPart = std::max(movingPart, std::abs(FMeans[j]));
        if (FSide[std::size_t(j)] != Free) {
            fixedPart = std::max(fixedPart, std::abs(FOutside(j, 0)));
            movingPart = std::max(movingPart, std::abs(FOutside(j, 1)));
        }
    }
    for (Eigen::Index c = 0; c < FGamma.rows(); ++c) {
        fixedPart = std::max(fixedPart, std::abs(FGamma(c, 0)));
        movingPart = std::max(movingPart, std::abs(FGamma(c, 1)));
    }
    return {fixedPart, movingPart};
}

// Marks the conditions at 0 at lambda that stay >= 0 just below it as settled, and hands the ones
// at 0 that would go negative as lambda falls to `fail`. A condition at 0 stays >= 0 below lambda
// when it is >= 0 at lambda = 0 too (it is affine in lambda); a slope that rounding alone puts on
// the wrong side counts as none. A condition clearly below 0 is no event of this turning point
// and is left alone: where the limits at which the weights sit depend on each other (a group at
// a limit whose members all sit at limits of their own holds its sum without a row), the face's
// multipliers are one choice among several, and changing sides there would make the weights jump.
template <typename TFail>
void TCriticalLine::MarkSettled(double lambda, TFail&& fail)
{
    const auto [fixedPart, movingPart] = PriceScale();
    const double priceNow = PriceAtZero * (fixedPart + lambda * movingPart);
    const double priceAtZeroLambda = PriceAtZero * fixedPart;
    std::fill(FSettled.begin(), FSettled.end(), 0);
    FSettledPairs.clear();
    Conditions([&](const TCondition& c) {
        const double tolerance = c.Weight ? WeightAtZero : priceNow;
        const double now = c.A + lambda * c.B;
        if (now > tolerance || now < -tolerance)
            return;
        if (c.A >= -(c.Weight ? WeightAtZero : priceAtZeroLambda))
            Keep(c);
        else
            fail(c);
    });
}

void TCriticalLine::Keep(const TCondition& condition)
{
    if (condition.Other < 0)
        FSettled[std::size_t(condition.Id)] = 1;
    else
        FSettledPairs.emplace_back(condition.Id, condition.Other);
}

// At a turning point (lambda > 0), after its events: the face must hold just below lambda, so
// every condition at 0 there must stay >= 0 as lambda falls. Where several conditions meet at one
// lambda the events taken one at a time need not get there: then one item among those that fail
// changes its side, and the face is solved again, until none fails. The item is the one with the
// lowest number; should that come back to a face it has seen (the limits can make the conditions
// at 0 depend on each other, a group at a limit with each member at one of its own), the items
// whose weight or sum fails go first instead, from the face the events left. The conditions at 0
// that hold are kept from being events of the face again: they are there by construction, and
// rounding must not make them due at once. True when the walk goes on from the face the events
// left.
bool TCriticalLine::Settle(double lambda)
{
    const std::vector<int8_t> side = FSide, groupSide = FGroupSide;
    for (const bool weightsFirst : {false, true}) {
        std::vector<std::vector<int8_t>> seen;
        for (;;) {
            bool failed = false;
            TEvent change;
            int64_t changeKey = std::numeric_limits<int64_t>::max();
            MarkSettled(lambda, [&](const TCondition& c) {
                failed = true;
                int64_t key = c.Other < 0 ? int64_t(c.Id) : int64_t(std::min(c.Id, c.Other));
                if (weightsFirst && !c.Weight)
                    key += 3 * (int64_t(FN) + int64_t(FGroupSide.size()));
                if (key < changeKey) {
                    changeKey = key;
                    change.Lambda = lambda;
                    change.First = c.First;
                    change.Second = c.Second;
                }
            });
            if (!failed)
                return seen.empty() && !weightsFirst;
            std::vector<int8_t> state = FSide;
            state.insert(state.end(), FGroupSide.begin(), FGroupSide.end());
            if (std::find(seen.begin(), seen.end(), state) != seen.end())
                break;
            seen.push_back(std::move(state));
            Apply(change);
            Face();
        }
        Restore(side, groupSide);
        Face();
    }
    // Neither order found a face that holds below lambda: the walk goes on from the face the events
    // left, with every condition at 0 kept from being due again at once.
    MarkSettled(lambda, [&](const TCondition& c) { Keep(c); });
    return true;
}

// Back to the sides of every asset and group of an earlier face.
void TCriticalLine::Restore(const std::vector<int8_t>& side, const std::vector<int8_t>& groupSide)
{
    for (int32_t j = 0; j < FN; ++j)
        if (FSide[std::size_t(j)] != Free && side[std::size_t(j)] == Free)
            FreeAsset(j);
    for (int32_t j = 0; j < FN; ++j) {
        const int8_t now = FSide[std::size_t(j)], then = side[std::size_t(j)];
        if (now == then)
            continue;
        if (now != Free)
            FreeAsset(j);
        const std::vector<int32_t>& free = FSet.Assets();
        FixAsset(int32_t(std::find(free.begin(), free.end(), j) - free.begin()), then);
    }
    for (std::size_t g = 0; g < groupSide.size(); ++g)
        SetGroupSide(int32_t(g), groupSide[g]);
}

TCriticalLine::TEvent TCriticalLine::NextEvent(double lambdaNow) const
{
    TEvent best;
    // An event that rounding puts above the current lambda is due now.
    Conditions([&](const TCondition& c) {
        double lambda = 0.0;
        if (c.B > 0.0)
            lambda = -c.A / c.B;
        else if (c.Other >= 0 && c.B == 0.0 && c.A < 0.0)
            lambda = lambdaNow;  // two parallel bounds on the budget's multiplier that have crossed
        else
            return;
        if (Settled(c))
            return;
        lambda = std::min(lambda, lambdaNow);
        if (lambda > best.Lambda) {
            best.Lambda = lambda;
            best.First = c.First;
            best.Second = c.Second;
        }
    });
    return best;
}

void TCriticalLine::Apply(const TEvent& event)
{
    for (const TChange& change : {event.First, event.Second}) {
        switch (change.Kind) {
        case NoChange:
            break;
        case FixChange:
            FixAsset(change.Index, change.Side);
            break;
        case FreeChange:
            FreeAsset(change.Index);
            break;
        case HoldGroupChange:
            SetGroupSide(change.Index, change.Side);
            break;
        case ReleaseGroupChange:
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
    std::vector<int32_t> changed;
    double lambdaNow = std::numeric_limits<double>::infinity();
    // Every turning point changes the sides of one asset or group and a face never comes back on
    // the way down, so a walk far longer than this has met a cycle of rounding errors.
    const int64_t maxSteps = 50 * (int64_t(FN) + int64_t(FGroupSide.size())) + 100;
    for (int64_t step = 0;; ++step) {
        if (step > maxSteps)
            throw ECriticalLine(
                "The exact frontier cannot be computed: the critical line algorithm did not "
                "reach the minimum-variance portfolio.");
        Face();
        // The items the events changed are at 0 by construction, whatever rounding makes of
        // them, as long as the walk goes on from the face the events left. At the start itself
        // (lambda unbounded) no other condition is looked at.
        const bool eventsFace = std::isfinite(lambdaNow) ? Settle(lambdaNow) : true;
        if (!std::isfinite(lambdaNow)) {
            std::fill(FSettled.begin(), FSettled.end(), 0);
            FSettledPairs.clear();
        }
        if (eventsFace)
            for (const int32_t id : changed)
                FSettled[std::size_t(id)] = 1;
        const TEvent event = NextEvent(lambdaNow);

        const bool last = event.First.Kind == NoChange;
        // Several events at the same lambda are one turning point.
        if (last || event.Lambda < lambdaNow) {
            const bool fixes = event.First.Kind == FixChange;
            points.push_back(Point(event.Lambda, fixes ? event.First.Index : -1, fixes ? event.First.Side : 0));
        }
        if (last)
            break;
        changed = Changed(event);
        Apply(event);
        lambdaNow = event.Lambda;
    }
    return points;
}

}  // namespace pelmora
