#include "import/core/OdsReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "import/core/TableCells.h"
#include "import/core/TextDates.h"
#include "import/core/XlsxParts.h"
#include "import/core/XlsxSheetReader.h"
#include "import/core/XmlNumbers.h"
#include "import/core/XmlPullScanner.h"

namespace pelmora {

namespace {

const char* const kContentPart = "content.xml";
const char* const kSpreadsheetMime = "application/vnd.oasis.opendocument.spreadsheet";

const char* const kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const char* const kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
const char* const kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
const char* const kCalcExtNs = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// Positions run on past the grid over repeated empty cells; they stop growing here, far beyond
// any grid, so that no sum of repeat counts can overflow.
constexpr int64_t kFar = int64_t(1) << 40;
// The tables kept in memory after the listing pass, in cells together; larger workbooks read
// the chosen table again.
constexpr int64_t kKeptCells = int64_t(4) << 20;
// A run of spaces (<text:s text:c="n"/>) longer than a cell's text is damage.
constexpr int64_t kMaxSpaces = int64_t(kMaxCellText);

enum class TValueType : uint8_t { None, Float, Date, Time, Boolean, String, Unknown };

TValueType ValueTypeOf(std::string_view type)
{
    if (type.empty())
        return TValueType::None;
    if (type == "float" || type == "percentage" || type == "currency")
        return TValueType::Float;
    if (type == "string")
        return TValueType::String;
    if (type == "date")
        return TValueType::Date;
    if (type == "time")
        return TValueType::Time;
    if (type == "boolean")
        return TValueType::Boolean;
    return TValueType::Unknown;
}

// A repeat count: at least 1, at most kFar; false when it is no positive whole number.
bool ParseRepeat(std::string_view text, int64_t& count)
{
    if (text.empty())
        return false;
    count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        count = std::min(count * 10 + (c - '0'), kFar);
    }
    return count >= 1;
}

// The attributes of a cell that the import reads, as the start tag has them.
struct TCellAttributes {
    std::string_view ValueType;
    std::string_view Value;
    std::string_view DateValue;
    std::string_view TimeValue;
    std::string_view BooleanValue;
    std::string_view StringValue;
    std::string_view ExtValueType;  // LibreOffice marks error results as "error" here
    std::string_view Repeat;
    bool HasStringValue = false;
    bool HasFormula = false;
};

// The qualified attribute names under the prefixes that the document declares.
struct TAttributeNames {
    std::string ValueType, Value, DateValue, TimeValue, BooleanValue, StringValue, Formula;
    std::string ColumnsRepeated, RowsRepeated, Name, ExtValueType, SpaceCount;

    void Set(const std::string& office, const std::string& table, const std::string& text, const std::string& ext)
    {
        ValueType = office + ":value-type";
        Value = office + ":value";
        DateValue = office + ":date-value";
        TimeValue = office + ":time-value";
        BooleanValue = office + ":boolean-value";
        StringValue = office + ":string-value";
        Formula = table + ":formula";
        ColumnsRepeated = table + ":number-columns-repeated";
        RowsRepeated = table + ":number-rows-repeated";
        Name = table + ":name";
        ExtValueType = ext + ":value-type";
        SpaceCount = text + ":c";
    }
};

// What one pass over the content part found.
struct TScanResult {
    std::vector<std::string> Names;
    std::vector<std::unique_ptr<TTableCells>> Cells;  // nullptr where the cells were not kept
    std::vector<std::string> TableErrors;             // why a table cannot be read, or empty
    std::string Damage;                               // why the part cannot be read, or empty
};

class TOdsScan {
public:
    // `keep` is the index of the one table whose cells are kept, or -1 to keep every table
    // while they fit into kKeptCells.
    TOdsScan(TByteSource& source, const std::string& partName, int keep, TScanResult& result,
             TProgress* progress = nullptr)
        : FXml(source, partName), FKeep(keep), FResult(result), FRows(progress, TProgressStage::ReadingRows)
    {}

