#include "windows/core/NiceScale.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

double NiceStep(double span, int maxIntervals)
{
    if (!(span > 0.0) || !std::isfinite(span) || maxIntervals < 1)
        return 1.0;
    const double rough = span / maxIntervals;
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (;;) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * power;
            // A step is taken once the span needs no more intervals than allowed; the small
            // allowance keeps 100 / 20 at 5 intervals where rounding would make it 5.000001.
            if (span / step <= maxIntervals * (1.0 + 1e-9))
                return step;
        }
        power *= 10.0;
    }
}

TNiceScale NiceScale(double min, double max, int maxIntervals)
{
    if (!std::isfinite(min) || !std::isfinite(max))
        return {};
    if (max < min)
        std::swap(min, max);
    if (max == min) {
        const double step = NiceStep(std::max(std::fabs(min), 1.0), maxIntervals);
        min -= step;
        max += step;
    }
    // Widening can add an interval at either end; a step that still fits is kept.
    double step = NiceStep(max - min, maxIntervals);
    for (int i = 0; i < 4; ++i) {
        const double low = std::floor(min / step + 1e-9) * step;
        const double high = std::ceil(max / step - 1e-9) * step;
        if ((high - low) / step <= maxIntervals * (1.0 + 1e-9) || i == 3)
            return {low, high, step};
        step = NiceStep(step * (maxIntervals + 1), maxIntervals);
    }
    return {};
}

int StepDecimals(double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return 0;
    for (int decimals = 0; decimals < 15; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * scaled)
            return decimals;
    }
    return 15;
}

}  // namespace pelmora
