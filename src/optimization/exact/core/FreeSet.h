#pragma once
// The held ("free") assets of the critical line walk and the linear algebra on them, for
// CriticalLine.cpp only (it shows Eigen, which the rest of the program does not see).
//
// The free-set system is solved with the Cholesky factor of S_FF + rho 11', kept up to date as
// assets join and leave: a new row when one joins, a rank-one update by plane rotations when one
// leaves, both O(F^2) for F held assets. The factor is rebuilt from S_FF only every
// max(128, F) changes (so that its O(F^3) cost is O(F^2) a change on average) or when the walk
// sees the rounding errors of the updates grow.
//
// The prices of leaving an asset out need S(B, F) x for the assets B outside the set. The held
// assets' columns of the covariance matrix are kept with the held assets' rows moved to the
// front (a swap of two rows and a column copied in, O(n), when an asset joins or leaves), so that
// S(B, F) is one contiguous block and the product one pass over (n - F) x F numbers.
//
// The walk without limits needs nothing but K^-1 1, K^-1 mu_F and their products with S(B, F)
// (see Track): kept up to date by rank-one terms, they cost two triangular solves and one
// product with one column per change. The solves and products run in the kernels of
// FrontierKernel.h.
//
// Once it holds OutsideRowsFrom assets, few assets having left it on the way (FreeSet.cpp), and
// without a shift (no asset without variance), the tracking walk keeps the factor with a row for
// every asset instead, computed afresh at that point (and afterwards only every max(128, F) leaving
// assets, or on drift): the held assets' rows form the Cholesky factor L of S_FF, an outside
// asset's row is S(j, F) L^-T. A joining asset's row of the factor is then already there, so no
// solve is needed to find it, and the new column below it is what the covariances outside keep
// beyond the set (their Schur complement), which is also all the tracked products need. The rows
// are kept in place order, the held assets first in the order of the factor.
//
// That complement is kept as a matrix C of the outside places, less the products of the
// factor's columns up to the last PanelColumns-th join: a join reads its column of C and takes
// off the few columns since (one pass over (n - F) x at most PanelColumns numbers), and every
// PanelColumns joins those columns' products leave C at once, in blocks that stay in the cache.
// A leaving asset's column of the factor, rotated into the others, leaves its rank-one part
// behind in C. That costs O(n^2) a leaving asset where the held assets' columns cost O(n F),
// which is why the set keeps to those while few assets are held (a walk that turns mostly on
// assets leaving and coming back holds few at a time).
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <Eigen/Dense>

#include "optimization/exact/core/WorkMatrix.h"

namespace pelmora {

// The walk could not go on: a face too close to singular, or no end after many steps. The
// message is one sentence for the user.
class ECriticalLine : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The walk was told to stop (TCriticalLine::StopWhen); the caller knows why.
class EWalkStopped : public std::exception {
public:
    const char* what() const noexcept override { return "The critical line walk was stopped."; }
};

class TFreeSet {
public:
    // cov: n x n, symmetric; positive definite on the assets with variance. rho >= 0, positive
    // when an asset without variance may be held.
    TFreeSet(const Eigen::MatrixXd& cov, double rho);

    // Held assets in the order of the factor's rows ("positions").
    const std::vector<int32_t>& Assets() const { return FFree; }
    int32_t Size() const { return int32_t(FFree.size()); }
    bool Holds(int32_t asset) const { return FPos[std::size_t(asset)] < Size(); }
    // The position of the held asset without variance, -1 when none is held.
    int32_t RisklessPosition() const;

    void Join(int32_t asset);
    void Leave(int32_t position);
    // A full factorisation of S_FF + rho 11'; throws ECriticalLine when it is singular.
    void Refactor();

    // x := (S_FF + rho 11')^-1 x, column by column, x in factor order.
    void Solve(Eigen::Ref<Eigen::MatrixXd> x) const;
    // out := S_FF x (without the shift), both in factor order; x has two columns.
    void TimesHeld(const Eigen::MatrixXd& x, Eigen::MatrixXd& out) const;
    // out.row(j) := S(j, F) x for every asset j outside the set (x in factor order, two columns; out n rows;
    // the rows of held assets are left as they are).
    void TimesOutside(const Eigen::MatrixXd& x, Eigen::MatrixXd& out) const;

