#include "import/core/ods/OdsContent.h"

#include <algorithm>

#include "import/core/TextDates.h"
#include "import/core/ods/OdsCells.h"
#include "import/core/ods/OdsPlainCells.h"
#include "import/core/xml/XmlNumbers.h"
#include "import/core/xml/XmlPullScanner.h"

namespace pelmora {

namespace {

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

class TOdsScan {
public:
    // `keep` is the index of the one table whose cells are kept, or -1 to keep every table
    // while they fit into kKeptCells.
    TOdsScan(TByteSource& source, const std::string& partName, int keep, TOdsContent& result, TProgress* progress,
             TMemoryBudget* budget)
        : FXml(source, partName), FKeep(keep), FResult(result), FBudget(budget),
          FRows(progress, TProgressStage::ReadingRows)
    {}

    void Run();

private:
    void Root();
    void StartTable();
    void EndTable();
    void StartRow();
    void StartCell(const TOdsCellAttributes& attributes);
    void EndCell();
    void CellChildStart(std::string_view name);
    void ReadPlainCells();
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
    TOdsContent& FResult;
    TOdsNames FNames;
    bool FPlainPrefixes = false;  // the usual prefixes, which the fast path knows

    bool FSawRoot = false;
    bool FInSpreadsheet = false;
    bool FInTable = false;
    bool FInRow = false;
    bool FInCell = false;
    bool FDone = false;
    int64_t FSkipDepth = 0;  // inside an element whose content does not matter
    TMemoryBudget* FBudget;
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
                    TOdsCellAttributes attributes;
                    for (const TXmlPullScanner::TAttribute& attribute : FXml.Attributes())
                        FNames.ReadCellAttribute(attribute.Name, attribute.Value, attributes);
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
                    throw EWorkbookError("The workbook is damaged: its part " + std::string(kOdsContentPart) +
                                         " holds no spreadsheet.");
                return;
            }
        }
    } catch (const EImportMemoryError&) {
        throw;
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
    FPlainPrefixes = FNames.ArePlain();
}

void TOdsScan::StartTable()
{
    FInTable = true;
    FRow = 0;
    std::string name(FXml.Attribute(FNames.TableName));
    if (name.empty())
        name = "Table" + std::to_string(FResult.Names.size() + 1);
    const int index = int(FResult.Names.size());
    FResult.Names.push_back(std::move(name));
    FResult.TableErrors.emplace_back();
    FResult.Cells.emplace_back();
    if (FKeep < 0 ? FKeptCells < kKeptCells : FKeep == index) {
        FResult.Cells.back() = std::make_unique<TTableCells>(FResult.Names.back(), FBudget);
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

void TOdsScan::StartCell(const TOdsCellAttributes& a)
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
    } catch (const EImportMemoryError&) {
        if (FKeep >= 0)
            throw;
        // It does not fit beside the others: it is read again, alone, when it is chosen.
        FResult.Cells.back().reset();
        FCells = nullptr;
        return;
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

// Reads as many cells as the buffer holds in the common forms (see OdsPlainCells.h).
void TOdsScan::ReadPlainCells()
{
    TOdsPlainCell cell;
    while (ReadPlainOdsCell(FXml.Lookahead(), FNames, cell)) {
        StartCell(cell.Attributes);
        if (cell.HasParagraph) {
            FParagraphs = 1;
            FCollapseSpace = true;
            AppendParagraphText(cell.Text);
        }
        EndCell();
        FXml.Consume(cell.Length);
    }
}

}  // namespace

void ScanOdsContent(TByteSource& source, const std::string& partName, int keep, TOdsContent& result,
                    TProgress* progress, TMemoryBudget* budget)
{
    TOdsScan scan(source, partName, keep, result, progress, budget);
    scan.Run();
}

std::vector<std::pair<std::string, TWorksheetTable>> ReadOdsContent(TByteSource& source, const std::string& partName)
{
    TOdsContent result;
    ScanOdsContent(source, partName, -1, result);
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
