/*
 * Builds the fixed data for the chart tests. MakeFourAssets writes four assets' names, daily
 * means, correlations and covariances into a group. FillRun then sets the chart bounds for a given
 * size, draws a fixed pseudo-random stream of long-only portfolios and counts each one that lands
 * inside the chart into the density matrix, as a run would. Because the seed is fixed, every call
 * with the same inputs gives the same matrix and the same best Sharpe portfolio.
 */
#include "ChartTestData.h"

#include <cmath>
#include <cstdint>

#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/core/PortfolioMath.h"

using namespace pelmora;

namespace pelmora::test {

void MakeFourAssets(TAssetGroup& group)
{
    const double means[4] = {-0.0002, 0.0006, 0.0004, 0.0010};
    const double sd[4] = {0.010, 0.015, 0.012, 0.020};
    const double corr[4][4] = {{1.0, 0.3, 0.2, 0.1}, {0.3, 1.0, 0.4, 0.2}, {0.2, 0.4, 1.0, 0.3}, {0.1, 0.2, 0.3, 1.0}};
    group.SetAssetCount(4);
    for (int i = 0; i < 4; ++i) {
        group.Item(i).FName = "Asset " + std::to_string(i + 1);
        group.FMeanReturns.FData[i][0] = means[i];
        for (int j = 0; j < 4; ++j) {
            group.FCorrelations.FData[i][j] = corr[i][j];
            // Covariance is correlation times both standard deviations, e.g. assets 1 and 2: 0.3 ×
            // 0.010 × 0.015 = 0.000045; the diagonal gives each variance, 0.010² = 0.0001.
            group.FCovariances.FData[i][j] = corr[i][j] * sd[i] * sd[j];
        }
    }
}

void FillRun(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params, int width, int height,
             int portfolios)
{
    LoadImageBasicParameters_Markowitz(state, group, width, height);
    // One cell more than the largest row and column, so indices 0 to ChartMaxRow and 0 to
    // ChartMaxColumn are all valid.
    state.DensityMatrix.Allocate(state.ChartMaxRow + 1, state.ChartMaxColumn + 1);
    // Start at the int32 extremes so that the first counted cell sets both DensityMin and
    // DensityMax.
    state.DensityMin = 2147483647;
    state.DensityMax = -2147483647;
    const double rf = DailyRiskFreeRateForDrawing(params);
    // Start far below any real ratio so that the first portfolio always becomes the optimum.
    group.SharpeOptimum = -1e300;

    const int n = group.FCount;
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential step; the uint32_t arithmetic wraps modulo 2^32, and dividing by
        // 2^32 gives a value in [0, 1).
        seed = seed * 134775813u + 1u;
        return seed / 4294967296.0;
    };
    std::vector<double> w(std::size_t(n), 0.0);
    for (int k = 0; k < portfolios; ++k) {
        // Skewed weights reach the edges of the feasible area as well as its middle.
        double sum = 0;
        for (double& x : w) {
            const double u = next();
            x = u * u * u;
            sum += x;
        }
        double ret = 0, var = 0;
        for (int i = 0; i < n; ++i) {
            // Dividing by the sum makes the weights add up to 1, all of them non-negative.
            w[i] /= sum;
            ret += w[i] * group.FMeanReturns.FData[i][0];
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                var += w[i] * w[j] * group.FCovariances.FData[i][j];
        const double sd = std::sqrt(var);
        const double sharpe = (ret - rf) / sd;
        if (sharpe > group.SharpeOptimum) {
            group.SharpeOptimum = sharpe;
            group.SharpeOptimumReturn = ret;
            group.SharpeOptimumStdDev = sd;
        }
        const int column = int(sd * state.ChartPixelsPerUnitX);
        // Rows count down from the top: a return equal to ChartMaxY gives row 0, lower returns
        // give larger rows.
        const int row = int((state.ChartMaxY - ret) * state.ChartInvRangeY * state.ChartMaxRow);
        // Portfolios outside the chart area are skipped and are not counted into the density
        // bounds.
        if (row < 0 || column < 0 || row > state.ChartMaxRow || column > state.ChartMaxColumn)
            continue;
        const int32_t c = ++state.DensityMatrix[row][column];
        state.DensityMin = std::min(state.DensityMin, c);
        state.DensityMax = std::max(state.DensityMax, c);
    }
}

}  // namespace pelmora::test