    // Right-hand sides the set follows as assets join and leave (the walk without limits has
    // only two: ones and the means): Y = K^-1 B_F, K = S_FF + rho 11', for B given per asset
    // (n x 2), and P = S(j, F) Y for every asset j outside the set. A join or a leave changes Y
    // by a rank-one term, u (z1 z2) with u = K^-1 times the joining asset's column or a column of
    // K^-1 for a leaving one, and P by S(B, F) u times the same: two triangular solves and one
    // product over the covariances outside, one column each, instead of solving and multiplying
    // afresh. (With the factor's outside rows a join needs one solve and C's column, a leave one
    // solve with the factor that no longer holds the asset, and the asset's new column of C.)
    // Every RefreshEvery changes, and after each full factorisation, both are computed afresh; an
    // update that had drifted from the fresh values further than rounding allows refactors first.
    void Track(const Eigen::MatrixXd& perAsset);
    const Eigen::MatrixXd& TrackedSolution() const { return FY; }  // k x 2, in factor order
    const Eigen::MatrixXd& TrackedProducts() const { return FP; }  // n x 2 by asset; held rows stale

private:
    void Swap(int32_t a, int32_t b);  // two places of the reordered copy (or of the factor's rows)
    void JoinWithOutsideRows(int32_t asset);
    void LeaveWithOutsideRows(int32_t position);
    void RefactorWithOutsideRows();
    void RefreshWithOutsideRows(Eigen::MatrixXd& y);
    Eigen::RowVector2d BorderTracked(int32_t asset, const Eigen::RowVector2d& cy, double pivot,
                                     const Eigen::VectorXd& u);
    Eigen::RowVector2d UnborderTracked(Eigen::Index p, const Eigen::VectorXd& v);
    Eigen::RowVector2d DropTracked(Eigen::Index p, const Eigen::VectorXd& u);
    void RemoveTrackedRow(Eigen::Index p);
    void AfterLeave(int32_t asset);
    void TakeOutsideRows();
    void SwapOutside(int32_t first, int32_t other);  // two outside places of C, `first` the first of all
    void SubtractPanel();                            // the panel's products leave C
    void RefreshTracked();
    // out := S(j, F) x for the assets j in places `from` to n - 1, in place order, where x
    // holds one weight for each of the first x.size() held assets in factor order.
    void TimesOutsideOne(const Eigen::VectorXd& x, Eigen::Index from, Eigen::VectorXd& out) const;

    const Eigen::MatrixXd& FCov;
    const double FRho;
    const int32_t FN;
    int32_t FRiskless = -1;  // the asset without variance, -1 for none

    std::vector<int32_t> FFree;  // held assets, in the order of the factor's rows
    TWorkArea FLArea;
    TWorkMatrix FL{nullptr, 0, 0};  // top-left k x k: lower Cholesky factor of S_FF + rho 11'
    bool FOutsideRows = false;      // FL has a row for every asset, in place order (see above)
    int32_t FLeft = 0;              // assets that have left the set
    int32_t FUpdates = 0;           // joins and leaves since the last full factorisation

    // FOrdered = the held assets' columns of the covariances with the asset FAt[p] in place p; the
    // held assets take the first Size() places (in any order), FPos[asset] is the place of an
    // asset. The columns from Size() on are room to grow, as are the factor's.
    TWorkArea FOrderedArea;
    TWorkMatrix FOrdered{nullptr, 0, 0};
    std::vector<int32_t> FPos, FAt;
    mutable Eigen::MatrixXd FScratch, FScratchOut;
    Eigen::VectorXd FColumn;  // a joining asset's Schur complement column, outside places
    // The outside places' Schur complement of S_FF in S, lower triangle (see above), less the
    // factor's columns from FPanel on.
    TWorkArea FCArea;
    TWorkMatrix FC{nullptr, 0, 0};
    int32_t FPanel = 0;
    std::vector<double> FProductsScratch;
    std::vector<double> FPanelRows;  // a leaving asset's copy of the panel's outside rows

    bool FTracking = false;
    Eigen::MatrixXd FRight;  // n x 2, the tracked right-hand sides by asset
    Eigen::MatrixXd FY, FP;
    int32_t FSinceRefresh = 0;
};

}  // namespace pelmora
