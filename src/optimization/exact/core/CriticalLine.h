#pragma once
// The walk along the long-only efficient frontier, for ExactFrontier.cpp only (it shows Eigen,
// which the rest of the program does not see).
//
// For a trade-off lambda >= 0 the frontier portfolio minimises w'Sw/2 - lambda mu'w subject to
// sum(w) = 1, lower <= w <= upper and, for each group g of assets, L_g <= sum(w_g) <= U_g
// (Markowitz's general form: every asset is free, at its lower or at its upper limit, every
// group is free or holds its sum at a limit). While these sides stay the same, the optimality
// conditions
//     S_FF w_F + S_FB w_B - E gamma = lambda mu_F,   E'w_F = r
// (E: one column of ones for the budget and one per group held at a limit, over the free assets;
// r: what the fixed assets leave of each sum) give weights w_F = alpha + lambda beta and
// multipliers gamma = gamma_a + lambda gamma_b, all affine in lambda. Each fixed asset has the
// price eta_j = (S w)_j - lambda mu_j - (E gamma)_j of being held where it is, also affine in
// lambda, that must stay >= 0 at its lower and <= 0 at its upper limit; the multiplier of a group
// held at its lower limit must stay >= 0, at its upper limit <= 0. Walking lambda down from the
// highest-return portfolio, the sides change where a free weight reaches a limit, a fixed asset's
// eta or a group's multiplier reaches 0, or a free group's sum reaches a limit; these are the
// turning points. The walk ends at lambda = 0, the minimum-variance portfolio.
//
// When every free asset lies in a group held at a limit (at a corner of the limits, for
// instance, where no asset is free) the budget row follows from the group rows and its
// multiplier gamma_0 is not fixed by the equations: any value between the bounds that the fixed
// assets and the groups put on it will do. The walk then follows those bounds, and the next
// turning point is where the interval they leave closes. A group whose members all sit at their
// limits, adding up to a limit of the group's, is held there without a row in the same way: its
// multiplier lies anywhere between the bounds its members (and the sign of the multiplier) put on
// it; where two members' bounds meet, both join and the group is held with a row of its own.
//
// Where several of these conditions reach 0 at the same lambda (a degenerate turning point, as
// with assets of equal means and covariances, or a group whose limit is reached by members at
// their own limits), taking the events one at a time can leave the walk in a face whose
// conditions hold at that lambda but not just below it, and the walk then goes on from a wrong
// portfolio. So after the events of each turning point the face is checked: every condition at 0
// must stay >= 0 as lambda falls. Where one does not, its item changes sides and the face is
// solved again, the item with the lowest number first, until all hold: a principal pivoting on
// the small complementarity problem of the direction of the next stretch. Should a face come
// round again, the weights and sums that fail go first; should that fail too, the walk goes on
// from the face the events left.
//
// With limits, each stretch is then checked: its portfolio halfway down and at its lower end must
// be optimal, which a linear programme decides
// exactly (a portfolio is optimal where no other one within the limits has a lower value of its
// gradient S w - lambda mu, and BestWithinLimits finds the lowest directly); the start must be the
// least-variance portfolio among those of the highest return. Where a check fails, the face below
// the turning point is found afresh by an active-set descent at a lambda inside the stretch (at
// the start, as lambda grows without bound), from the turning point's own portfolio, and taken
// when its conditions hold all the way up to the turning point. A walk that still fails stops
// with an error rather than give a wrong frontier.

#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "optimization/exact/core/FreeSet.h"

namespace pelmora {

struct TCriticalPoint {
    double Lambda = 0.0;
    Eigen::VectorXd Weights;  // all n assets; exactly the limit for an asset at a limit
    double Variance = 0.0;
    // For the stretch from the previous point to this one (not for the first point):
    // d = w - w_prev, slope = w_prev' S d, curvature = d' S d.
    double SegmentSlope = 0.0;
    double SegmentCurvature = 0.0;
};

// The limits as the walk sees them. A group limit that cannot bind (below the sum of its
// members' lower limits, above the sum of their upper ones) is -/+ infinity.
struct TWalkLimits {
    Eigen::VectorXd Lower, Upper;
    std::vector<int32_t> Group;  // per asset, -1 for none
    std::vector<double> GroupLower, GroupUpper;
};

// Where the walk starts: the free assets, the side of each fixed asset (-1 lower, +1 upper) and
// of each group (0 free, -1 at its lower, +1 at its upper limit).
struct TWalkStart {
    std::vector<int32_t> Free;
    std::vector<int8_t> Side;
    std::vector<int8_t> GroupSide;
    Eigen::VectorXd Weights;  // the portfolio itself, all n assets (with limits)
};

class TCriticalLine {
public:
    // cov: n x n, symmetric and positive definite on the assets with variance; at most one asset
    // may have zero variance (and then rho > 0). means may be shifted by any constant. Without
    // limits every asset lies between 0 and 1 and there are no groups.
    TCriticalLine(const Eigen::MatrixXd& cov, const Eigen::VectorXd& means, double rho,
                  const TWalkLimits* limits = nullptr);

