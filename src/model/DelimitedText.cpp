#include "model/DelimitedText.h"

#include <cmath>
#include <cstdio>

#include "model/CalendarDays.h"

namespace pelmora {

TDelimitedTextFormat TDelimitedTextFormat::Csv(const TFormatSettings& fs)
{
    return {fs.DecimalSeparator == "," ? ';' : ',', true};
}

void TDelimitedTextWriter::Field(std::string_view text)
{
    if (FLineStarted)
        FText += FFormat.Separator;
    FLineStarted = true;
    const char special[] = {FFormat.Separator, '"', '\r', '\n'};
    const bool quote =
        FFormat.Quoted && text.find_first_of(std::string_view(special, sizeof special)) != std::string_view::npos;
    if (!quote) {
        FText += text;
        return;
    }
    FText += '"';
    for (const char c : text) {
        if (c == '"')
            FText += '"';
        FText += c;
    }
    FText += '"';
}

void TDelimitedTextWriter::EndLine()
{
    FText += "\r\n";
    FLineStarted = false;
}

std::string DataNumberText(double value, const TFormatSettings& fs)
{
    if (std::isnan(value))
        return {};
    return FormatGeneral(value, fs);
}

std::string DataDateText(double dayNumber)
{
    // Days before 1 January 1 and after 31 December 9999 have no four-digit year.
    if (!(dayNumber >= DayNumberOfDate(1, 1, 1) && dayNumber < DayNumberOfDate(10000, 1, 1)))
        return {};
    // The whole days give the date; the fraction counts forward from its midnight, before 1900
    // too. The time of day to the second; a fraction that rounds to midnight is none.
    const double whole = std::trunc(dayNumber);
    const TCivilDate date = CivilFromDays(int64_t(whole) + DaysFromCivil(1899, 12, 30));
    const int64_t seconds = std::llround(std::fabs(dayNumber - whole) * 86400.0);
    char text[32];
    if (seconds <= 0 || seconds >= 86400)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(date.Year), int(date.Month), int(date.Day));
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", int(date.Year), int(date.Month),
                      int(date.Day), int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

}  // namespace pelmora
