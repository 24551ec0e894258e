#pragma once
// Tables written as text, a line per row: tab-separated as the copy commands put them on the
// clipboard, or as CSV in the user's locale when a table is saved to a file.
#include <string>
#include <string_view>

#include "model/NumberFormat.h"

namespace pelmora {

struct TDelimitedTextFormat {
    char Separator = '\t';
    // CSV: a field that holds the separator, a double quote, a CR or a LF is written between
    // double quotes with its double quotes doubled. Tab-separated text is written as it is.
    bool Quoted = false;

    static TDelimitedTextFormat TabSeparated() { return {'\t', false}; }
    // The separator a spreadsheet of the locale expects: a semicolon where the decimal separator
    // is a comma (numbers such as 1,5 would otherwise split in two), a comma elsewhere.
    static TDelimitedTextFormat Csv(const TFormatSettings& fs = FormatSettings());
};

// Builds the text field by field; every line, the last included, ends with CR LF.
class TDelimitedTextWriter {
public:
    explicit TDelimitedTextWriter(TDelimitedTextFormat format) : FFormat(format) {}

    void Field(std::string_view text);
    void EndLine();
    const std::string& Text() const { return FText; }
    std::string TakeText() { return std::move(FText); }

private:
    TDelimitedTextFormat FFormat;
    std::string FText;
    bool FLineStarted = false;
};

// The cells of a table saved to a file, where they are data for further work rather than texts
// to read: a number at full precision (the shortest text that reads back to the same double)
// with the locale's decimal mark and no digit grouping, a missing value (NaN) as an empty cell.
std::string DataNumberText(double value, const TFormatSettings& fs = FormatSettings());
// A day number as an ISO date, "2024-01-31", with the time of day after a blank where it has one
// ("2024-01-31 12:30:00"); an empty cell for a missing date (NaN) or one beyond the years 1 to
// 9999.
std::string DataDateText(double dayNumber);

}  // namespace pelmora
