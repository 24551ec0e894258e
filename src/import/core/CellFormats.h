#pragma once
// What both workbook readers need to know of number formats and General-format texts.
#include <string>
#include <string_view>

namespace pelmora {

// True for the built-in number formats that show a date or a time (14-22, 27-36, 45-47, 50-58).
bool IsBuiltInDateFormat(int formatId);

// True when a number-format code shows a date or a time: it holds d, m, y, h or s outside quoted
// text, escaped characters and [colour]/[condition] brackets ([h], [mm], [ss] count as time).
bool IsDateFormatCode(std::string_view code);

// A number as a spreadsheet shows it in General format: 2020 gives "2020", 0.5 "0.5",
// 1234567890123 "1.23457E+12" (at most 11 characters' worth of significant digits).
std::string GeneralNumberText(double value);

}  // namespace pelmora
