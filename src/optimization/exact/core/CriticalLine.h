#pragma once
// The walk along the long-only efficient frontier, for ExactFrontier.cpp only (it shows Eigen,
// which the rest of the program does not see).
//
// For a trade-off lambda >= 0 the frontier portfolio minimises w'Sw/2 - lambda mu'w subject to
// sum(w) = 1 and w >= 0. While the set F of held ("free") assets stays the same, the optimality
// conditions
//     S_FF w_F - gamma 1 = lambda mu_F,   1'w_F = 1,   w_B = 0
// give weights w_F = alpha + lambda beta and a multiplier gamma = gamma_a + lambda gamma_b, both
// affine in lambda. Each asset outside F has the price eta_j = (S w)_j - lambda mu_j - gamma of
// being left out, also affine in lambda, that must stay >= 0. Walking lambda down from the
// highest-mean portfolio, F changes where a held weight reaches 0 (the asset leaves) or where an
// asset's eta reaches 0 (it joins); these are the turning points. The walk ends at lambda = 0,
// the minimum-variance portfolio.
//
// The linear systems use the Cholesky factor of S_FF + rho 11', kept up to date as assets join
// and leave (a new row when one joins, a rank-one update when one leaves), and one step of
// iterative refinement against S itself. The shift rho 11' changes nothing on sum(w) = 1 except
// gamma, and keeps the factor positive definite when F holds an asset without variance.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <Eigen/Dense>

namespace pelmora {

// The walk could not go on: a face too close to singular, or no end after many steps. The
// message is one sentence for the user.
class ECriticalLine : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCriticalPoint {
    double Lambda = 0.0;
    Eigen::VectorXd Weights;  // all n assets; 0.0 exactly outside the held set
    double Variance = 0.0;
    // For the stretch from the previous point to this one (not for the first point):
    // d = w - w_prev, slope = w_prev' S d, curvature = d' S d.
    double SegmentSlope = 0.0;
    double SegmentCurvature = 0.0;
};

class TCriticalLine {
public:
    // cov: n x n, symmetric and positive definite on the assets with variance; at most one asset
    // may have zero variance (and then rho > 0). means may be shifted by any constant.
    TCriticalLine(const Eigen::MatrixXd& cov, const Eigen::VectorXd& means, double rho);

    // Walks from the portfolio held by `start` (assets of equal mean, the highest; their
    // least-variance mix, every one with a positive weight) down to lambda = 0.
    std::vector<TCriticalPoint> Walk(const std::vector<int32_t>& start);

private:
    void Join(int32_t asset);
    void Leave(int32_t position);
    void Refactor();
    void Solve(Eigen::Ref<Eigen::MatrixXd> x) const;
    void SolveFace();
    void Products();

    const Eigen::MatrixXd& FCov;
    const Eigen::VectorXd& FMeans;
    const double FRho;
    const int32_t FN;

    std::vector<int32_t> FFree;  // held assets, in the order of the factor's rows
    std::vector<char> FIsFree;
    Eigen::MatrixXd FL;    // top-left k x k: lower Cholesky factor of S_FF + rho 11'
    Eigen::MatrixXd FS;    // top-left k x k: S_FF in the same order
    int32_t FUpdates = 0;  // joins and leaves since the last full factorisation

    // The current face: w_F = FAlpha + lambda FBeta, gamma = FGammaA + lambda FGammaB.
    Eigen::VectorXd FU;  // (S_FF + rho 11')^-1 1
    double FSumU = 0.0;
    Eigen::VectorXd FAlpha, FBeta;
    double FGammaA = 0.0, FGammaB = 0.0;
    Eigen::VectorXd FSAlpha, FSBeta;  // S(:, F) alpha and S(:, F) beta, all n rows
};

}  // namespace pelmora
