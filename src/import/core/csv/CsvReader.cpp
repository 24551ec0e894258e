#include "import/core/csv/CsvReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "import/core/FileBytes.h"
#include "import/core/ImportMemory.h"
#include "import/core/TableCells.h"
#include "import/core/TextDates.h"
#include "import/core/xml/XmlNumbers.h"
#include "model/Blanks.h"
#include "model/Utf8.h"

namespace pelmora {

namespace {

// A text table larger than this holds far more cells than a table may have.
constexpr uint64_t kMaxFileSize = uint64_t(1) << 30;
// The separator is chosen from this many records at the start of the file.
constexpr int kSampleRecords = 100;

// The fields of a text table one after the other, quotes as RFC 4180 has them: a field that
// begins with a double quote ends at the next lone double quote, "" inside it stands for one,
// and separators and line ends inside it belong to the text. A quote after the closing one or
// inside an unquoted field is taken as it stands.
class TCsvFields {
public:
    enum class TResult { Field, End, Unterminated };

    TCsvFields(std::string_view text, char separator) : FText(text), FSeparator(separator) {}

    // The next field in `field` (valid until the next call); `lastInRecord` is set when a line
    // end or the end of the text follows it.
    TResult Next(std::string_view& field, bool& lastInRecord)
    {
        const std::size_t size = FText.size();
        if (FPos >= size) {
            if (!FAfterSeparator)
                return TResult::End;
            FAfterSeparator = false;
            field = {};
            lastInRecord = true;
            return TResult::Field;
        }
        FFieldStart = FPos;
        const char* const data = FText.data();
        if (data[FPos] == '"') {
            std::size_t from = FPos + 1;
            bool copied = false;
            for (;;) {
                const void* found = std::memchr(data + from, '"', size - from);
                if (!found)
                    return TResult::Unterminated;
                const std::size_t quote = std::size_t(static_cast<const char*>(found) - data);
                if (quote + 1 < size && data[quote + 1] == '"') {
                    if (!copied)
                        FScratch.clear();
                    copied = true;
                    FScratch.append(data + from, quote + 1 - from);
                    from = quote + 2;
                    continue;
                }
                if (copied)
                    FScratch.append(data + from, quote - from);
                else
                    field = std::string_view(data + from, quote - from);
                FPos = quote + 1;
                break;
            }
            if (FPos < size && !IsEnd(data[FPos])) {
                if (!copied)
                    FScratch.assign(field);
                copied = true;
                const std::size_t rest = FPos;
                while (FPos < size && !IsEnd(data[FPos]))
                    ++FPos;
                FScratch.append(data + rest, FPos - rest);
            }
            if (copied)
                field = FScratch;
        } else {
            const std::size_t start = FPos;
            while (FPos < size && !IsEnd(data[FPos]))
                ++FPos;
            field = std::string_view(data + start, FPos - start);
        }
        EndField(lastInRecord);
        return TResult::Field;
    }

    // The next field when it is a plain decimal as ScanShortDecimal reads it, with nothing else
    // in it (no blank, no quote), its value in `value`, as Next then ParseTableNumber with a
    // decimal point would give it; otherwise false, and the field is still to be read. Most
    // fields of a table of prices are such, and are read in one pass.
    bool NextShortDecimal(double& value, bool& lastInRecord)
    {
        const std::size_t size = FText.size();
        if (FPos >= size)
            return false;
        const std::size_t length = ScanShortDecimal(FText.substr(FPos), value);
        if (length == 0 || (FPos + length < size && !IsEnd(FText[FPos + length])))
            return false;
        FFieldStart = FPos;
        FPos += length;
        EndField(lastInRecord);
        return true;
    }

    // Where the field that Next read last (or failed to read) begins.
    std::size_t FieldStart() const { return FFieldStart; }

private:
    bool IsEnd(char c) const { return c == FSeparator || c == '\n' || c == '\r'; }

    // Past the separator or line end after a field that ends at FPos.
    void EndField(bool& lastInRecord)
    {
        const std::size_t size = FText.size();
        const char* const data = FText.data();
        FAfterSeparator = false;
        if (FPos >= size) {
            lastInRecord = true;
        } else if (data[FPos] == FSeparator) {
            ++FPos;
            FAfterSeparator = true;
            lastInRecord = false;
        } else {
            FPos += (data[FPos] == '\r' && FPos + 1 < size && data[FPos + 1] == '\n') ? 2 : 1;
            lastInRecord = true;
        }
    }

