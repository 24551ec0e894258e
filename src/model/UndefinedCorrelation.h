#pragma once
// Why the statistics of a group stopped with "Invalid floating point operation": the pair of
// assets whose correlation divides zero by zero, found again by the plain formula, and a sentence
// that names it for the user.
#include <cstdint>
#include <optional>
#include <string>

#include "model/AssetGroup.h"

namespace pelmora {

struct TUndefinedCorrelation {
    int32_t First = 0;   // j of the pair j < k
    int32_t Second = 0;  // k
    // Which of the two has a sample standard deviation of zero over the pairwise sample, and
    // whether that is because its price did not change (every return 0).
    bool FirstFlat = false, SecondFlat = false;
    bool FirstPriceUnchanged = false, SecondPriceUnchanged = false;
};

// The first pair, in the order the statistics take them (j ascending, then k), whose sample
// standard deviations over the pairwise sample multiply to zero; none when no pair does.
std::optional<TUndefinedCorrelation> FindUndefinedCorrelation(const TAssetGroup& group);

// "Asset Cash has the same price on every day of its sample with Asset B, so their correlation
// is undefined." (or the like for a constant return, for both assets, or for deviations too
// small to multiply); empty when no pair is undefined.
std::string UndefinedCorrelationSentence(const TAssetGroup& group);

}  // namespace pelmora
