/*
 * Reads the small parts of an Office Open XML package whole into pugixml trees: relationships, the
 * workbook part and the styles. The shared strings are streamed through the pull scanner instead.
 * Element and attribute names are compared by their local name, so any namespace prefix matches.
 * Relationship targets become package part names without a leading slash, resolved from the folder
 * of the part that owns the relationships. ReadDateStyles yields one flag per cellXfs entry, so a
 * cell's s attribute can index the result directly.
 */
#include "import/core/xlsx/XlsxParts.h"

#include <pugixml.hpp>

#include <cctype>
#include <cstring>
#include <map>

#include "import/core/CellFormats.h"
#include "import/core/ImportMemory.h"
#include "import/core/WorkbookError.h"
#include "import/core/xml/XmlPullScanner.h"
#include "import/core/xml/XmlText.h"

namespace pelmora {

namespace {

// The small parts are read whole; none of them comes near this in a real workbook.
constexpr uint64_t kMaxSmallPart = uint64_t(32) << 20;

// The part parsed into `doc`; the document keeps the text.
pugi::xml_node LoadPart(const TZipArchive& zip, const std::string& partName, uint64_t maxSize, pugi::xml_document& doc)
{
    // The part's bytes, read with maxSize passed to the zip reader as the cap.
    std::string text = zip.ReadPart(partName, maxSize);
    // The buffer comes from pugixml's own allocation function because load_buffer_inplace_own
    // takes ownership of it and frees it with the matching deallocator.
    void* buffer = pugi::get_memory_allocation_function()(text.size() + 1);
    if (!buffer)
        throw EWorkbookError("Not enough memory to read the part " + partName + " of the workbook.");
    std::memcpy(buffer, text.data(), text.size());
    const std::size_t size = text.size();
    // Releasing the string before parsing means only one copy of the text is alive while the tree
    // is built.
    std::string().swap(text);
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace_own(buffer, size, pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        throw EWorkbookError("The workbook is damaged: the part " + partName + " is not well-formed XML (" +
                             result.description() + " at byte " + std::to_string(result.offset) + ").");
    // The returned node is valid only while `doc` lives; every caller keeps the document on its
    // stack for that reason.
    return doc.document_element();
}

// Strips the prefix up to the first colon: "x:sheet" gives "sheet", and "sheet" stays as it is.
const char* Local(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsNamed(const pugi::xml_node& node, const char* localName)
{
    // A null node or a text node is never a match, so lookups under a missing element quietly find
    // nothing.
    return node.type() == pugi::node_element && std::strcmp(Local(node.name()), localName) == 0;
}

// Returns a null node when there is no such child. pugixml gives empty attributes and no children
// for a null node, and the readers below rely on that for optional elements such as numFmts or
// workbookPr.
pugi::xml_node Child(const pugi::xml_node& node, const char* localName)
{
    for (pugi::xml_node child : node.children())
        if (IsNamed(child, localName))
            return child;
    return {};
}

// Decodes %XX escapes and turns backslashes into slashes. For example, "sheet%201.xml" gives
// "sheet 1.xml" and "a\b.xml" gives "a/b.xml". A '%' without two hex digits after it is kept as
// written.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '\\' ? '/' : text[i];
        }
    }
    return out;
}

}  // namespace

bool IsRelationshipKind(const TXlsxRelationship& relationship, const char* kind)
{
    // The kind must be the whole last segment, with a '/' right before it. So "styles" matches
    // ".../relationships/styles", but not a type that is just "styles" or one ending in
    // "/xstyles".
    const std::size_t length = std::strlen(kind);
    const std::string& type = relationship.Type;
    return type.size() > length && type[type.size() - length - 1] == '/' &&
           type.compare(type.size() - length, length, kind) == 0;
}

std::string ResolvePartTarget(const std::string& sourcePart, const std::string& target)
{
    // Decoding comes first so that escaped dots and slashes take part in the normalisation below.
    const std::string decoded = PercentDecoded(target);
    std::string path;
    if (!decoded.empty() && decoded[0] == '/') {
        path = decoded;
    } else {
        const std::size_t slash = sourcePart.rfind('/');
        path = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + decoded;
    }
    // Empty and "." segments vanish, and ".." drops the segment before it; a ".." at the root is
    // ignored. Seen from "xl/worksheets/sheet1.xml", "../media/a.png" becomes "xl/media/a.png",
    // and the target "/xl/styles.xml" becomes "xl/styles.xml".
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The loop runs up to and including the size, so the text after the last slash is still taken;
    // an empty path yields an empty result.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& segment : segments)
        result += (result.empty() ? "" : "/") + segment;
    return result;
}

std::vector<TXlsxRelationship> ReadRelationships(const TZipArchive& zip, const std::string& sourcePart)
{
    const std::size_t slash = sourcePart.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? sourcePart : sourcePart.substr(slash + 1);
    // The rels part sits in a _rels folder beside its source: "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels", and the package ("") gives "_rels/.rels".
    const std::string relsPart = folder + "_rels/" + file + ".rels";
    std::vector<TXlsxRelationship> result;
    // A part without relationships is not an error; the caller just gets none.
    if (!zip.Contains(relsPart))
        return result;
    pugi::xml_document doc;
    const pugi::xml_node root = LoadPart(zip, relsPart, kMaxSmallPart, doc);
    for (pugi::xml_node node : root.children()) {
        if (!IsNamed(node, "Relationship"))
            continue;
        TXlsxRelationship relationship;
        relationship.Id = node.attribute("Id").value();
        relationship.Type = node.attribute("Type").value();
        relationship.External = std::strcmp(node.attribute("TargetMode").value(), "External") == 0;
        const std::string target = node.attribute("Target").value();
        // External targets point outside the package and are kept as written; internal ones are
        // turned into package part names.
        relationship.Target = relationship.External ? target : ResolvePartTarget(sourcePart, target);
        result.push_back(std::move(relationship));
    }
    return result;
}

