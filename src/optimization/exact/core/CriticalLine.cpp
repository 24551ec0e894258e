#include "optimization/exact/core/CriticalLine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "optimization/exact/core/LimitedStart.h"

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
// How close the fixed members' weights must add up to a group's limit for the group to count as
// held there by its members (in units of weight).
constexpr double GroupSumAtLimit = 1e-12;

// A portfolio counts as optimal at lambda when no portfolio within the limits lowers the gradient's
// value g'w by more than this share of the size of g's terms: far above the rounding of a face,
// far below what a wrong face costs.
constexpr double OptimalGap = 1e-10;

// How often a stretch that fails its check is found afresh before the walk gives up, and how
// often the lambda of the search is halved toward the turning point.
constexpr int32_t RepairsPerStretch = 4;
constexpr int32_t RepairLambdas = 40;

// How many times lambda mu may exceed S w before the face's S w, their difference, loses digits
// that a portfolio's variance needs.
constexpr double FarOut = 100.0;

// A move of a weight or of a group's sum by less than this (in units of weight) in the active-set
// descent is rounding.
constexpr double StepNoise = 1e-13;

// Each asset and each group has three conditions, numbered 3 i + kind: its weight (or sum) above
// the lower limit, below the upper limit, and the price of its side (eta, or the multiplier of
// its row) of the right sign.
enum TConditionKind : int32_t { AboveLower = 0, BelowUpper = 1, PriceSign = 2 };

enum TChangeKind : int8_t { NoChange, FixChange, FreeChange, HoldGroupChange, ReleaseGroupChange };

struct TChange {
    TChangeKind Kind = NoChange;
    int32_t Index = -1;  // a position in the free set (FixChange), an asset or a group
    int8_t Side = 0;     // for FreeChange, the side at which the asset's group is then held (0: none)
};

// A bound on a multiplier that the equations leave open, affine in lambda, and the change where
// it meets a bound from the other side.
struct TBound {
    double A, B;
    int32_t Id;
    TChange Change;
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
    // A pair of bounds on the multiplier of a group held by its members' limits: settled only as
    // a pair, or with the group's own bound of 0 when the asset has just gone to its limit.
    bool GroupPair = false;
};

TCriticalLine::TCriticalLine(const Eigen::MatrixXd& cov, const Eigen::VectorXd& means, double rho,
                             const TWalkLimits* limits)
    : FCov(cov), FMeans(means), FRho(rho), FN(int32_t(means.size())), FLimited(limits != nullptr), FWalkLimits(limits),
      FSet(cov, rho)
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
    // The scales of the walk's checks: how small a slope of the weights is rounding alone, and up
    // to which lambda the gradient S w - lambda mu still shows S w (beyond it, lambda mu swamps it).
    double meanSize = 0.0, largestVariance = 0.0, leastVariance = std::numeric_limits<double>::infinity();
    for (int32_t j = 0; j < FN; ++j) {
        meanSize = std::max(meanSize, std::abs(FMeans[j]));
        largestVariance = std::max(largestVariance, FCov(j, j));
        if (FCov(j, j) > 0.0)
            leastVariance = std::min(leastVariance, FCov(j, j));
    }
    if (meanSize > 0.0 && std::isfinite(leastVariance)) {
        FBetaNoise = 1e-9 * meanSize / leastVariance;
        FSlopeNoise = 1e-12 * meanSize / leastVariance;
        FCheckableLambda = 1e6 * largestVariance / meanSize;
    }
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