    // Walks from the portfolio held by `start` (assets of equal mean, the highest; their
    // least-variance mix, every one with a positive weight) down to lambda = 0.
    std::vector<TCriticalPoint> Walk(const std::vector<int32_t>& start);
    std::vector<TCriticalPoint> Walk(const TWalkStart& start);
    // The walk gives up (throws EWalkStopped) at the first turning point after `flag` turns true.
    void StopWhen(const std::atomic<bool>& flag) { FStop = &flag; }

private:
    struct TEvent;
    struct TCondition;
    enum : int8_t { Free = 0, AtLower = -1, AtUpper = 1, Pinned = 2 };

    double Value(int32_t asset) const;
    void FreeAsset(int32_t asset);
    void FixAsset(int32_t position, int8_t side);
    void SetGroupSide(int32_t group, int8_t side);
    double SolveFace();
    void TrackedFace();
    void Prices();
    void Face();
    template <typename TVisit>
    void Conditions(TVisit&& visit) const;
    bool Settled(const TCondition& condition) const;
    std::vector<int32_t> Changed(const TEvent& event) const;
    std::pair<double, double> PriceScale() const;
    template <typename TFail>
    void MarkSettled(double lambda, TFail&& fail);
    void Keep(const TCondition& condition);
    bool Settle(double lambda);
    void Restore(const std::vector<int8_t>& side, const std::vector<int8_t>& groupSide);
    TEvent NextEvent(double lambdaNow) const;
    void Apply(const TEvent& event);
    void FacePortfolio(double lambda, int32_t fixedPosition, int8_t fixedSide, Eigen::VectorXd& w,
                       Eigen::VectorXd& sw) const;
    TCriticalPoint Point(double lambda, int32_t fixedPosition, int8_t fixedSide);
    template <typename TBefore>
    Eigen::VectorXd BestInOrder(TBefore before) const;
    bool OptimalAt(double lambda) const;
    bool StretchOptimal(double upper, double lower) const;
    bool HoldsAt(double lambda) const;
    bool OptimalFaceAt(double lambda, Eigen::VectorXd& w);
    bool Repair(double upper, double lower);
    TEvent CheckedEvent(double lambdaNow, TEvent event);

    const Eigen::MatrixXd& FCov;
    const Eigen::VectorXd& FMeans;
    const double FRho;
    const int32_t FN;
    const bool FLimited;
    const std::atomic<bool>* FStop = nullptr;
    const TWalkLimits* FWalkLimits = nullptr;
    Eigen::VectorXd FLower, FUpper;
    std::vector<int32_t> FGroupOf;
    std::vector<double> FGroupLower, FGroupUpper;

    TFreeSet FSet;
    std::vector<int8_t> FSide;        // per asset
    std::vector<int8_t> FGroupSide;   // per group
    std::vector<int32_t> FGroupFree;  // free members per group
    std::vector<double> FGroupFixed;  // the fixed members' weights per group
    int32_t FLooseFree = 0;           // free assets in no group held at a limit
    Eigen::VectorXd FFixedProduct;    // S w_B over the fixed assets with a weight, all n rows
    int32_t FFixedChanges = 0;        // updates of FFixedProduct since it was last summed afresh

    // The current face: w_F = FAlpha + lambda FBeta; row multipliers FGamma (a, b columns) for
    // the rows FRows (-1 the budget, else a group).
    Eigen::VectorXd FAlpha, FBeta;
    std::vector<int32_t> FRows;
    Eigen::MatrixXd FGamma;
    Eigen::MatrixXd FOutside;  // S(j, F) [alpha beta] (+ S w_B in column 0) for fixed j
    // The conditions that sit at 0 at the last turning point and stay on their side below it:
    // three per asset, then three per group (see Conditions), and pairs of bounds on the budget's
    // multiplier.
    std::vector<char> FSettled;
    std::vector<std::pair<int32_t, int32_t>> FSettledPairs;
    Eigen::VectorXd FPrevWeights, FPrevSw;  // the last turning point and S times it
    Eigen::VectorXd FStartWeights;          // the portfolio the walk starts from, with limits
    double FBetaNoise = 0.0;                // slopes of weights below this are rounding
    double FSlopeNoise = 0.0;               // ... and certainly so below this
    double FCheckableLambda = std::numeric_limits<double>::infinity();  // see the constructor
};

}  // namespace pelmora
