#pragma once
// The target fields above the exact optimum's table: "Target return %" and "Target std. dev. %"
// in the units of the chart's axes, the frontier's range as their hint, and the efficient
// portfolio a typed target asks for.
#include <string>
#include <string_view>

#include "model/NumberFormat.h"
#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierExplorer.h"

namespace pelmora {

enum class TFrontierTargetKind { Return, StdDev };

// The frontier's range in the axes' units as percentages without the sign, the lower end first:
// "8.12 to 31.20" annualised (two decimals), "0.0226 to 0.0867" daily (four), in the locale.
// Empty for a frontier with an error.
std::string FrontierTargetHint(const TExactFrontier& frontier, TFrontierTargetKind kind, const TParameters& params,
                               const TFormatSettings& fs = FormatSettings());

// The efficient portfolio at a target typed in the axes' units as a percentage (a "%" after it is
// allowed), or the sentence why there is none: a text that is no number, or a target outside the
// frontier's range (FrontierAtReturn, FrontierAtStdDev; its figures in the axes' units and the
// locale's decimal separator). A target that the hint's rounding shows as one of its ends is that
// end. The frontier must be Ok().
TFrontierTarget FrontierAtTargetText(const TExactFrontier& frontier, TFrontierTargetKind kind, std::string_view text,
                                     const TParameters& params, const TFormatSettings& fs = FormatSettings());

}  // namespace pelmora