    void Run();

private:
    void Root();
    void StartTable();
    void EndTable();
    void StartRow();
    void StartCell(const TCellAttributes& attributes);
    void EndCell();
    void CellChildStart(std::string_view name);
    void ReadPlainCells();
    const char* ReadPlainNumberCell(const char* p, const char* end);
    void AppendText(std::string_view text);
    void AppendParagraphText(std::string_view text);
    [[noreturn]] void Damaged(const std::string& what) const;
    std::string CellName() const
    {
        return ColumnLetters(int32_t(std::min<int64_t>(FColumn, INT32_MAX - 1))) +
               std::to_string(std::min<int64_t>(FRow, INT32_MAX - 1) + 1);
    }

    TXmlPullScanner FXml;
    int FKeep;
    TScanResult& FResult;
    TAttributeNames FNames;
    bool FPlainPrefixes = false;  // the usual prefixes: the fast path may read cells itself

    bool FSawRoot = false;
    bool FInSpreadsheet = false;
    bool FInTable = false;
    bool FInRow = false;
    bool FInCell = false;
    bool FDone = false;
    int64_t FSkipDepth = 0;  // inside an element whose content does not matter
    TTableCells* FCells = nullptr;
    int64_t FKeptCells = 0;
    TProgressTicker FRows;

    int64_t FRow = 0;
    int64_t FRowRepeat = 1;
    int64_t FColumn = 0;

