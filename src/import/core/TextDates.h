#pragma once
// Dates written as text, turned into day numbers: days since 30 December 1899, the time of day
// as the fraction.
#include <string_view>

namespace pelmora {

// An ISO 8601 date as workbooks store date cells (OpenDocument's date values, Office Open XML's
// cells of the date type): "2024-01-31", "2024-01-31T12:30:00.5" (or a blank for the "T"), a
// time zone after it ignored (the day number is the local date and time). False when the text
// is no such date or names a day the calendar does not have.
bool ParseIsoDate(std::string_view text, double& dayNumber);

// An OpenDocument time value, a duration such as "PT12H30M00S" or "P1DT2H", as days.
bool ParseOdfDuration(std::string_view text, double& days);

// A date in a text table: "2024-01-31" (a time of day after it, "2024-01-31 16:00:00" or
// "2024-01-31T16:00:00Z", is dropped) or "31.01.2024" (day and month of one or two digits).
bool ParseTextTableDate(std::string_view text, double& dayNumber);

}  // namespace pelmora
