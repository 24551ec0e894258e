#pragma once
// The checks of the statistics before the exact frontier is walked, for ExactFrontier.cpp. Each
// returns the one sentence to show, or an empty string when the input is fit.
#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "model/AssetGroup.h"

namespace pelmora {

// The asset's name in quotes for a message; "asset 3" style when there are no names.
std::string AssetLabel(const std::vector<std::string>& names, int32_t asset);

// Means and covariances (symmetric, from the lower triangle): every number finite, no negative
// variance, no two assets alike, and at most one asset without variance, which has no covariance
// with any other. zeroVarianceAsset is set to that asset, or -1.
std::string CheckStatistics(const std::vector<std::string>& names, const Eigen::VectorXd& means,
                            const Eigen::MatrixXd& cov, int32_t& zeroVarianceAsset);

// For covariances that pass CheckStatistics: the matrix of the assets with variance positive
// definite, with room to spare for rounding (a Cholesky factorisation in the assets' order).
std::string CheckPositiveDefinite(const std::vector<std::string>& names, const Eigen::MatrixXd& cov);

// CheckPositiveDefinite on a thread of its own while the frontier is walked, where the matrix is
// large enough for that to pay and the processor has a second core: at a thousand assets and
// more it takes a sixth of the time the walk does and needs nothing from it. Failed() turns true
// as soon as the check has failed, so that the walk can stop. names and cov must outlive it; it
// waits for the check when it goes.
class TDefiniteCheck {
public:
    TDefiniteCheck(const std::vector<std::string>& names, const Eigen::MatrixXd& cov);
    ~TDefiniteCheck();
    TDefiniteCheck(const TDefiniteCheck&) = delete;
    TDefiniteCheck& operator=(const TDefiniteCheck&) = delete;

    const std::atomic<bool>& Failed() const { return FFailed; }
    // The sentence, empty when the matrix is fit; waits for the check.
    std::string Result();

private:
    std::atomic<bool> FFailed{false};
    std::future<std::string> FBeside;
    std::string FResult;
};

// Prices whose covariance matrix is singular however it is computed. Too few observations:
// N assets need at least N + 2 prices. Two assets with the same returns: the group's matrix
// stays invertible (its diagonal has the divisor n - 1, the rest n), but only by that quirk.
// A group without dates passes both.
std::string CheckObservationCount(const TAssetGroup& group);
std::string CheckIdenticalReturns(const TAssetGroup& group, const std::vector<std::string>& names);

}  // namespace pelmora