    // the current cell
    int64_t FColumnRepeat = 1;
    TValueType FType = TValueType::None;
    TCellKind FKind = TCellKind::Empty;
    double FValue = 0;
    bool FHasFormula = false;
    bool FIsError = false;
    bool FHasStringValue = false;
    bool FWantText = false;       // the paragraphs give the cell's text
    bool FCollapseSpace = false;  // white space here adds nothing: at a paragraph's start or after a space
    std::string FText;
    int64_t FCellDepth = 0;  // elements open inside the cell
    int FParagraphs = 0;
};

void TOdsScan::Damaged(const std::string& what) const
{
    const std::string table = FResult.Names.empty() ? std::string() : "table '" + FResult.Names.back() + "' ";
    throw EWorkbookError("The workbook is damaged: " + table + what + ".");
}

void TOdsScan::Run()
{
    try {
        while (!FDone) {
            if (FInRow && !FInCell && FSkipDepth == 0 && FPlainPrefixes)
                ReadPlainCells();
            switch (FXml.Next()) {
            case TXmlPullScanner::TToken::StartElement: {
                if (FSkipDepth > 0) {
                    ++FSkipDepth;
                    break;
                }
                if (!FSawRoot) {
                    Root();
                    break;
                }
                const std::string_view name = FXml.LocalName();
                if (FInCell) {
                    CellChildStart(name);
                } else if (!FInSpreadsheet) {
                    FInSpreadsheet = name == "spreadsheet";
                } else if (name == "table") {
                    if (FInTable)
                        FSkipDepth = 1;  // a table inside a table is no part of the grid
                    else
                        StartTable();
                } else if (!FInTable) {
                    // named ranges, database ranges and the like
                } else if (name == "table-row") {
                    if (FInRow)
                        Damaged("has a row inside a row");
                    StartRow();
                } else if (FInRow && (name == "table-cell" || name == "covered-table-cell")) {
                    TCellAttributes attributes;
                    for (const TXmlPullScanner::TAttribute& attribute : FXml.Attributes()) {
                        const std::string_view n = attribute.Name;
                        if (n == FNames.ValueType)
                            attributes.ValueType = attribute.Value;
                        else if (n == FNames.Value)
                            attributes.Value = attribute.Value;
                        else if (n == FNames.DateValue)
                            attributes.DateValue = attribute.Value;
                        else if (n == FNames.TimeValue)
                            attributes.TimeValue = attribute.Value;
                        else if (n == FNames.BooleanValue)
                            attributes.BooleanValue = attribute.Value;
                        else if (n == FNames.StringValue) {
                            attributes.StringValue = attribute.Value;
                            attributes.HasStringValue = true;
                        } else if (n == FNames.Formula)
                            attributes.HasFormula = true;
                        else if (n == FNames.ColumnsRepeated)
                            attributes.Repeat = attribute.Value;
                        else if (n == FNames.ExtValueType)
                            attributes.ExtValueType = attribute.Value;
                    }
                    StartCell(attributes);
                } else if (FInRow) {
                    FSkipDepth = 1;  // anything else in a row holds no cells
                }
                // Columns, row groups and header rows: their rows come as table-row elements.
                break;
            }
            case TXmlPullScanner::TToken::EndElement: {
                if (FSkipDepth > 0) {
                    --FSkipDepth;
                    break;
                }
                const std::string_view name = FXml.LocalName();
                if (FInCell) {
                    if (FCellDepth == 0)
                        EndCell();
                    else
                        --FCellDepth;
                } else if (FInRow && name == "table-row") {
                    FInRow = false;
                    FRow = std::min(FRow + FRowRepeat, kFar);
                } else if (FInTable && name == "table") {
                    EndTable();
                } else if (FInSpreadsheet && name == "spreadsheet") {
                    return;  // nothing after the tables matters here
                }
                break;
            }
            case TXmlPullScanner::TToken::Text:
                if (FInCell && FCellDepth > 0 && FSkipDepth == 0)
                    AppendParagraphText(FXml.Text());
                break;
            case TXmlPullScanner::TToken::End:
                if (!FInSpreadsheet && FResult.Names.empty())
                    throw EWorkbookError("The workbook is damaged: its part " + std::string(kContentPart) +
                                         " holds no spreadsheet.");
                return;
            }
        }
    } catch (const EWorkbookError& e) {
        FResult.Damage = e.what();
    }
}

void TOdsScan::Root()
{
    FSawRoot = true;
    std::string office = "office", table = "table", text = "text", ext = "calcext";
    for (const TXmlPullScanner::TAttribute& attribute : FXml.Attributes()) {
        if (attribute.Name.substr(0, 6) != "xmlns:")
            continue;
        const std::string prefix(attribute.Name.substr(6));
        if (attribute.Value == kOfficeNs)
            office = prefix;
        else if (attribute.Value == kTableNs)
            table = prefix;
        else if (attribute.Value == kTextNs)
            text = prefix;
        else if (attribute.Value == kCalcExtNs)
            ext = prefix;
    }
    FNames.Set(office, table, text, ext);
    FPlainPrefixes = office == "office" && table == "table" && text == "text" && ext == "calcext";
}

void TOdsScan::StartTable()
{
    FInTable = true;
    FRow = 0;
    std::string name(FXml.Attribute(FNames.Name));
    if (name.empty())
        name = "Table" + std::to_string(FResult.Names.size() + 1);
    const int index = int(FResult.Names.size());
    FResult.Names.push_back(std::move(name));
    FResult.TableErrors.emplace_back();
    FResult.Cells.emplace_back();
    if (FKeep < 0 ? FKeptCells < kKeptCells : FKeep == index) {
        FResult.Cells.back() = std::make_unique<TTableCells>(FResult.Names.back());
        FCells = FResult.Cells.back().get();
    }
}

void TOdsScan::EndTable()
{
    FInTable = false;
    if (FCells)
        FKeptCells += FCells->CellCount();
    FCells = nullptr;
    if (FKeep >= 0 && int(FResult.Names.size()) == FKeep + 1)
        FDone = true;
}

void TOdsScan::StartRow()
{
    FInRow = true;
    FColumn = 0;
    const std::string_view repeat = FXml.Attribute(FNames.RowsRepeated);
    FRowRepeat = 1;
    if (!repeat.empty() && !ParseRepeat(repeat, FRowRepeat))
        Damaged("has a row with the invalid repeat count '" + std::string(repeat) + "'");
}

void TOdsScan::StartCell(const TCellAttributes& a)
{
    FRows.Step(FRow + 1);
    FInCell = true;
    FCellDepth = 0;
    FParagraphs = 0;
    FText.clear();
    FColumnRepeat = 1;
    if (!a.Repeat.empty() && !ParseRepeat(a.Repeat, FColumnRepeat))
        Damaged("has a cell with the invalid repeat count '" + std::string(a.Repeat) + "'");
    FHasFormula = a.HasFormula;
    FIsError = a.ExtValueType == "error";
    // An error result keeps its text ("#DIV/0!") in the paragraph; its value attribute is empty.
    FHasStringValue = a.HasStringValue && !FIsError;
    if (FHasStringValue) {
        if (a.StringValue.size() > kMaxCellText)
            Damaged("has a cell text longer than " + std::to_string(kMaxCellText) + " bytes");
        FText.assign(a.StringValue);
    }
    FType = ValueTypeOf(a.ValueType);
    FWantText = !FHasStringValue && (FType == TValueType::String || FType == TValueType::None);
    FKind = TCellKind::Empty;
    FValue = 0;
    switch (FType) {
    case TValueType::Float:
        if (!ParseXmlNumber(a.Value, FValue))
            Damaged("has the cell " + CellName() + " with the value '" + std::string(a.Value) +
                    "', which is no number");
        FKind = TCellKind::Number;
        break;
    case TValueType::Date:
        if (!ParseIsoDate(a.DateValue, FValue))
            Damaged("has the cell " + CellName() + " with the invalid date '" + std::string(a.DateValue) + "'");
        FKind = TCellKind::Date;
        break;
    case TValueType::Time:
        if (!ParseOdfDuration(a.TimeValue, FValue))
            Damaged("has the cell " + CellName() + " with the invalid time '" + std::string(a.TimeValue) + "'");
        FKind = TCellKind::Date;
        break;
    case TValueType::Boolean:
        if (a.BooleanValue == "true")
            FValue = 1;
        else if (a.BooleanValue != "false")
            Damaged("has the cell " + CellName() + " with the invalid logical value '" + std::string(a.BooleanValue) +
                    "'");
        FKind = TCellKind::Boolean;
        break;
    case TValueType::String:
        FKind = FIsError ? TCellKind::Error : TCellKind::Text;
        break;
    case TValueType::None:
        break;
    case TValueType::Unknown:
        Damaged("has the cell " + CellName() + " of the unknown type '" + std::string(a.ValueType) + "'");
    }
}

void TOdsScan::CellChildStart(std::string_view name)
{
    if (FCellDepth == 0) {
        // Paragraphs hold the cell's text; comments, drawings and the like do not.
        if (name != "p" && name != "h") {
            FSkipDepth = 1;
            return;
        }
        if (FParagraphs++ > 0)
            AppendText("\n");
        FCollapseSpace = true;
        ++FCellDepth;
        return;
    }
    if (name == "s") {
        int64_t count = 1;
        const std::string_view c = FXml.Attribute(FNames.SpaceCount);
        if (!c.empty() && (!ParseRepeat(c, count) || count > kMaxSpaces))
            Damaged("has the cell " + CellName() + " with the invalid space count '" + std::string(c) + "'");
        if (FWantText)
            FText.append(std::size_t(count), ' ');
        AppendText({});
    } else if (name == "tab") {
        AppendText("\t");
    } else if (name == "line-break") {
        AppendText("\n");
    } else if (name == "note" || name == "annotation" || name == "ruby-text") {
        FSkipDepth = 1;
        return;
    }
    ++FCellDepth;
}

// Text that the markup gives as it stands: spaces, tabs and line breaks written as elements.
void TOdsScan::AppendText(std::string_view text)
{
    // The paragraphs of a number or date cell only show its value, and a string cell with a
    // value attribute has its text there.
    if (!FWantText)
        return;
    FText.append(text);
    FCollapseSpace = false;
    if (FText.size() > kMaxCellText)
        Damaged("has a cell text longer than " + std::to_string(kMaxCellText) + " bytes");
}

// Character data of a paragraph: white space in it is layout of the markup, so a run of it
// reads as one space and none at the paragraph's start; the markup writes real runs of spaces
// as elements.
void TOdsScan::AppendParagraphText(std::string_view text)
{
    if (!FWantText)
        return;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            if (!FCollapseSpace)
                FText += ' ';
            FCollapseSpace = true;
        } else {
            FText += c;
            FCollapseSpace = false;
        }
    }
    if (FText.size() > kMaxCellText)
        Damaged("has a cell text longer than " + std::to_string(kMaxCellText) + " bytes");
}

