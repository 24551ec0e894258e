#include "optimization/chart/core/ExactFrontierPath.h"

#include <cmath>

namespace pelmora {

namespace {

// Every stretch is halved at least once, and at most this often: 2^14 pieces cover a stretch
// far longer than any chart in pixels.
constexpr int LeastHalvings = 1;
constexpr int MostHalvings = 14;

class TPathBuilder {
public:
    TPathBuilder(const TExactFrontier& frontier, const TOptimizationRunState& state, int32_t width, int32_t height,
                 double maxGap)
        : FFrontier(frontier), FState(state), FWidth(width), FHeight(height), FMaxGap(maxGap)
    {}

    _POINTFLOAT At(std::size_t segment, double t) const
    {
        const TExactRiskReturn p = ExactFrontierAt(FFrontier, segment, t);
        return RiskReturnToXYPixelFloat(FState, FWidth, FHeight, p.StdDev, p.Return);
    }

    // Adds the positions after p0 up to p1 of the piece from t0 to t1 of a stretch.
    void AddPiece(std::vector<TExactFrontierPixel>& points, std::size_t segment, double t0, _POINTFLOAT p0, double t1,
                  _POINTFLOAT p1, int halvings) const
    {
        const double gap = std::hypot(double(p1.x) - p0.x, double(p1.y) - p0.y);
        if (halvings < MostHalvings && std::isfinite(gap) && (halvings < LeastHalvings || gap > FMaxGap)) {
            const double tm = 0.5 * (t0 + t1);
            const _POINTFLOAT pm = At(segment, tm);
            AddPiece(points, segment, t0, p0, tm, pm, halvings + 1);
            AddPiece(points, segment, tm, pm, t1, p1, halvings + 1);
            return;
        }
        points.push_back({p1, segment, t1});
    }

private:
    const TExactFrontier& FFrontier;
    const TOptimizationRunState& FState;
    int32_t FWidth;
    int32_t FHeight;
    double FMaxGap;
};

}  // namespace

std::vector<_POINTFLOAT> ExactFrontierPixels(const TExactFrontier& frontier, const TOptimizationRunState& state,
                                             int32_t width, int32_t height, double maxGap)
{
    std::vector<_POINTFLOAT> points;
    for (const TExactFrontierPixel& p : ExactFrontierPixelPath(frontier, state, width, height, maxGap))
        points.push_back(p.At);
    return points;
}

std::vector<TExactFrontierPixel> ExactFrontierPixelPath(const TExactFrontier& frontier,
                                                        const TOptimizationRunState& state, int32_t width,
                                                        int32_t height, double maxGap)
{
    std::vector<TExactFrontierPixel> points;
    const auto& turningPoints = frontier.TurningPoints;
    if (!frontier.Ok() || turningPoints.empty())
        return points;
    const TPathBuilder builder(frontier, state, width, height, maxGap);
    const auto pixel = [&](const TExactTurningPoint& p) {
        return RiskReturnToXYPixelFloat(state, width, height, p.StdDev, p.Return);
    };
    points.push_back({pixel(turningPoints.front()), 0, 0.0});
    for (std::size_t k = 0; k + 1 < turningPoints.size() && k < frontier.Segments.size(); ++k)
        builder.AddPiece(points, k, 0.0, points.back().At, 1.0, pixel(turningPoints[k + 1]), 0);
    return points;
}

}  // namespace pelmora