// The face's weights and multipliers within limits (without them, see TrackedFace): with
// K = S_FF + rho 11' (the shift changes nothing while 1'w_F is fixed, and keeps K positive
// definite when an asset without variance is free),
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
    // asset alone, exactly: rounding must not leave traces of the others, for each trace would be a
    // turning point of its own on the way to lambda = 0. Its covariances are all 0.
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
    // Where every free asset shares its rows with assets of the same mean (at the start, for
    // instance), the weights do not move with lambda, and what the solve leaves of their slopes
    // is rounding: far out, lambda times it would shift the weights and make turning points of
    // its own.
    if (FBeta.size() > 0 && FBeta.cwiseAbs().maxCoeff() <= FSlopeNoise)
        FBeta.setZero();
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
    // A group without a free member whose members' limits hold its sum at a limit of its own:
    // its multiplier is not fixed by the equations but lies between the bounds its members' etas
    // put on it (and 0 on one side, unless the group's two limits are one), -1 at its lower limit,
    // +1 at its upper one.
    std::vector<int8_t> heldByMembers(groups, 0);
    std::vector<char> atBothLimits(groups, 0);  // a group whose limits are one: its multiplier has either sign
    if (budget)
        for (std::size_t g = 0; g < groups; ++g)
            if (FGroupSide[g] == 0 && FGroupFree[g] == 0) {
                const double sum = FGroupFixed[g];
                const auto at = [&](double limit) {
                    return std::isfinite(limit) &&
                           std::abs(sum - limit) <= GroupSumAtLimit * std::max(1.0, std::abs(limit));
                };
                heldByMembers[g] = at(FGroupLower[g]) ? int8_t(-1) : at(FGroupUpper[g]) ? int8_t(1) : int8_t(0);
                atBothLimits[g] = at(FGroupLower[g]) && at(FGroupUpper[g]);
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
        if (g >= 0 && heldByMembers[std::size_t(g)] != 0)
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
    // The groups held by their members' limits: each bound on the multiplier from below must stay
    // under each one from above. Where two members' bounds meet, both assets join; where a
    // member's bound meets 0, that asset joins and the group goes free.
    for (std::size_t g = 0; g < groups; ++g) {
        if (heldByMembers[g] == 0)
            continue;
        std::vector<TBound> above, below;  // gamma_g >= A + lambda B, gamma_g <= A + lambda B
        for (int32_t j = 0; j < FN; ++j) {
            const int8_t side = FSide[std::size_t(j)];
            if (FGroupOf[std::size_t(j)] != int32_t(g) || side == Free || side == Pinned)
                continue;
            (side == AtUpper ? above : below)
                .push_back({FOutside(j, 0) - FGamma(0, 0),
                            FOutside(j, 1) - FMeans[j] - FGamma(0, 1),
                            3 * j + PriceSign,
                            {FreeChange, j, 0}});
        }
        if (!atBothLimits[g])
            (heldByMembers[g] < 0 ? above : below).push_back({0.0, 0.0, groupBase + 3 * int32_t(g) + PriceSign, {}});
        for (const TBound& p : above)
            for (const TBound& q : below) {
                if (p.Change.Kind != NoChange && q.Change.Kind != NoChange) {
                    // The multiplier is not 0 where two members' bounds meet: the group keeps its
                    // sum at the limit, now with a row of its own.
                    TChange second = q.Change;
                    second.Side = heldByMembers[g];
                    visit(TCondition{q.A - p.A, q.B - p.B, p.Id, q.Id, false, p.Change, second, true});
                    continue;
                }
                const bool first = p.Change.Kind != NoChange;
                visit(TCondition{q.A - p.A, q.B - p.B, first ? p.Id : q.Id, first ? q.Id : p.Id, false,
                                 first ? p.Change : q.Change, first ? q.Change : p.Change, true});
            }
    }
    // Without the budget row: the fixed assets outside held groups and the held groups bound
    // gamma_0 from above and below, each bound affine in lambda, and each bound from below must
    // stay under each one from above. Where they meet, both sides move: the two assets join, or
    // the groups are let go.
    if (!budget) {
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

// Whether a condition is kept from being an event of the current face. A pair of bounds on the
// budget's multiplier is kept only as a pair that sat at 0: an item that has just changed sides
// leaves its pairs with every other item open, each an event where the two bounds meet.
bool TCriticalLine::Settled(const TCondition& condition) const
{
    if (condition.Other < 0)
        return FSettled[std::size_t(condition.Id)] != 0;
    if (condition.GroupPair)
        return (FSettled[std::size_t(condition.Id)] != 0 && condition.Other >= 3 * FN) ||
               std::find(FSettledPairs.begin(), FSettledPairs.end(), std::make_pair(condition.Id, condition.Other)) !=
                   FSettledPairs.end();
    return std::find(FSettledPairs.begin(), FSettledPairs.end(), std::make_pair(condition.Id, condition.Other)) !=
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
        else if (c.Other >= 0 && c.B == 0.0 && c.A < 0.0 && (std::isfinite(lambdaNow) || !c.GroupPair))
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
            if (change.Side != 0)
                SetGroupSide(FGroupOf[std::size_t(change.Index)], change.Side);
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

// The portfolio of the current face at lambda (all n weights; fixedPosition, when not -1, at the
// limit on fixedSide) and S times it.
void TCriticalLine::FacePortfolio(double lambda, int32_t fixedPosition, int8_t fixedSide, Eigen::VectorXd& w,
                                  Eigen::VectorXd& sw) const
{
    const std::vector<int32_t>& free = FSet.Assets();
    const Eigen::Index k = Eigen::Index(free.size());
    w = Eigen::VectorXd::Zero(FN);
    for (int32_t j = 0; j < FN; ++j)
        if (FSide[std::size_t(j)] != Free)
            w[j] = Value(j);
    for (Eigen::Index p = 0; p < k; ++p) {
        const int32_t asset = free[std::size_t(p)];
        double v = FAlpha[p] + lambda * FBeta[p];
        if (p == fixedPosition)
            v = fixedSide == AtUpper ? FUpper[asset] : FLower[asset];
        w[asset] = FLimited ? v : std::max(v, 0.0);
    }
    if (FLimited) {
        // Far out along lambda alpha + lambda beta loses digits, and the rows of the face (the
        // budget, the sums of held groups) no longer add up to the last digits: what rounding leaves
        // of each row is shared among its free assets, the groups first.
        std::vector<double> rest(FGroupSide.size(), 0.0);
        std::vector<int32_t> sharers(FGroupSide.size(), 0);
        double budgetRest = 1.0;
        int32_t looseSharers = 0;
        for (std::size_t g = 0; g < FGroupSide.size(); ++g)
            if (FGroupSide[g] != 0)
                rest[g] = FGroupSide[g] < 0 ? FGroupLower[g] : FGroupUpper[g];
        for (int32_t j = 0; j < FN; ++j) {
            budgetRest -= w[j];
            if (const int32_t g = FGroupOf[std::size_t(j)]; g >= 0 && FGroupSide[std::size_t(g)] != 0)
                rest[std::size_t(g)] -= w[j];
        }
        for (Eigen::Index p = 0; p < k; ++p) {
            if (p == fixedPosition)
                continue;
            const int32_t g = FGroupOf[std::size_t(free[std::size_t(p)])];
            if (g >= 0 && FGroupSide[std::size_t(g)] != 0)
                ++sharers[std::size_t(g)];
            else
                ++looseSharers;
        }
        for (Eigen::Index p = 0; p < k; ++p) {
            if (p == fixedPosition)
                continue;
            const int32_t asset = free[std::size_t(p)];
            const int32_t g = FGroupOf[std::size_t(asset)];
            if (g >= 0 && FGroupSide[std::size_t(g)] != 0) {
                w[asset] += rest[std::size_t(g)] / sharers[std::size_t(g)];
                budgetRest -= rest[std::size_t(g)] / sharers[std::size_t(g)];
            }
        }
        for (Eigen::Index p = 0; p < k; ++p) {
            const int32_t asset = free[std::size_t(p)];
            const int32_t g = FGroupOf[std::size_t(asset)];
            if (p != fixedPosition && looseSharers > 0 && (g < 0 || FGroupSide[std::size_t(g)] == 0))
                w[asset] += budgetRest / looseSharers;
            w[asset] = std::clamp(w[asset], FLower[asset], FUpper[asset]);
        }
    }
    const double sum = w.sum();
    if (!FLimited)
        w /= sum;

    // S w from the face's equations: (S w)_F = lambda mu_F + E gamma on the free assets, the
    // products of the walk elsewhere; O(n), where multiplying by S would cost n x F.
    sw.resize(FN);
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
}

// The portfolio of the current face at lambda, its variance and the stretch from the previous
// one.
TCriticalPoint TCriticalLine::Point(double lambda, int32_t fixedPosition, int8_t fixedSide)
{
    Eigen::VectorXd w, sw;
    FacePortfolio(lambda, fixedPosition, fixedSide, w, sw);
    // Far out along lambda the face's S w is the small difference of large terms (lambda mu against
    // the multipliers): then the portfolio's variance takes it from S itself, over the assets held.
    if (FLimited && lambda * FMeans.cwiseAbs().maxCoeff() > FarOut * sw.cwiseAbs().maxCoeff()) {
        sw.setZero();
        for (int32_t j = 0; j < FN; ++j)
            if (w[j] != 0.0)
                sw += w[j] * FCov.col(j);
    }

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

// The portfolio within the limits that a linear programme prefers, its values given as an order
// of the assets (`before`: a strict weak order, the better first).
template <typename TBefore>
Eigen::VectorXd TCriticalLine::BestInOrder(TBefore before) const
{
    std::vector<int32_t> order(std::size_t(FN), 0);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), before);
    return BestWithinLimits(*FWalkLimits, order).Weights;
}

// Whether the current face's portfolio at lambda is optimal within the limits. With g = S w -
// lambda mu, w minimises w'Sw/2 - lambda mu'w exactly where it minimises g'x over all portfolios x
// within the limits (the objective is convex), and that linear programme has an exact greedy
// answer. A portfolio outside the limits (a face that went past its own turning point) is not.
bool TCriticalLine::OptimalAt(double lambda) const
{
    if (!(lambda <= FCheckableLambda))
        return true;
    // The face's own conditions (each free weight and each free group's sum within its limits, each
    // price and multiplier of the right sign) are the optimality conditions with one choice of
    // multipliers: where they hold and the weights add up to 1, the portfolio is optimal, and the
    // linear programme is needed only where they do not.
    const std::vector<int32_t>& free = FSet.Assets();
    double total = 0.0;
    for (int32_t j = 0; j < FN; ++j)
        if (FSide[std::size_t(j)] != Free)
            total += Value(j);
    for (std::size_t p = 0; p < free.size(); ++p)
        total += FAlpha[Eigen::Index(p)] + lambda * FBeta[Eigen::Index(p)];
    if (std::abs(total - 1.0) > WeightAtZero)
        return false;
    if (HoldsAt(lambda))
        return true;

    Eigen::VectorXd w, sw;
    FacePortfolio(lambda, -1, 0, w, sw);
    const std::size_t groups = FGroupLower.size();
    std::vector<double> groupSum(groups, 0.0);
    for (int32_t j = 0; j < FN; ++j)
        if (const int32_t g = FGroupOf[std::size_t(j)]; g >= 0)
            groupSum[std::size_t(g)] += w[j];
    for (std::size_t g = 0; g < groups; ++g)
        if (groupSum[g] < FGroupLower[g] - WeightAtZero || groupSum[g] > FGroupUpper[g] + WeightAtZero)
            return false;

    const Eigen::VectorXd gradient = sw - lambda * FMeans;
    double scale = 0.0;
    for (int32_t j = 0; j < FN; ++j)
        scale = std::max({scale, std::abs(sw[j]), std::abs(lambda * FMeans[j])});
    const Eigen::VectorXd best = BestInOrder([&](int32_t a, int32_t b) { return gradient[a] < gradient[b]; });
    return gradient.dot(w - best) <= OptimalGap * scale;
}

// The check of the stretch from the turning point at `upper` down to the next one at `lower`: its
// portfolio halfway and at the lower end (a condition kept from being an event, such as a pair of
// bounds on a multiplier with one item that has just changed sides, can fail anywhere below the
// turning point). Above the first turning point, the portfolio must be the least-variance one
// among those of the highest return: it minimises (S w)'x among them, which the same greedy
// allocation decides with the assets in order of mean and then of (S w)_i.
bool TCriticalLine::StretchOptimal(double upper, double lower) const
{
    if (std::isfinite(upper))
        return OptimalAt(0.5 * (upper + lower)) && OptimalAt(lower);
    if (!HoldsAt(upper))
        return false;
    Eigen::VectorXd w, sw;
    FacePortfolio(0.0, -1, 0, w, sw);
    const Eigen::VectorXd best = BestInOrder(
        [&](int32_t a, int32_t b) { return FMeans[a] != FMeans[b] ? FMeans[a] > FMeans[b] : sw[a] < sw[b]; });
    const double meanScale = FMeans.cwiseAbs().maxCoeff();
    const double swScale = sw.cwiseAbs().maxCoeff();
    return FMeans.dot(best - w) <= OptimalGap * meanScale && sw.dot(w - best) <= OptimalGap * swScale &&
           OptimalAt(lower);
}

// Whether every condition of the current face holds at lambda, within the tolerances of a turning
// point; at lambda = infinity, as lambda grows without bound.
bool TCriticalLine::HoldsAt(double lambda) const
{
    const auto [fixedPart, movingPart] = PriceScale();
    bool holds = true;
    Conditions([&](const TCondition& c) {
        if (!holds)
            return;
        if (std::isfinite(lambda)) {
            const double tolerance = c.Weight ? WeightAtZero : PriceAtZero * (fixedPart + lambda * movingPart);
            holds = c.A + lambda * c.B >= -tolerance;
        } else {
            const double slope = c.Weight ? FBetaNoise : PriceAtZero * movingPart;
            const double value = c.Weight ? WeightAtZero : PriceAtZero * fixedPart;
            holds = c.B > slope || (c.B >= -slope && c.A >= -value);
        }
    });
    return holds;
}

// The optimal face at lambda by an active-set descent from the portfolio w, which must meet the
// limits and sit at the limits of the current face's fixed assets and held groups: move toward
// the face's own optimum until a free weight or a free group's sum meets a limit (which then
// joins the face), and at the face's optimum let go of the fixed asset or held group whose price
// has the wrong sign (the most wrong first; the lowest number first at lambda = infinity and once
// the descent has run long, against cycling among faces of the same portfolio). w follows. False
// when it does not settle.
bool TCriticalLine::OptimalFaceAt(double lambda, Eigen::VectorXd& w)
{
    const std::size_t groups = FGroupLower.size();
    const int64_t plain = 4 * (int64_t(FN) + int64_t(groups)) + 20;
    for (int64_t iteration = 0; iteration < 4 * plain; ++iteration) {
        Face();
        const std::vector<int32_t>& free = FSet.Assets();
        const int32_t k = int32_t(free.size());
        // At lambda = infinity the face's weights run along beta without end, unless beta is only
        // rounding: then toward alpha.
        const bool unbounded = !std::isfinite(lambda) && k > 0 && FBeta.cwiseAbs().maxCoeff() > FBetaNoise;
        Eigen::VectorXd step(k);
        for (int32_t p = 0; p < k; ++p)
            step[p] = unbounded
                          ? FBeta[p]
                          : FAlpha[p] + (std::isfinite(lambda) ? lambda * FBeta[p] : 0.0) - w[free[std::size_t(p)]];

        // How far toward the face's optimum before a limit: the first one met (of several met at
        // once, the first free asset, then the first group).
        double reach = unbounded ? std::numeric_limits<double>::infinity() : 1.0;
        int32_t blockAsset = -1, blockGroup = -1;
        int8_t blockSide = 0;
        // A rate that is only rounding (the sum of a group whose free members trade among
        // themselves, a weight that a face's equations pin where it already is) moves nothing.
        const double noise = unbounded ? FBetaNoise : StepNoise;
        auto consider = [&](double room, double rate, int32_t asset, int32_t group, int8_t side) {
            if (!(rate > noise))
                return;
            const double t = std::max(room, 0.0) / rate;
            if (t < reach) {
                reach = t;
                blockAsset = asset;
                blockGroup = group;
                blockSide = side;
            }
        };
        for (int32_t p = 0; p < k; ++p) {
            const int32_t a = free[std::size_t(p)];
            consider(w[a] - FLower[a], -step[p], a, -1, AtLower);
            consider(FUpper[a] - w[a], step[p], a, -1, AtUpper);
        }
        std::vector<double> sum(groups, 0.0), rate(groups, 0.0);
        for (int32_t j = 0; j < FN; ++j)
            if (const int32_t g = FGroupOf[std::size_t(j)]; g >= 0)
                sum[std::size_t(g)] += w[j];
        for (int32_t p = 0; p < k; ++p)
            if (const int32_t g = FGroupOf[std::size_t(free[std::size_t(p)])]; g >= 0)
                rate[std::size_t(g)] += step[p];
        for (std::size_t g = 0; g < groups; ++g)
            if (FGroupSide[g] == 0 && FGroupFree[g] > 0) {
                consider(sum[g] - FGroupLower[g], -rate[g], -1, int32_t(g), AtLower);
                consider(FGroupUpper[g] - sum[g], rate[g], -1, int32_t(g), AtUpper);
            }

        if (blockAsset >= 0 || blockGroup >= 0) {
            for (int32_t p = 0; p < k; ++p)
                w[free[std::size_t(p)]] += reach * step[p];
            if (blockAsset >= 0) {
                const int32_t position = int32_t(std::find(free.begin(), free.end(), blockAsset) - free.begin());
                FixAsset(position, blockSide);
                w[blockAsset] = Value(blockAsset);
            } else {
                SetGroupSide(blockGroup, blockSide);
            }
            continue;
        }
        if (unbounded)
            return false;
        for (int32_t p = 0; p < k; ++p)
            w[free[std::size_t(p)]] = FAlpha[p] + (std::isfinite(lambda) ? lambda * FBeta[p] : 0.0);

        // At the face's optimum: a price of the wrong sign lets its item go. At lambda = infinity
        // the price's slope decides, and its value where the slope is 0.
        const auto [fixedPart, movingPart] = PriceScale();
        const bool atInfinity = !std::isfinite(lambda);
        const double tolerance = atInfinity ? PriceAtZero * fixedPart : PriceAtZero * (fixedPart + lambda * movingPart);
        const double slopeTolerance = PriceAtZero * movingPart;
        const bool lowestFirst = atInfinity || iteration >= plain;
        TEvent release;
        double worst = -tolerance;
        int32_t worstId = std::numeric_limits<int32_t>::max();
        Conditions([&](const TCondition& c) {
            if (c.Weight)
                return;
            const double value = atInfinity ? (c.B < -slopeTolerance  ? -std::numeric_limits<double>::infinity()
                                               : c.B > slopeTolerance ? 0.0
                                                                      : c.A)
                                            : c.A + lambda * c.B;
            if (!(value < -tolerance))
                return;
            const int32_t id = c.Other < 0 ? c.Id : std::min(c.Id, c.Other);
            if (lowestFirst ? id < worstId : value < worst) {
                worst = value;
                worstId = id;
                release.First = c.First;
                release.Second = c.Second;
            }
        });
        if (release.First.Kind == NoChange)
            return true;
        Apply(release);
    }
    return false;
}

// Finds the face below the turning point at `upper` afresh, for a stretch whose check failed (its
// events ended at `lower`): the optimal face at a lambda inside the stretch, from the turning
// point's portfolio, taken when its conditions hold up to the turning point; else the lambda moves
// toward it. False, with the face as it was, when none is found.
bool TCriticalLine::Repair(double upper, double lower)
{
    const std::vector<int8_t> side = FSide, groupSide = FGroupSide;
    const Eigen::VectorXd& from = std::isfinite(upper) ? FPrevWeights : FStartWeights;
    if (from.size() != FN)
        return false;
    // At the start the descent runs at lambda = infinity itself, once.
    const bool atStart = !std::isfinite(upper);
    double lambda = atStart ? upper : 0.5 * (upper + lower);
    for (int32_t attempt = 0; attempt < (atStart ? 1 : RepairLambdas); ++attempt) {
        Eigen::VectorXd w = from;
        if (OptimalFaceAt(lambda, w) && HoldsAt(upper)) {
            std::fill(FSettled.begin(), FSettled.end(), 0);
            FSettledPairs.clear();
            if (!atStart)
                MarkSettled(upper, [&](const TCondition& c) { Keep(c); });
            return true;
        }
        Restore(side, groupSide);
        Face();
        lambda = 0.5 * (upper + lambda);
    }
    return false;
}

// The next turning point of a walk within limits, once its stretch has been checked (and, where
// the check failed, the face below the last turning point found afresh).
TCriticalLine::TEvent TCriticalLine::CheckedEvent(double lambdaNow, TEvent event)
{
    for (int32_t repair = 0; repair <= RepairsPerStretch; ++repair) {
        if (StretchOptimal(lambdaNow, event.Lambda))
            return event;
        if (repair == RepairsPerStretch || !Repair(lambdaNow, event.Lambda))
            break;
        event = NextEvent(lambdaNow);
    }
    throw ECriticalLine(
        "The exact frontier cannot be computed within these limits: at one of its turning points the "
        "critical line algorithm found no way on that it could show to be optimal.");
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
    FStartWeights = start.Weights;
    for (int32_t asset : start.Free)
        FreeAsset(asset);

    std::vector<TCriticalPoint> points;
    std::vector<int32_t> changed;
    double lambdaNow = std::numeric_limits<double>::infinity();
    // Every turning point changes the sides of one asset or group and a face never comes back on
    // the way down, so a walk far longer than this has met a cycle of rounding errors.
    const int64_t maxSteps = 50 * (int64_t(FN) + int64_t(FGroupSide.size())) + 100;
    for (int64_t step = 0;; ++step) {
        if (FStop && FStop->load(std::memory_order_relaxed))
            throw EWalkStopped();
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
        TEvent event = NextEvent(lambdaNow);
        if (FLimited)
            event = CheckedEvent(lambdaNow, event);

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
