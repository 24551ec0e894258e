#pragma once
// Weight limits by asset name: as the limits file (CSV) holds them, as the settings file
// remembers them, and how they apply to the assets of a workbook.
//
// The file has the header Kind,Name,Min,Max,Group and one row per asset or group:
//   asset,<name>,<min %>,<max %>,<group or empty>
//   group,<name>,<min %>,<max %>,
// Numbers are percentages. An asset without a row keeps 0 to 100 %; an empty Min or Max keeps
// 0 % or 100 %. Pelmora writes commas and decimal points; a file a spreadsheet saved with
// semicolons and decimal commas reads as well.
#include <string>
#include <string_view>
#include <vector>

#include "optimization/exact/core/WeightLimits.h"

namespace pelmora {

inline constexpr const char* WeightLimitsCsvHeader = "Kind,Name,Min,Max,Group";

// The limits of these assets by name: one row per asset, in order, then the groups.
TNamedWeightLimits NamedWeightLimits(const TWeightLimits& limits, const std::vector<std::string>& assetNames);

// The file's text: the header, the asset rows, then the group rows, each line ended by CR LF.
// The percentages are the shortest texts that read back to the very same fractions.
std::string WeightLimitsCsv(const TNamedWeightLimits& limits);

// Reads a limits file for the assets of a workbook into `limits` (one entry per asset). Returns
// an empty string, or one sentence that names the line and the cause: a header that is not
// Kind,Name,Min,Max,Group, a kind other than asset or group, a number that cannot be read, an
// asset the workbook does not hold, a group without a row of its own, a second row for the same
// asset or group. `fileName` names the file when the text is no table at all. Whether some
// portfolio can meet the limits is WeightLimitsProblem's question.
std::string ReadWeightLimitsCsv(std::string_view text, const std::vector<std::string>& assetNames,
                                TWeightLimits& limits, const std::string& fileName = "of limits");

// The remembered limits as the lines of a limits file and back, for the settings file. Reading
// is lenient, as settings are: a row that cannot be read is left out.
std::vector<std::string> NamedWeightLimitsLines(const TNamedWeightLimits& limits);
TNamedWeightLimits ReadNamedWeightLimitsLines(const std::vector<std::string>& lines);

// The remembered limits that apply to a workbook: the rows of its asset names (every asset of
// that name) and the groups they belong to; every other asset 0 to 100 %.
TWeightLimits WeightLimitsFor(const TNamedWeightLimits& remembered, const std::vector<std::string>& assetNames);

// Keeps the limits of a workbook's assets in the remembered ones: its assets' rows replace the
// rows of the same names (an asset of 0 to 100 % in no group needs none), its groups replace
// the groups of the same names, and groups no row refers to any longer are dropped unless the
// workbook's limits define them. Rows of other names stay, for the workbooks that hold them.
void RememberWeightLimits(TNamedWeightLimits& remembered, const TWeightLimits& limits,
                          const std::vector<std::string>& assetNames);

}  // namespace pelmora
