#pragma once
// The exact long-only efficient frontier (weights w >= 0 that sum to 1) of the loaded assets, by
// the critical line algorithm, with its minimum-variance and maximum-Sharpe portfolios.
//
// Everything is in daily units, like the simulation's optima: mean daily returns, daily standard
// deviations and the daily risk-free rate; the Sharpe ratio is (return - rf) / std. dev.
//
// The frontier is a chain of turning points. Between two neighbouring turning points the same
// assets are held and the weights move along a straight line, so the return changes linearly
// and the variance quadratically (ExactFrontierAt draws any point in between).
//
// Failures are not exceptions: a result whose Error is not empty carries one sentence that names
// the cause (a missing statistic, a singular or not positive semi-definite covariance matrix,
// ...) and nothing else. Notes are remarks on a valid result, such as why there is no
// maximum-Sharpe portfolio.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/exact/core/WeightLimits.h"

namespace pelmora {

struct TExactPortfolio {
    // One weight per asset in the group's order. They sum to 1 (within 1e-12), none is negative,
    // and an asset the portfolio does not hold has the weight 0.0 exactly.
    std::vector<double> Weights;
    double Return = 0.0;  // mean daily return
    double StdDev = 0.0;  // daily standard deviation
};

struct TExactTurningPoint : TExactPortfolio {
    // The trade-off at which the portfolio is optimal: among all long-only portfolios it
    // minimises variance / 2 - Lambda * return. It falls from the first turning point to 0 at
    // the minimum-variance portfolio.
    double Lambda = 0.0;
};

struct TExactTangency : TExactPortfolio {
    double Sharpe = 0.0;  // (Return - risk-free rate) / StdDev
};

// The variance along the stretch from turning point k to k + 1: with t from 0 to 1 the weights
// are w_k + t (w_k+1 - w_k), and the variance is Var_k + 2 t VarianceSlope + t^2 VarianceCurvature.
struct TExactSegment {
    double VarianceSlope = 0.0;      // w_k' S (w_k+1 - w_k)
    double VarianceCurvature = 0.0;  // (w_k+1 - w_k)' S (w_k+1 - w_k), never negative
};

struct TExactFrontier {
    std::string Error;               // empty when the frontier was computed
    std::vector<std::string> Notes;  // one sentence each
    double RiskFreeRate = 0.0;       // the daily risk-free rate used for the Sharpe ratio
    // From the portfolio with the highest mean return down to the minimum-variance portfolio,
    // which is the last one; a single point when the asset with the highest mean also has the
    // least risk.
    std::vector<TExactTurningPoint> TurningPoints;
    std::vector<TExactSegment> Segments;  // TurningPoints.size() - 1 entries
    TExactPortfolio MinVariance;
    // Absent when no asset's mean return exceeds the risk-free rate, or when an asset without
    // risk earns more than it (the Sharpe ratio then has no maximum); Notes say which.
    std::optional<TExactTangency> MaxSharpe;

    bool Ok() const { return Error.empty(); }
};

// Statistics given directly, for callers that hold no asset group.
struct TExactFrontierInput {
    std::vector<std::string> Names;  // for the messages; may be empty ("asset 1", "asset 2", ...)
    std::vector<double> Means;       // n mean daily returns
    // n x n, row by row. Only the diagonal and the lower triangle are read, as the simulation
    // reads them; the upper triangle is taken to mirror the lower one.
    std::vector<double> Covariances;
    double RiskFreeRate = 0.0;  // daily
};

TExactFrontier ExactFrontier(const TExactFrontierInput& input);

// The group's FMeanReturns and FCovariances with DailyRiskFreeRate(params). When the group holds
// prices it also refuses data whose covariance matrix is singular however it is computed: fewer
// than N + 2 observations for N assets, or two assets with identical returns.
TExactFrontier ExactFrontier(const TAssetGroup& group, const TParameters& params);

// The same within weight limits (one entry per asset). Unlimited() limits give the long-only
// frontier above; limits no portfolio can meet give the sentence of WeightLimitsProblem.
TExactFrontier ExactFrontier(const TExactFrontierInput& input, const TWeightLimits& limits);
TExactFrontier ExactFrontier(const TAssetGroup& group, const TParameters& params, const TWeightLimits& limits);

struct TExactRiskReturn {
    double StdDev = 0.0;
    double Return = 0.0;
};

// The point of the frontier a fraction t (0 to 1) of the way from turning point `segment` to the
// next one; t = 0 and t = 1 give the turning points themselves. Needs segment + 1 < count.
TExactRiskReturn ExactFrontierAt(const TExactFrontier& frontier, std::size_t segment, double t);

}  // namespace pelmora