void TOdsScan::EndCell()
{
    FInCell = false;
    const int64_t row = FRow;
    const int64_t column = FColumn;
    FColumn = std::min(FColumn + FColumnRepeat, kFar);
    if (!FCells)
        return;
    TCellKind kind = FKind;
    if (kind == TCellKind::Empty) {
        if (FParagraphs > 0 && !FText.empty())
            kind = TCellKind::Text;  // text without a value type, as some writers leave it
        else if (FHasFormula)
            kind = TCellKind::FormulaWithoutResult;
        else
            return;  // empty, perhaps styled: it does not count
    }
    try {
        if (kind == TCellKind::Text || kind == TCellKind::Error) {
            FCells->AddText(row, column, FText, kind, FRowRepeat, FColumnRepeat);
        } else if (kind == TCellKind::FormulaWithoutResult) {
            FCells->AddFormulaWithoutResult(row, column, FRowRepeat, FColumnRepeat);
        } else {
            FCells->AddValue(row, column, FValue, kind, FRowRepeat, FColumnRepeat);
        }
    } catch (const EWorkbookError& e) {
        // This table cannot be read; the others still can.
        FResult.TableErrors.back() = e.what();
        FResult.Cells.back().reset();
        FCells = nullptr;
        return;
    }
    if (FKeep < 0 && FKeptCells + FCells->CellCount() > kKeptCells) {
        // Too large to keep beside the others: it is read again when it is chosen.
        FResult.Cells.back().reset();
        FCells = nullptr;
    }
}

