/*
 * Turns dates, times and durations written as text into day numbers and day counts for the
 * readers. Private helpers read exact digit counts, check that a day exists under the Gregorian
 * leap-year rule, read an hh:mm[:ss] time as a fraction of a day and accept a trailing time zone
 * without applying it. ParseIsoDate and ParseTextTableDate chain these after the date part, while
 * ParseOdfDuration sums its parts in seconds before dividing by 86400. Each public function
 * returns false on any text it does not consume to the end.
 */
#include "import/core/TextDates.h"

#include <charconv>
#include <cstdint>

#include "model/Blanks.h"
#include "model/CalendarDays.h"

namespace pelmora {

namespace {

// Exactly `count` digits at `at`.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int64_t& value)
{
    // The bounds check comes before any character is read; at most 4 digits are asked for, so the
    // value cannot overflow.
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i]))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The day number of a valid calendar day; false for 31 April, 29 February 2023 and the like.
bool CalendarDay(int64_t year, int64_t month, int64_t day, double& dayNumber)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    // February gets 29 days in a leap year: 2024-02-29 passes, 2023-02-29 fails.
    if (day > kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0))
        return false;
    dayNumber = DayNumberOfDate(year, month, day);
    return true;
}

// "hh:mm" or "hh:mm:ss" with an optional fraction of seconds at `at`; the position after it.
bool TimeOfDay(std::string_view text, std::size_t& at, double& fraction)
{
    int64_t hour = 0, minute = 0;
    // Hour 24 is accepted; the size check comes before text[at + 2] is read.
    if (!Digits(text, at, 2, hour) || at + 2 >= text.size() || text[at + 2] != ':' ||
        !Digits(text, at + 3, 2, minute) || hour > 24 || minute > 59)
        return false;
    at += 5;
    double second = 0;
    // Digits and dots are gathered, then from_chars must consume them all: "30.5.1" and an empty
    // "12:30:" fail, and a second of 60.x passes the under-61 bound.
    if (at < text.size() && text[at] == ':') {
        std::size_t end = at + 1;
        while (end < text.size() && (IsDigit(text[end]) || text[end] == '.'))
            ++end;
        const auto [stop, error] = std::from_chars(text.data() + at + 1, text.data() + end, second);
        if (error != std::errc() || stop != text.data() + end || second >= 61)
            return false;
        at = end;
    }
    // 12:30:00.5 gives (43200 + 1800 + 0.5) / 86400, about 0.52084.
    fraction = (double(hour) * 3600.0 + double(minute) * 60.0 + second) / 86400.0;
    return true;
}

// "Z", "+hh:mm", "-hhmm", "+hh" or nothing, up to the end of the text.
bool TimeZoneToEnd(std::string_view zone)
{
    if (zone.empty() || zone == "Z")
        return true;
    if (zone[0] != '+' && zone[0] != '-')
        return false;
    zone.remove_prefix(1);
    int64_t unused = 0;
    // Hours and minutes of the zone are checked only for being digits, not for range.
    return (zone.size() == 2 && Digits(zone, 0, 2, unused)) || (zone.size() == 4 && Digits(zone, 0, 4, unused)) ||
           (zone.size() == 5 && zone[2] == ':' && Digits(zone, 0, 2, unused) && Digits(zone, 3, 2, unused));
}

// "yyyy-mm-dd" at the start; its length is 10.
bool IsoDay(std::string_view text, double& dayNumber)
{
    int64_t year = 0, month = 0, day = 0;
    // The size check comes first so text[4] and text[7] are in range; "2024-01-31" gives year
    // 2024, month 1, day 31.
    return text.size() >= 10 && Digits(text, 0, 4, year) && text[4] == '-' && Digits(text, 5, 2, month) &&
           text[7] == '-' && Digits(text, 8, 2, day) && CalendarDay(year, month, day, dayNumber);
}

}  // namespace

bool ParseIsoDate(std::string_view text, double& dayNumber)
{
    // On any later false, dayNumber may already hold the day part.
    if (!IsoDay(text, dayNumber))
        return false;
    std::size_t at = 10;
    double fraction = 0;
    // Any other character is left to TimeZoneToEnd, so "2024-01-31Z" passes with no time.
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        ++at;
        if (!TimeOfDay(text, at, fraction))
            return false;
    }
    if (!TimeZoneToEnd(text.substr(at)))
        return false;
    // 2024-01-31T12:00 gives the day's number plus 0.5.
    dayNumber += fraction;
    return true;
}

bool ParseOdfDuration(std::string_view text, double& days)
{
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] != 'P')
        return false;
    text.remove_prefix(1);
    bool inTime = false;
    bool any = false;
    double seconds = 0;
    // Reads number-and-unit pairs; a single 'T' switches from the day part to the time part.
    while (!text.empty()) {
        if (text[0] == 'T') {
            if (inTime)
                return false;
            inTime = true;
            text.remove_prefix(1);
            continue;
        }
        std::size_t end = 0;
        while (end < text.size() && (IsDigit(text[end]) || text[end] == '.'))
            ++end;
        // No digits before a unit, or a number with no unit after it, fails.
        if (end == 0 || end == text.size())
            return false;
        double value = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + end, value);
        if (error != std::errc() || stop != text.data() + end)
            return false;
        const char unit = text[end];
        // Only D before T and H, M, S after it; years, months or weeks fail. "P1DT2H" gives 86400
        // + 7200 = 93600 seconds, 1.0833 days.
        if (!inTime && unit == 'D')
            seconds += value * 86400.0;
        else if (inTime && unit == 'H')
            seconds += value * 3600.0;
        else if (inTime && unit == 'M')
            seconds += value * 60.0;
        else if (inTime && unit == 'S')
            seconds += value;
        else
            return false;
        any = true;
        text.remove_prefix(end + 1);
    }
    // "P" or "PT" alone fails, as does a sum of 1e15 seconds or more.
    if (!any || !(seconds < 1e15))
        return false;
    days = (negative ? -seconds : seconds) / 86400.0;
    return true;
}

bool ParseTextTableDate(std::string_view text, double& dayNumber)
{
    if (IsoDay(text, dayNumber)) {
        if (text.size() == 10)
            return true;
        // The time of day is checked for its form, then dropped: a day's prices have one date.
        std::size_t at = 11;
        double unused = 0;
        // text[10] exists because the size is above 10, and is checked before TimeOfDay starts at
        // 11.
        return (text[10] == 'T' || text[10] == ' ') && TimeOfDay(text, at, unused) && TimeZoneToEnd(text.substr(at));
    }
    // dd.mm.yyyy
    std::size_t at = 0;
    int64_t parts[3] = {};
    for (int part = 0; part < 3; ++part) {
        const std::size_t start = at;
        // At most 4 digits are read per part, so "31.01.20245" stops before the 5 and fails on at
        // == text.size().
        while (at < text.size() && IsDigit(text[at]) && at - start < 4)
            parts[part] = parts[part] * 10 + (text[at++] - '0');
        const std::size_t length = at - start;
        // Day and month need one or two digits followed by a dot, the year exactly four:
        // "1.2.2024" passes, "1.2.24" fails.
        if (part < 2 ? (length < 1 || length > 2 || at == text.size() || text[at] != '.') : length != 4)
            return false;
        if (part < 2)
            ++at;
    }
    // "31.01.2024" gives parts 31, 1, 2024 and is checked as year 2024, month 1, day 31.
    return at == text.size() && CalendarDay(parts[2], parts[1], parts[0], dayNumber);
}

}  // namespace pelmora
