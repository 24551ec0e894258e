#include "optimization/chart/core/Frontier.h"

#include <cmath>

#include "model/RealMatrix.h"

namespace pelmora {

std::optional<TFrontierCoefficients> FrontierCoefficients(const TAssetGroup& group)
{
    const int32_t n = group.FCount;
    const TRealMatrix& cov = group.FCovariances;
    const TRealMatrix& means = group.FMeanReturns;
    if (n <= 0 || cov.FRowCount != n || cov.FColumnCount != n || means.FRowCount < n || means.FColumnCount < 1)
        return std::nullopt;

    TRealMatrix M;
    if (M.InverseOfMatrix(cov) < 0)
        return std::nullopt;

    TFrontierCoefficients f;
    double A = 0.0, B = 0.0, C = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double mu_i = means.FData[i][0];
        for (int32_t j = 0; j < n; ++j) {
            const double mu_j = means.FData[j][0];
            const double m = M.FData[j][i];
            A = A + m * mu_i;
            B = B + m * mu_i * mu_j;
            C = C + m;
        }
    }
    f.A = A;
    f.B = B;
    f.C = C;
    f.D = B * C - A * A;
    if (!(C > 0.0) || !std::isfinite(C) || !std::isfinite(A) || !std::isfinite(f.D))
        return std::nullopt;
    return f;
}

TRiskReturnPoint MinimumVariancePoint(const TFrontierCoefficients& f) { return {std::sqrt(1 / f.C), f.A / f.C}; }

std::vector<TRiskReturnPoint> FrontierPoints(const TFrontierCoefficients& f, double chartMaxX, int32_t width)
{
    std::vector<TRiskReturnPoint> points;
    if (width <= 0)
        return points;
    points.reserve(std::size_t(width));
    const double sigma0 = std::sqrt(1 / f.C);
    const double D = f.D;
    for (int32_t s = 0; s < width; ++s) {
        const double sigma = width == 1 ? sigma0 : sigma0 + (chartMaxX - sigma0) * s / (width - 1);
        double radicand = sigma * sigma * D * f.C - D;
        if (radicand < 0.0)
            radicand = 0.0;
        points.push_back({sigma, f.A / f.C + (1 / f.C) * std::sqrt(radicand)});
    }
    return points;
}

}  // namespace pelmora