    std::string_view FText;
    char FSeparator;
    std::size_t FPos = 0;
    std::size_t FFieldStart = 0;
    bool FAfterSeparator = false;
    std::string FScratch;
};

// The 1-based line of the byte at `offset`; CR LF, LF and a lone CR each end a line.
int64_t LineOf(std::string_view text, std::size_t offset)
{
    int64_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    return line;
}

// The field as a number with `decimal` as its decimal separator; the other of point and comma
// may group the digits before it in threes ("1.234.567,5" or "1,234,567.5").
bool ParseTableNumber(std::string_view text, char decimal, double& value, std::string& scratch)
{
    if (text.empty())
        return false;
    const char first = text[0];
    if (!IsDigit(first) && first != '-' && first != '+' && first != '.' && first != ',')
        return false;
    const char group = decimal == '.' ? ',' : '.';
    const bool grouped = text.find(group) != std::string_view::npos;
    if (!grouped && (decimal == '.' || text.find(',') == std::string_view::npos))
        return ParseXmlNumber(text, value);
    scratch.clear();
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+')
        scratch += text[i++];
    if (grouped) {
        // One to three digits, then groups of exactly three.
        std::size_t run = 0;
        bool sawGroup = false;
        for (; i < text.size() && text[i] != decimal; ++i) {
            if (IsDigit(text[i])) {
                if (++run > 3 && sawGroup)
                    return false;
                scratch += text[i];
            } else if (text[i] == group && run >= 1 && run <= 3 && (!sawGroup || run == 3)) {
                sawGroup = true;
                run = 0;
            } else {
                return false;
            }
        }
        if (run != 3)
            return false;
    }
    for (; i < text.size(); ++i)
        scratch += text[i] == decimal ? '.' : text[i];
    return ParseXmlNumber(scratch, value);
}

// The sign and digits of a number with one kind of separator that occurs once, or both kinds;
// the separator that the number then uses for its decimals, or 0.
char DecimalEvidence(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    int points = 0, commas = 0, digits = 0;
    char last = 0;
    for (const char c : text) {
        if (IsDigit(c)) {
            ++digits;
        } else if (c == '.' || c == ',') {
            (c == '.' ? points : commas) += 1;
            last = c;
        } else {
            return 0;
        }
    }
    if (digits == 0 || last == 0 || text.back() == last)
        return 0;
    return (last == '.' ? points : commas) == 1 ? last : 0;
}

[[noreturn]] void Refuse(const std::string& displayName, const std::string& why)
{
    throw EWorkbookError("The file " + displayName + " cannot be read as a text table: " + why + ".");
}

class TCsvReader final : public TWorkbookReader {
public:
    explicit TCsvReader(std::string path) : FPath(std::move(path))
    {
        FName = std::filesystem::path(FPath).stem().string();
        std::ifstream in(FPath, std::ios::binary);
        if (!in)
            throw EWorkbookError("Cannot open the file " + FPath + ": " + std::strerror(errno));
    }

    std::vector<std::string> WorksheetNames() override { return {FName}; }

    TWorksheetTable ReadWorksheet(const std::string& name) override
    {
        if (name != FName)
            throw EWorkbookError("The file " + FPath + " has no worksheet named '" + name + "'.");
        TMemoryBudget budget(MemoryLimit(), Subject(name));
        const std::vector<uint8_t> text = ReadFileBytes(FPath, [&](uint64_t size) {
            if (size > kMaxFileSize)
                throw EWorkbookError("The file " + FPath + " is too large to import: it holds more than " +
                                     std::to_string(kMaxFileSize >> 20) + " MiB.");
            // The text is held whole while its cells are read: a file larger than the memory
            // can spare is refused before it is read.
            budget.Take(size);
        });
        return ReadCsvTable(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), FName, FPath,
                            Progress(), &budget);
    }

private:
    std::string FPath;
    std::string FName;
};

}  // namespace

std::unique_ptr<TWorkbookReader> OpenCsvWorkbook(const std::string& path) { return std::make_unique<TCsvReader>(path); }

char DetectCsvSeparator(std::string_view text)
{
    struct TScore {
        char Separator;
        int64_t Records = 0;  // records with the most common count of fields
        int64_t Fields = 0;   // that count
    };
    // In a tie, a tab or a semicolon is the likelier separator: commas occur in texts and numbers.
    TScore best{','};
    for (const char separator : {'\t', ';', ','}) {
        TCsvFields fields(text, separator);
        std::vector<int64_t> counts;
        int64_t inRecord = 0;
        std::string_view field;
        bool last = false;
        while (counts.size() < std::size_t(kSampleRecords) && fields.Next(field, last) == TCsvFields::TResult::Field) {
            ++inRecord;
            if (last) {
                if (inRecord > 1 || !field.empty())  // empty lines say nothing
                    counts.push_back(inRecord);
                inRecord = 0;
            }
        }
        std::sort(counts.begin(), counts.end());
        TScore score{separator};
        for (std::size_t i = 0; i < counts.size();) {
            std::size_t j = i;
            while (j < counts.size() && counts[j] == counts[i])
                ++j;
            if (counts[i] >= 2 &&
                (int64_t(j - i) > score.Records || (int64_t(j - i) == score.Records && counts[i] > score.Fields))) {
                score.Records = int64_t(j - i);
                score.Fields = counts[i];
            }
            i = j;
        }
        if (score.Records > best.Records || (score.Records == best.Records && score.Fields > best.Fields))
            best = score;
    }
    return best.Separator;
}

