#pragma once
// Round numbers for the price chart's value axis: steps of 1, 2 or 5 times a power of ten, and
// the whole series' range widened to whole steps, so that the ticks fall on values a reader
// takes in at a glance (20, 40, 60 rather than 27.53, 53.13, 78.73).
namespace pelmora {

// The step that divides a span into at most `maxIntervals` intervals: the smallest of 1, 2 and 5
// times a power of ten that does; 1 for a span that is not a positive finite number.
double NiceStep(double span, int maxIntervals);

struct TNiceScale {
    double Min = 0.0;
    double Max = 1.0;
    double Step = 1.0;
};

// [min, max] widened outwards to whole multiples of NiceStep(max - min, maxIntervals); a range
// without width is widened to one step on either side first.
TNiceScale NiceScale(double min, double max, int maxIntervals);

// The decimals that show every multiple of the step exactly: 0 for 5 or 20, 1 for 0.5, 2 for
// 0.25 or 0.05.
int StepDecimals(double step);

}  // namespace pelmora
