/*
 * Recognises the few exact byte forms in which spreadsheet programs write most cells, and returns
 * their attributes, paragraph text and length, so the content scanner can skip its XML tokens for
 * them. ReadPlainOdsCell first tries ReadPlainNumberCell, whose tag text is fixed down to the
 * order of its attributes. It then tries a general start tag with any attributes, read through
 * TOdsNames, followed by at most one plain paragraph and the matching end tag. Any byte that would
 * need decoding, or that does not fit these forms, makes it return false and leaves the cell to
 * the scanner.
 */
#include "import/core/ods/OdsPlainCells.h"

#include <cstring>

#include "import/core/xml/XmlPlainTags.h"

namespace pelmora {

namespace {

// The number cell as spreadsheet programs write nearly all of them, <table:table-cell
// office:value-type="float" office:value="..." [calcext:value-type="float"]> with the shown
// number as its one paragraph, or as an empty element: read at `p` when it is there in full;
// the position after it, or nullptr.
const char* ReadPlainNumberCell(const char* p, const char* end, TOdsCellAttributes& a)
{
    static constexpr std::string_view kStart = "<table:table-cell office:value-type=\"float\" office:value=\"";
    static constexpr std::string_view kExtension = " calcext:value-type=\"float\"";
    static constexpr std::string_view kContent = "><text:p>";
    static constexpr std::string_view kContentEnd = "</text:p></table:table-cell>";
    auto at = [&](const char* q, std::string_view text) {
        return std::size_t(end - q) >= text.size() && std::memcmp(q, text.data(), text.size()) == 0;
    };
    // The attributes must come in exactly this order and spelling; any other order falls through
    // to the general form in ReadPlainOdsCell.
    if (!at(p, kStart))
        return nullptr;
    const char* value = p + kStart.size();
    const char* q = static_cast<const char*>(std::memchr(value, '"', std::size_t(end - value)));
    if (!q)
        return nullptr;
    a = TOdsCellAttributes{};
    a.ValueType = "float";
    a.Value = std::string_view(value, std::size_t(q - value));
    // A character reference in the value would need decoding, which only the scanner does.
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
        // The shown number is skipped up to the first '<'; markup inside the paragraph makes the
        // end tags fail to match, and the cell goes to the scanner.
        q = static_cast<const char*>(std::memchr(q, '<', std::size_t(end - q)));
        if (!q || !at(q, kContentEnd))
            return nullptr;
        q += kContentEnd.size();
    } else {
        return nullptr;
    }
    return q;
}

}  // namespace

bool ReadPlainOdsCell(std::string_view bytes, const TOdsNames& names, TOdsPlainCell& cell)
{
    static constexpr std::string_view kCell = "table:table-cell";
    static constexpr std::string_view kCovered = "table:covered-table-cell";
    static constexpr std::string_view kParagraph = "<text:p>";
    static constexpr std::string_view kParagraphEnd = "</text:p>";
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\t'))
        ++p;
    if (end - p < 2 || p[0] != '<')
        return false;
    cell.HasParagraph = false;
    cell.Text = {};
    // Length counts from `begin`, so the blanks skipped before the cell are consumed together with
    // it.
    if (const char* after = ReadPlainNumberCell(p, end, cell.Attributes)) {
        cell.Length = std::size_t(after - begin);
        return true;
    }
    ++p;
    std::string_view element;
    // The strict '>' leaves at least one byte past the name, so the test of *p below stays inside
    // the buffer; that test also refuses longer names such as table:table-cellx.
    if (std::size_t(end - p) > kCell.size() && std::memcmp(p, kCell.data(), kCell.size()) == 0)
        element = kCell;
    else if (std::size_t(end - p) > kCovered.size() && std::memcmp(p, kCovered.data(), kCovered.size()) == 0)
        element = kCovered;
    else
        return false;
    p += element.size();
    if (*p != ' ' && *p != '>' && *p != '/')
        return false;
    TOdsCellAttributes& a = cell.Attributes;
    a = TOdsCellAttributes{};
    bool empty = false;
    p = ReadPlainAttributes(
        p, end, empty, [&](std::string_view name, std::string_view value) { names.ReadCellAttribute(name, value, a); });
    if (!p)
        return false;
    if (!empty) {
        if (std::size_t(end - p) >= kParagraph.size() && std::memcmp(p, kParagraph.data(), kParagraph.size()) == 0) {
            p += kParagraph.size();
            const char* t = p;
            // Plain text stops at '<'. An '&' (a reference) or a '\r' (which XML line-end handling
            // would change) makes the end-tag test fail, so such text goes to the scanner.
            while (p < end && *p != '<' && *p != '&' && *p != '\r')
                ++p;
            cell.Text = std::string_view(t, std::size_t(p - t));
            if (std::size_t(end - p) < kParagraphEnd.size() ||
                std::memcmp(p, kParagraphEnd.data(), kParagraphEnd.size()) != 0)
                return false;
            p += kParagraphEnd.size();
            cell.HasParagraph = true;
        }
        if (std::size_t(end - p) < element.size() + 3 || p[0] != '<' || p[1] != '/' ||
            std::memcmp(p + 2, element.data(), element.size()) != 0 || p[2 + element.size()] != '>')
            return false;
        p += element.size() + 3;
    }
    cell.Length = std::size_t(p - begin);
    return true;
}

}  // namespace pelmora
