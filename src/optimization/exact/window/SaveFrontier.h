#pragma once
// "Save frontier as…": the exact frontier sampled (every turning point and 100 evenly spaced
// portfolios) as a CSV table in the user's locale, for a spreadsheet.
#include <string>
#include <vector>

#include "optimization/exact/core/ExactFrontier.h"

class QWidget;

namespace pelmora {

inline constexpr const char* SaveFrontierCaption = "Save frontier as";
inline constexpr const char* SaveFrontierCommand = "Save &frontier as\u2026";

// Asks for a file and writes the table; a frontier that could not be computed gets a message
// instead.
void SaveFrontierAs(QWidget* owner, const TExactFrontier& frontier, const std::vector<std::string>& assetNames,
                    int daysPerYear);

}  // namespace pelmora
