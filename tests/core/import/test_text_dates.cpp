// Dates written as text: the ISO form that workbooks store in date cells, and the forms a text
// table may use.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "import/core/TextDates.h"
#include "model/CalendarDays.h"

using namespace pelmora;

namespace {

// One input for a parser and what it must give; DayNumber is compared only when Valid is true, so
// the invalid cases put 0 there.
struct TDateCase {
    std::string Text;
    bool Valid;
    double DayNumber;
};

// The day number of 2024-01-31, to which most ISO cases add a time of day as a fraction of one
// day.
const double Jan31 = DayNumberOfDate(2024, 1, 31);

void ExpectDates(bool (*parse)(std::string_view, double&), const std::vector<TDateCase>& cases)
{
    for (const TDateCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Starting at -1 means a parser that returns true without writing the value fails the
        // comparison instead of passing by chance.
        double value = -1;
        EXPECT_EQ(parse(c.Text, value), c.Valid);
        if (c.Valid) {
            EXPECT_DOUBLE_EQ(value, c.DayNumber);
        }
    }
}

}  // namespace

TEST(TextDates, IsoDatesWithTimeAndZone)
{
    // A time becomes seconds over 86400: 12:30:00.5 gives 45000.5 / 86400, about 0.5208, and 18:00
    // gives 0.75. The "+02:00" case still gives 0.25, so the clock time is kept as written.
    const std::vector<TDateCase> cases = {
        {"2024-01-31", true, Jan31},
        {"2024-01-31T12:30:00.5", true, Jan31 + (12 * 3600 + 30 * 60 + 0.5) / 86400},
        {"2024-01-31 18:00", true, Jan31 + 0.75},
        {"2024-01-31T06:00:00Z", true, Jan31 + 0.25},
        {"2024-01-31T06:00:00+02:00", true, Jan31 + 0.25},  // the local time, the zone ignored
        {"2024-02-29", true, DayNumberOfDate(2024, 2, 29)},
        {"1899-12-30", true, 0},
        {"2023-02-29", false, 0},  // no such day
        {"2021-04-31", false, 0},
        {"2024-13-01", false, 0},
        {"2024-1-31", false, 0},
        {"2024-01-31T25:00", false, 0},
        {"2024-01-31T12:00 PM", false, 0},
        {"2024-01-31+0x", false, 0},
        {"31.01.2024", false, 0},
        {"", false, 0},
    };
    ExpectDates(&ParseIsoDate, cases);
}

TEST(TextDates, TextTableDatesDropTheTimeOfDay)
{
    // The text-table form also takes day.month.year with one- or two-digit day and month but a
    // four-digit year, and any time of day is dropped, so 16:00 still gives exactly Jan31.
    const std::vector<TDateCase> cases = {
        {"2024-01-31", true, Jan31},
        {"2024-01-31 16:00:00", true, Jan31},
        {"2024-01-31T16:00:00Z", true, Jan31},
        {"31.01.2024", true, Jan31},
        {"1.2.2024", true, DayNumberOfDate(2024, 2, 1)},
        {"31.04.2024", false, 0},
        {"31.01.24", false, 0},
        {"2024-01-31 16", false, 0},
        {"01/31/2024", false, 0},
    };
    ExpectDates(&ParseTextTableDate, cases);
}
