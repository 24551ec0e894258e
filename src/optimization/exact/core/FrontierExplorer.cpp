#include "optimization/exact/core/FrontierExplorer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace pelmora {

namespace {

// The portfolio a fraction t of the way from turning point `segment` to the next one.
TFrontierPortfolio PortfolioAt(const TExactFrontier& frontier, std::size_t segment, double t)
{
    TFrontierPortfolio portfolio;
    const std::vector<TExactTurningPoint>& points = frontier.TurningPoints;
    if (t <= 0.0 || t >= 1.0 || segment + 1 >= points.size()) {
        const TExactTurningPoint& at = points[t >= 1.0 && segment + 1 < points.size() ? segment + 1 : segment];
        portfolio.Weights = at.Weights;
        portfolio.Return = at.Return;
        portfolio.StdDev = at.StdDev;
    } else {
        const std::vector<double>& a = points[segment].Weights;
        const std::vector<double>& b = points[segment + 1].Weights;
        portfolio.Weights.resize(a.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            portfolio.Weights[i] = std::max(a[i] + t * (b[i] - a[i]), 0.0);
        const TExactRiskReturn point = ExactFrontierAt(frontier, segment, t);
        portfolio.Return = point.Return;
        portfolio.StdDev = point.StdDev;
    }
    portfolio.Sharpe = portfolio.StdDev > 0.0 ? (portfolio.Return - frontier.RiskFreeRate) / portfolio.StdDev
                                              : std::numeric_limits<double>::quiet_NaN();
    return portfolio;
}

// A percentage with one decimal, or with as many more as it takes to keep it on its side of the
// target (a highest return of 31.16 % is not shown as 31.2 % to someone who asked for 31.17 %).
std::string Percent(double value, double target, bool below)
{
    std::string text;
    for (int decimals = 1; decimals <= 10; ++decimals) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.setf(std::ios::fixed);
        out.precision(decimals);
        out << value;
        text = out.str();
        const double shown = std::stod(text);
        if (below ? shown < target : shown > target)
            break;
    }
    return text + " %";
}

double Tolerance(double a, double b) { return 1e-12 * std::max({std::abs(a), std::abs(b), 1e-300}); }

}  // namespace

TFrontierTarget FrontierAtReturn(const TExactFrontier& frontier, double dailyReturn, int daysPerYear)
{
    const std::vector<TExactTurningPoint>& points = frontier.TurningPoints;
    const double top = points.front().Return;
    const double bottom = points.back().Return;
    const double tolerance = Tolerance(top, bottom);
    const double days = double(daysPerYear);
    const double targetPercent = 100.0 * days * dailyReturn;
    if (dailyReturn > top + tolerance)
        return {std::nullopt,
                "The highest return on the frontier is " + Percent(100.0 * days * top, targetPercent, true) + "."};
    if (dailyReturn < bottom - tolerance) {
        const std::string least = Percent(100.0 * days * bottom, targetPercent, false);
        return {std::nullopt, "Below " + least +
                                  " return the frontier is not efficient: the minimum-variance "
                                  "portfolio has " +
                                  least + "."};
    }
    const double r = std::clamp(dailyReturn, bottom, top);
    // From the minimum-variance end up, so that of two portfolios with the same return the one
    // of less variance is taken.
    for (std::size_t k = points.size() - 1; k-- > 0;) {
        const double high = points[k].Return;
        const double low = points[k + 1].Return;
        if (r < low || r > high)
            continue;
        // A target within rounding of a turning point is that turning point.
        if (high - low <= 2.0 * tolerance || r - low <= tolerance)
            return {PortfolioAt(frontier, k, 1.0), {}};
        if (high - r <= tolerance)
            return {PortfolioAt(frontier, k, 0.0), {}};
        return {PortfolioAt(frontier, k, (high - r) / (high - low)), {}};
    }
    return {PortfolioAt(frontier, 0, 0.0), {}};
}

TFrontierTarget FrontierAtStdDev(const TExactFrontier& frontier, double dailyStdDev, int daysPerYear)
{
    const std::vector<TExactTurningPoint>& points = frontier.TurningPoints;
    const double top = points.front().StdDev;
    const double bottom = points.back().StdDev;
    const double tolerance = Tolerance(top, bottom);
    const double scale = std::sqrt(double(daysPerYear));
    const double targetPercent = 100.0 * scale * dailyStdDev;
    if (dailyStdDev > top + tolerance)
        return {std::nullopt, "The highest std. dev. on the frontier is " +
                                  Percent(100.0 * scale * top, targetPercent, true) +
                                  ", that of the portfolio with the highest return."};
    if (dailyStdDev < bottom - tolerance)
        return {std::nullopt, "No portfolio has less risk than the minimum-variance portfolio, with a std. dev. of " +
                                  Percent(100.0 * scale * bottom, targetPercent, false) + "."};
    const double s = std::clamp(dailyStdDev, bottom, top);
    if (s - bottom <= tolerance)
        return {PortfolioAt(frontier, points.size() - 1, 0.0), {}};
    // From the highest return down, so that of two portfolios with the same risk the one of
    // higher return is taken.
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const double high = points[k].StdDev;
        const double low = points[k + 1].StdDev;
        if (s < low || s > high)
            continue;
        // A target within rounding of a turning point is that turning point.
        if (high - s <= tolerance)
            return {PortfolioAt(frontier, k, 0.0), {}};
        if (s - low <= tolerance)
            return {PortfolioAt(frontier, k, 1.0), {}};
        // Variance(t) = high^2 + 2 t b + t^2 c falls over the stretch (b < 0). Its smaller root
        // for s^2, written without the cancellation of -b - sqrt(D).
        const TExactSegment& segment = frontier.Segments[k];
        const double b = segment.VarianceSlope;
        const double c = segment.VarianceCurvature;
        const double excess = high * high - s * s;
        const double discriminant = std::max(b * b - c * excess, 0.0);
        const double denominator = -b + std::sqrt(discriminant);
        const double t = denominator > 0.0 ? std::clamp(excess / denominator, 0.0, 1.0) : 0.0;
        return {PortfolioAt(frontier, k, t), {}};
    }
    return {PortfolioAt(frontier, points.size() - 1, 0.0), {}};
}

std::vector<TFrontierPortfolio> SampleFrontier(const TExactFrontier& frontier, std::size_t points)
{
    const std::vector<TExactTurningPoint>& turning = frontier.TurningPoints;
    std::vector<TFrontierPortfolio> sample;
    if (turning.empty())
        return sample;
    const double bottom = turning.back().Return;
    const double top = turning.front().Return;
    std::vector<double> even;
    for (std::size_t i = 0; i < points; ++i)
        even.push_back(points == 1       ? bottom
                       : i + 1 == points ? top
                                         : bottom + (top - bottom) * (double(i) / double(points - 1)));
    std::size_t next = 0;  // the first evenly spaced return not yet taken
    for (std::size_t k = turning.size() - 1; k-- > 0;) {
        const double low = turning[k + 1].Return;
        const double high = turning[k].Return;
        sample.push_back(PortfolioAt(frontier, k, 1.0));
        while (next < even.size() && even[next] <= low)
            ++next;
        for (; next < even.size() && even[next] < high; ++next)
            sample.push_back(PortfolioAt(frontier, k, (high - even[next]) / (high - low)));
    }
    sample.push_back(PortfolioAt(frontier, 0, 0.0));
    return sample;
}

}  // namespace pelmora