// Reads as many cells as the buffer holds in the forms that spreadsheet programs write for
// nearly every cell: <table:table-cell .../> and <table:table-cell ...><text:p>plain text
// </text:p></table:table-cell>, double-quoted attributes without references. Anything else is
// left to the token path, which reads every form.
// The number cell as spreadsheet programs write nearly all of them, <table:table-cell
// office:value-type="float" office:value="..." [calcext:value-type="float"]> with the shown
// number as its one paragraph, or as an empty element: read at `p` when it is there in full;
// the position after it, or nullptr.
const char* TOdsScan::ReadPlainNumberCell(const char* p, const char* end)
{
    static constexpr std::string_view kStart = "<table:table-cell office:value-type=\"float\" office:value=\"";
    static constexpr std::string_view kExtension = " calcext:value-type=\"float\"";
    static constexpr std::string_view kContent = "><text:p>";
    static constexpr std::string_view kContentEnd = "</text:p></table:table-cell>";
    auto at = [&](const char* q, std::string_view text) {
        return std::size_t(end - q) >= text.size() && std::memcmp(q, text.data(), text.size()) == 0;
    };
    if (!at(p, kStart))
        return nullptr;
    const char* value = p + kStart.size();
    const char* q = static_cast<const char*>(std::memchr(value, '"', std::size_t(end - value)));
    if (!q)
        return nullptr;
    TCellAttributes a;
    a.ValueType = "float";
    a.Value = std::string_view(value, std::size_t(q - value));
    if (a.Value.find('&') != std::string_view::npos)
        return nullptr;
    ++q;
    if (at(q, kExtension)) {
        q += kExtension.size();
        a.ExtValueType = "float";
    }
    if (at(q, "/>")) {
        q += 2;
    } else if (at(q, kContent)) {
        // The paragraph only shows the number: its text is not read.
        q += kContent.size();
        q = static_cast<const char*>(std::memchr(q, '<', std::size_t(end - q)));
        if (!q || !at(q, kContentEnd))
            return nullptr;
        q += kContentEnd.size();
    } else {
        return nullptr;
    }
    StartCell(a);
    EndCell();
    return q;
}

