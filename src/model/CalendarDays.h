#pragma once
// Dates of the data model are day numbers: days since 30 December 1899, as the 1900 date
// system of workbooks counts them from March 1900 on. Both workbook readers and the sorting of
// date columns turn calendar dates into day numbers here.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pelmora {

// Days from 1 January 1970 to the date in the proleptic Gregorian calendar (negative before it).
constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The day number of a calendar date: days since 30 December 1899.
constexpr double DayNumberOfDate(int64_t year, int64_t month, int64_t day)
{
    return double(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
}

struct TCivilDate {
    int64_t Year = 1970;
    int64_t Month = 1;  // 1 to 12
    int64_t Day = 1;    // 1 to 31
};

// The date in the proleptic Gregorian calendar `days` days after 1 January 1970 (before it when
// negative); the inverse of DaysFromCivil.
constexpr TCivilDate CivilFromDays(int64_t days)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}
static_assert(CivilFromDays(DaysFromCivil(2024, 2, 29)).Day == 29);
static_assert(CivilFromDays(DaysFromCivil(1899, 12, 30)).Year == 1899);

// A workbook in the 1904 date system counts from 1 January 1904, which is day 1462 here.
inline constexpr double kDate1904Offset = DayNumberOfDate(1904, 1, 1);
static_assert(kDate1904Offset == 1462.0);

// The calendar date of a day number; the time of day (the fraction) is dropped. Day numbers far
// outside any calendar (beyond a million years, NaN) give 1 January 1970.
inline TCivilDate DateOfDayNumber(double dayNumber)
{
    if (!(std::fabs(dayNumber) < 4.0e8))
        return {};
    return CivilFromDays(int64_t(std::floor(dayNumber)) + DaysFromCivil(1899, 12, 30));
}

// The date of a day number as ISO 8601 text, such as "2021-03-31"; empty for a day number
// that is no date (NaN, or beyond a million years), as a missing date is an empty cell.
inline std::string IsoDateText(double dayNumber)
{
    if (!(std::fabs(dayNumber) < 4.0e8))
        return {};
    const TCivilDate date = DateOfDayNumber(dayNumber);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(date.Year),
                  static_cast<long long>(date.Month), static_cast<long long>(date.Day));
    return text;
}

}  // namespace pelmora