TXlsxWorkbookPart ReadWorkbookPart(const TZipArchive& zip, const std::string& partName)
{
    pugi::xml_document doc;
    const pugi::xml_node root = LoadPart(zip, partName, kMaxSmallPart, doc);
    if (!IsNamed(root, "workbook"))
        throw EWorkbookError("The workbook is damaged: the part " + partName + " holds no workbook.");
    TXlsxWorkbookPart result;
    const std::string date1904 = Child(root, "workbookPr").attribute("date1904").value();
    // Any other value, or no workbookPr at all, means the 1900 date system.
    result.Date1904 = date1904 == "1" || date1904 == "true" || date1904 == "on";
    for (pugi::xml_node sheet : Child(root, "sheets").children()) {
        if (!IsNamed(sheet, "sheet"))
            continue;
        TXlsxSheetEntry entry;
        entry.Name = sheet.attribute("name").value();
        // The name passes through DecodeXmlCharEscapes after pugixml's own entity decoding.
        DecodeXmlCharEscapes(entry.Name);
        const std::string state = sheet.attribute("state").value();
        // Hidden sheets stay in the list; they are only flagged.
        entry.Hidden = state == "hidden" || state == "veryHidden";
        // The relationship id is the attribute "id" in the relationships namespace, whatever
        // prefix the writer chose for it.
        for (pugi::xml_attribute attribute : sheet.attributes()) {
            const char* name = attribute.name();
            // Any prefixed attribute with the local name "id" qualifies, and the last one on the
            // element wins.
            if (std::strchr(name, ':') && std::strcmp(Local(name), "id") == 0)
                entry.RelationshipId = attribute.value();
        }
        result.Sheets.push_back(std::move(entry));
    }
    return result;
}

std::vector<uint8_t> ReadDateStyles(const TZipArchive& zip, const std::string& partName)
{
    pugi::xml_document doc;
    const pugi::xml_node root = LoadPart(zip, partName, kMaxSmallPart, doc);
    // Custom formats are keyed by id; a numFmt without numFmtId is filed under -1.
    std::map<long, std::string> customFormats;
    for (pugi::xml_node format : Child(root, "numFmts").children())
        if (IsNamed(format, "numFmt"))
            customFormats[format.attribute("numFmtId").as_int(-1)] = format.attribute("formatCode").value();
    std::vector<uint8_t> result;
    // Only cellXfs is read, because a cell's s attribute indexes this list. The result therefore
    // has one byte per xf, in document order.
    for (pugi::xml_node xf : Child(root, "cellXfs").children()) {
        if (!IsNamed(xf, "xf"))
            continue;
        // An xf without numFmtId uses format 0. A custom format with the same id as a built-in one
        // takes precedence over the built-in meaning.
        const int id = xf.attribute("numFmtId").as_int(0);
        const auto custom = customFormats.find(id);
        const bool isDate = custom != customFormats.end() ? IsDateFormatCode(custom->second) : IsBuiltInDateFormat(id);
        result.push_back(isDate ? 1 : 0);
    }
    return result;
}

std::vector<std::string> ReadSharedStrings(const TZipArchive& zip, const std::string& partName, TMemoryBudget* budget)
{
    // Streamed like a sheet: a tree of many short items would take several times their size.
    const std::unique_ptr<TByteSource> stream = zip.OpenPart(partName);
    TXmlPullScanner xml(*stream, partName);
    std::vector<std::string> result;
    // inItem is true inside an <si>, capture is true inside a <t> that belongs to the text, and
    // phoneticDepth counts open <rPh> elements within the item.
    bool inItem = false;
    bool capture = false;
    int phoneticDepth = 0;
    for (;;) {
        const TXmlPullScanner::TToken token = xml.Next();
        if (token == TXmlPullScanner::TToken::End)
            break;
        if (token == TXmlPullScanner::TToken::Text) {
            if (capture) {
                // The runs of a rich-text item are appended one after another, so
                // <r><t>a</t></r><r><t>b</t></r> yields "ab". Text outside a <t>, such as
                // whitespace between runs, is skipped.
                result.back().append(xml.Text());
                if (result.back().size() > kMaxCellText)
                    throw EWorkbookError("The workbook is damaged: the part " + partName +
                                         " holds a text longer than " + std::to_string(kMaxCellText) + " bytes.");
            }
            continue;
        }
        const std::string_view name = xml.LocalName();
        const bool start = token == TXmlPullScanner::TToken::StartElement;
        if (name == "sst" && start && !result.empty())
            xml.Fail("a second list of shared strings");
        if (name == "si") {
            // Each <si> opens a new string, even an empty one, so indices stay aligned with the s
            // values of the cells. At the item's end its escapes are decoded and its size is
            // charged to the budget, which may throw.
            inItem = start;
            if (start)
                result.emplace_back();
            else
                DecodeXmlCharEscapes(result.back());
            if (!start && budget)
                budget->Take(ListedTextBytes(result.back().size()));
        } else if (inItem && name == "rPh") {
            // A reading aid beside the text, not a part of it.
            phoneticDepth += start ? 1 : -1;
        } else if (inItem && name == "t" && phoneticDepth == 0) {
            // The end tag of t sets capture back to false. A t inside an rPh never reaches this
            // line, because the depth is not zero there.
            capture = start;
        }
    }
    return result;
}

}  // namespace pelmora