void TOdsScan::ReadPlainCells()
{
    static constexpr std::string_view kCell = "table:table-cell";
    static constexpr std::string_view kCovered = "table:covered-table-cell";
    static constexpr std::string_view kParagraph = "<text:p>";
    static constexpr std::string_view kParagraphEnd = "</text:p>";
    for (;;) {
        const std::string_view ahead = FXml.Lookahead();
        const char* const begin = ahead.data();
        const char* const end = begin + ahead.size();
        const char* p = begin;
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t'))
            ++p;
        if (end - p < 2 || p[0] != '<')
            return;
        if (const char* after = ReadPlainNumberCell(p, end)) {
            FXml.Consume(std::size_t(after - begin));
            continue;
        }
        ++p;
        std::string_view element;
        if (std::size_t(end - p) > kCell.size() && std::memcmp(p, kCell.data(), kCell.size()) == 0)
            element = kCell;
        else if (std::size_t(end - p) > kCovered.size() && std::memcmp(p, kCovered.data(), kCovered.size()) == 0)
            element = kCovered;
        else
            return;
        p += element.size();
        if (*p != ' ' && *p != '>' && *p != '/')
            return;
        TCellAttributes a;
        bool empty = false;
        for (;;) {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\t'))
                ++p;
            if (p == end)
                return;
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                if (end - p < 2 || p[1] != '>')
                    return;
                p += 2;
                empty = true;
                break;
            }
            const char* name = p;
            while (p < end && *p != '=' && *p != ' ' && *p != '>' && *p != '/')
                ++p;
            if (end - p < 2 || p[0] != '=' || p[1] != '"')
                return;
            const std::string_view n(name, std::size_t(p - name));
            p += 2;
            const char* value = p;
            while (p < end && *p != '"' && *p != '&' && *p != '<')
                ++p;
            if (p == end || *p != '"')
                return;
            const std::string_view v(value, std::size_t(p - value));
            ++p;
            if (n.size() > 7 && n.compare(0, 7, "office:") == 0) {
                const std::string_view local = n.substr(7);
                if (local == "value-type")
                    a.ValueType = v;
                else if (local == "value")
                    a.Value = v;
                else if (local == "date-value")
                    a.DateValue = v;
                else if (local == "time-value")
                    a.TimeValue = v;
                else if (local == "boolean-value")
                    a.BooleanValue = v;
                else if (local == "string-value") {
                    a.StringValue = v;
                    a.HasStringValue = true;
                }
            } else if (n == "table:number-columns-repeated") {
                a.Repeat = v;
            } else if (n == "table:formula") {
                a.HasFormula = true;
            } else if (n == "calcext:value-type") {
                a.ExtValueType = v;
            }
        }
        std::string_view text;
        bool paragraph = false;
        if (!empty) {
            if (std::size_t(end - p) >= kParagraph.size() &&
                std::memcmp(p, kParagraph.data(), kParagraph.size()) == 0) {
                p += kParagraph.size();
                const char* t = p;
                while (p < end && *p != '<' && *p != '&' && *p != '\r')
                    ++p;
                text = std::string_view(t, std::size_t(p - t));
                if (std::size_t(end - p) < kParagraphEnd.size() ||
                    std::memcmp(p, kParagraphEnd.data(), kParagraphEnd.size()) != 0)
                    return;
                p += kParagraphEnd.size();
                paragraph = true;
            }
            if (std::size_t(end - p) < element.size() + 3 || p[0] != '<' || p[1] != '/' ||
                std::memcmp(p + 2, element.data(), element.size()) != 0 || p[2 + element.size()] != '>')
                return;
            p += element.size() + 3;
        }
        StartCell(a);
        if (paragraph) {
            FParagraphs = 1;
            FCollapseSpace = true;
            AppendParagraphText(text);
        }
        EndCell();
        FXml.Consume(std::size_t(p - begin));
    }
}

void Scan(const TZipArchive& zip, int keep, TScanResult& result, TProgress* progress)
{
    const std::unique_ptr<TByteSource> stream = zip.OpenPart(kContentPart, /*readAhead=*/true);
    TOdsScan scan(*stream, kContentPart, keep, result, progress);
    scan.Run();
}

const char* const kEncryptedMessage =
    "The workbook is encrypted (protected by a password) and cannot be read. Open it in a "
    "spreadsheet program, remove the password, save it and try again.";