char DetectCsvDecimal(std::string_view text, char separator)
{
    if (separator == ',')
        return '.';
    TCsvFields fields(text, separator);
    std::string_view field;
    bool last = false;
    bool header = true;
    int64_t points = 0, commas = 0;
    while (fields.Next(field, last) == TCsvFields::TResult::Field) {
        if (!header) {
            const char evidence = DecimalEvidence(field);
            points += evidence == '.';
            commas += evidence == ',';
        }
        if (last)
            header = false;
    }
    return commas > points ? ',' : '.';
}

namespace {

// The text without its UTF-8 byte-order mark; refused when it is not UTF-8.
std::string_view Utf8TableText(std::string_view text, const std::string& displayName)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    else if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF"))
        Refuse(displayName, "it is written in UTF-16. Save it as UTF-8 text and try again");
    const std::size_t invalid = FindInvalidUtf8(text);
    if (invalid < text.size())
        Refuse(displayName, "line " + std::to_string(LineOf(text, invalid)) +
                                " is not valid UTF-8 text. Save the file as UTF-8 text and try again");
    return text;
}

// The next field of the table; false at its end. A quoted field without its closing quote is
// refused.
bool NextField(TCsvFields& fields, std::string_view text, const std::string& displayName, std::string_view& field,
               bool& lastInRecord)
{
    const TCsvFields::TResult result = fields.Next(field, lastInRecord);
    if (result == TCsvFields::TResult::Unterminated)
        Refuse(displayName, "the quoted field that begins on line " +
                                std::to_string(LineOf(text, fields.FieldStart())) + " has no closing quote");
    return result == TCsvFields::TResult::Field;
}

}  // namespace

TWorksheetTable ReadCsvTable(std::string_view text, const std::string& tableName, const std::string& displayName,
                             TProgress* progress, TMemoryBudget* budget)
{
    text = Utf8TableText(text, displayName);

    const char separator = DetectCsvSeparator(text);
    const char decimal = DetectCsvDecimal(text, separator);
    TTableCells cells(tableName, budget);
    TProgressTicker rows(progress, TProgressStage::ReadingRows);
    TCsvFields fields(text, separator);
    std::string_view field;
    std::string scratch;
    bool last = false;
    int64_t row = 0, column = 0;
    for (;;) {
        double number = 0;
        const bool plain = row > 0 && decimal == '.' && fields.NextShortDecimal(number, last);
        if (!plain && !NextField(fields, text, displayName, field, last))
            break;
        rows.Step(row + 1);
        const std::string_view value = plain ? std::string_view() : Trim(field);
        if (plain) {
            cells.AddValue(row, column, number, TCellKind::Number);
        } else if (value.empty()) {
            // an empty cell
        } else if (row == 0) {
            cells.AddText(row, column, std::string(field), TCellKind::Text);  // the names as written
        } else if (ParseTableNumber(value, decimal, number, scratch)) {
            cells.AddValue(row, column, number, TCellKind::Number);
        } else if (ParseTextTableDate(value, number)) {
            cells.AddValue(row, column, number, TCellKind::Date);
        } else {
            cells.AddText(row, column, std::string(field), TCellKind::Text);
        }
        if (last) {
            ++row;
            column = 0;
        } else {
            ++column;
        }
    }
    return cells.Build();
}

std::vector<TCsvRecord> ReadCsvRecords(std::string_view text, const std::string& displayName, char* decimal)
{
    text = Utf8TableText(text, displayName);
    const char separator = DetectCsvSeparator(text);
    if (decimal)
        *decimal = DetectCsvDecimal(text, separator);
    std::vector<TCsvRecord> records;
    TCsvFields fields(text, separator);
    std::string_view field;
    bool last = false;
    bool startOfRecord = true;
    std::size_t scanned = 0;  // LineOf counts from where it stopped the record before
    int64_t line = 1;
    while (NextField(fields, text, displayName, field, last)) {
        if (startOfRecord) {
            line += LineOf(text.substr(scanned), fields.FieldStart() - scanned) - 1;
            scanned = fields.FieldStart();
            records.push_back({line, {}});
        }
        records.back().Fields.emplace_back(field);
        startOfRecord = last;
    }
    // A line with nothing on it is no record.
    std::erase_if(records, [](const TCsvRecord& r) { return r.Fields.size() == 1 && Trim(r.Fields[0]).empty(); });
    return records;
}

bool ParseCsvNumber(std::string_view text, char decimal, double& value)
{
    std::string scratch;
    return ParseTableNumber(Trim(text), decimal, value, scratch);
}

}  // namespace pelmora
