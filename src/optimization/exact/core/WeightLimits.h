#pragma once
// Limits on the weights of the exact frontier: a lower and an upper weight per asset, and
// optional groups of assets (each asset in at most one) whose weights together must stay
// between the group's lower and upper limit. All limits are fractions (0.25 = 25 %).
//
// The simulation knows no limits: its random weights cover every long-only portfolio. The
// limits apply to the exact frontier, its optima and what is built on them.
#include <cstdint>
#include <string>
#include <vector>

#include "model/NumberFormat.h"

namespace pelmora {

struct TWeightGroup {
    std::string Name;
    double Min = 0.0;
    double Max = 1.0;

    bool operator==(const TWeightGroup&) const = default;
};

struct TWeightLimits {
    // One entry per asset, in the asset group's order; all three empty means 0 to 1 for every
    // asset and no groups.
    std::vector<double> Min;
    std::vector<double> Max;
    std::vector<int32_t> Group;  // index into Groups, or -1 for an asset in no group
    std::vector<TWeightGroup> Groups;

    // True when nothing restricts a long-only portfolio: every asset 0 to 1 and no groups.
    bool Unlimited() const;
};

// Limits of 0 to 1 for each of assetCount assets and no groups.
TWeightLimits UnlimitedWeights(std::size_t assetCount);

// One sentence naming why no portfolio can meet the limits ("The lower limits add up to
// 120 %: no portfolio can meet them."), or an empty string when some portfolio can.
std::string WeightLimitsProblem(const TWeightLimits& limits, const std::vector<std::string>& assetNames);
// The same with the numbers in the given separators (the one-argument form uses the program's).
std::string WeightLimitsProblem(const TWeightLimits& limits, const std::vector<std::string>& assetNames,
                                const TFormatSettings& fs);

// The limits in force in a few words for the tab "Exact optimum", such as "Limits: at most 25 %
// per asset; Technology at most 40 %"; an empty string when the limits restrict nothing.
std::string WeightLimitsDescription(const TWeightLimits& limits, const std::vector<std::string>& assetNames,
                                    const TFormatSettings& fs = FormatSettings());

// A fraction as a percentage for a sentence: "25 %", "12.5 %", "33.33 %" (at most two
// decimals, trailing zeros dropped, the locale's separators).
std::string LimitPercentText(double fraction, const TFormatSettings& fs = FormatSettings());

// The limits as the user keeps them: by asset name, so that they apply to any workbook with the
// same names, and with groups by name. This is what the settings file remembers and what the
// limits file (WeightLimitsFile.h) holds.
struct TNamedWeightLimit {
    std::string Name;
    double Min = 0.0;
    double Max = 1.0;
    std::string Group;  // empty: in no group

    bool operator==(const TNamedWeightLimit&) const = default;
};

struct TNamedWeightLimits {
    std::vector<TNamedWeightLimit> Assets;
    std::vector<TWeightGroup> Groups;

    bool Empty() const { return Assets.empty() && Groups.empty(); }
    bool operator==(const TNamedWeightLimits&) const = default;
};

}  // namespace pelmora