class TOdsReader final : public TWorkbookReader {
public:
    explicit TOdsReader(TZipArchive zip) : FZip(std::move(zip))
    {
        if (FZip.Contains("META-INF/manifest.xml")) {
            const std::string manifest = FZip.ReadPart("META-INF/manifest.xml", uint64_t(8) << 20);
            if (manifest.find("encryption-data") != std::string::npos)
                throw EWorkbookError(kEncryptedMessage);
        }
        if (!FZip.Contains(kContentPart))
            throw EWorkbookError("The workbook is damaged: the OpenDocument spreadsheet " + FZip.DisplayName() +
                                 " has no part " + kContentPart + ".");
    }

    std::vector<std::string> WorksheetNames() override
    {
        List();
        if (FListing.Names.empty() && !FListing.Damage.empty())
            throw EWorkbookError(FListing.Damage);
        return FListing.Names;
    }

    TWorksheetTable ReadWorksheet(const std::string& name) override
    {
        List();
        const auto found = std::find(FListing.Names.begin(), FListing.Names.end(), name);
        if (found == FListing.Names.end())
            throw EWorkbookError("The workbook " + FZip.DisplayName() + " has no worksheet named '" + name + "'.");
        if (!FListing.Damage.empty())
            throw EWorkbookError(FListing.Damage);
        const std::size_t index = std::size_t(found - FListing.Names.begin());
        if (!FListing.TableErrors[index].empty())
            throw EWorkbookError(FListing.TableErrors[index]);
        if (FListing.Cells[index])
            return FListing.Cells[index]->Build();
        TScanResult again;
        Scan(FZip, int(index), again, Progress());
        if (!again.Damage.empty())
            throw EWorkbookError(again.Damage);
        if (again.Cells.size() <= index || !again.Cells[index])
            throw EWorkbookError(again.TableErrors.size() > index && !again.TableErrors[index].empty()
                                     ? again.TableErrors[index]
                                     : "The workbook " + FZip.DisplayName() + " changed while it was read.");
        return again.Cells[index]->Build();
    }

private:
    void List()
    {
        if (FListed)
            return;
        Scan(FZip, -1, FListing, Progress());
        FListed = true;
    }

    TZipArchive FZip;
    bool FListed = false;
    TScanResult FListing;
};

}  // namespace

TZipWorkbookKind ZipWorkbookKind(const TZipArchive& zip)
{
    if (zip.Contains("mimetype")) {
        std::string mime = zip.ReadPart("mimetype", 4096);
        while (!mime.empty() && (mime.back() == '\n' || mime.back() == '\r' || mime.back() == ' '))
            mime.pop_back();
        if (mime.compare(0, std::strlen(kSpreadsheetMime), kSpreadsheetMime) == 0)
            return TZipWorkbookKind::OpenDocumentSpreadsheet;
        if (mime.compare(0, 35, "application/vnd.oasis.opendocument.") == 0)
            return TZipWorkbookKind::OtherOpenDocument;
    }
    if (!zip.Contains("[Content_Types].xml") && zip.Contains(kContentPart))
        return TZipWorkbookKind::OpenDocumentSpreadsheet;
    return TZipWorkbookKind::OfficeOpenXml;
}

std::unique_ptr<TWorkbookReader> OpenOdsWorkbook(TZipArchive zip)
{
    return std::make_unique<TOdsReader>(std::move(zip));
}

std::unique_ptr<TWorkbookReader> OpenOdsWorkbookFromMemory(std::string bytes, const std::string& displayName)
{
    return OpenOdsWorkbook(TZipArchive::OpenMemory(std::move(bytes), displayName));
}

std::vector<std::pair<std::string, TWorksheetTable>> ReadOdsContent(TByteSource& source, const std::string& partName)
{
    TScanResult result;
    TOdsScan scan(source, partName, -1, result);
    scan.Run();
    if (!result.Damage.empty())
        throw EWorkbookError(result.Damage);
    std::vector<std::pair<std::string, TWorksheetTable>> tables;
    for (std::size_t i = 0; i < result.Names.size(); ++i) {
        if (!result.TableErrors[i].empty())
            throw EWorkbookError(result.TableErrors[i]);
        tables.emplace_back(result.Names[i], result.Cells[i] ? result.Cells[i]->Build() : TWorksheetTable());
    }
    return tables;
}

}  // namespace pelmora
