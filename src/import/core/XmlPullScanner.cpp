/*
 * Pulls XML tokens one at a time from a byte source for one named package part, and throws
 * EWorkbookError naming the part when the XML is not well-formed or is in UTF-16. Next is the
 * entry point: it checks the start once, skips declarations, processing instructions and comments,
 * and hands start and end tags to ReadStartTag and ReadEndTag. All reading goes through Fill,
 * which moves the unread bytes between FPos and FEnd to the front of FBuffer and grows the buffer
 * up to kMaxToken. FStack holds the open element names so end tags can be matched, and names, text
 * and attribute values are views valid only until the next call.
 */
#include "import/core/XmlPullScanner.h"

#include <algorithm>
#include <cstring>

#include "import/core/WorksheetTable.h"
#include "import/core/XmlText.h"

namespace pelmora {

namespace {

// The starting buffer size; Fill doubles it whenever a single token fills it, e.g. 256 KiB to 512
// KiB, but never past kMaxToken.
constexpr std::size_t kInitialBuffer = 256 * 1024;
constexpr std::size_t kMaxDepth = 256;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Any byte from 0x80 up is accepted, so UTF-8 names pass without decoding.
bool IsNameStart(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

// The local name after the first colon, e.g. "x:row" gives "row"; a name without a colon is
// returned whole.
std::string_view WithoutPrefix(std::string_view name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

TXmlPullScanner::TXmlPullScanner(TByteSource& source, std::string partName)
    : FSource(source), FPartName(std::move(partName)), FBuffer(kInitialBuffer)
{
}

// Every well-formedness error ends here; it throws, so no caller goes on after it.
void TXmlPullScanner::Fail(const std::string& what) const
{
    throw EWorkbookError("The workbook is damaged: the part " + FPartName + " is not well-formed XML (" + what + ").");
}

// Moves the unread bytes to the front and reads more; false when the source has ended.
bool TXmlPullScanner::Fill()
{
    // Once the source has reported its end, no further Read is made.
    if (FEof)
        return false;
    // Compacting keeps offsets measured from FPos unchanged, so FindFrom and FindTagEnd keep their
    // progress across a Fill.
    if (FPos > 0) {
        std::memmove(FBuffer.data(), FBuffer.data() + FPos, FEnd - FPos);
        FEnd -= FPos;
        FPos = 0;
    }
    // A full buffer after compacting means one token does not fit, so the buffer grows or the part
    // is refused.
    if (FEnd == FBuffer.size()) {
        if (FBuffer.size() >= kMaxToken)
            Fail("a single tag or section is larger than " + std::to_string(kMaxToken >> 20) + " MiB");
        FBuffer.resize(std::min(FBuffer.size() * 2, kMaxToken));
    }
    // A read of zero bytes is taken as the end of the source.
    const std::size_t got = FSource.Read(FBuffer.data() + FEnd, FBuffer.size() - FEnd);
    if (got == 0) {
        FEof = true;
        return false;
    }
    FEnd += got;
    return true;
}

// Offset from FPos of `sequence` at or after offset `from`, reading on as needed.
std::size_t TXmlPullScanner::FindFrom(std::string_view sequence, std::size_t from)
{
    for (;;) {
        const std::string_view window(FBuffer.data() + FPos, Available());
        const std::size_t at = window.find(sequence, from);
        if (at != std::string_view::npos)
            return at;
        // Only the last sequence.size()-1 bytes can start a match that straddles the refill, so
        // the next search begins there; e.g. "-->" in a 100-byte window resumes at offset 98.
        if (window.size() >= sequence.size())
            from = std::max(from, window.size() - sequence.size() + 1);
        if (!Fill())
            Fail("the part ends inside a tag or section");
    }
}

// Offset from FPos of the '>' that ends the tag starting at FPos ('>' may stand in quotes).
std::size_t TXmlPullScanner::FindTagEnd()
{
    // Offset 1 skips the '<'; offset and quote carry over each Fill because compacting does not
    // move bytes relative to FPos.
    std::size_t offset = 1;
    char quote = 0;
    for (;;) {
        const char* data = FBuffer.data() + FPos;
        const std::size_t size = Available();
        for (; offset < size; ++offset) {
            const char c = data[offset];
            // Inside quotes a '>' is ordinary text, and only the quote character that opened the
            // value closes it.
            if (quote) {
                if (c == quote)
                    quote = 0;
                else if (c == '<')
                    Fail("'<' in an attribute value");
            } else if (c == '>') {
                return offset;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                Fail("a tag that does not close");
            }
        }
        if (!Fill())
            Fail("the part ends inside a tag");
    }
}

void TXmlPullScanner::CheckStart()
{
    FStarted = true;
    // Fills until four bytes are buffered or the source ends, so the checks below see the first
    // bytes even when the first Read returns fewer.
    while (Available() < 4 && Fill()) {
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(FBuffer.data() + FPos);
    const std::size_t size = Available();
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        FPos += 3;  // UTF-8 byte order mark
        return;
    }
    // Either UTF-16 byte order mark, or a zero byte among the first two, is taken as UTF-16.
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF) ||
                      bytes[0] == 0 || bytes[1] == 0))
        throw EWorkbookError("The workbook cannot be read: the part " + FPartName +
                             " is written in UTF-16, which this program does not read.");
}

TXmlPullScanner::TToken TXmlPullScanner::Next()
{
    // An empty element such as <c/> gives its StartElement, then on this call an EndElement made
    // without reading; FStack still holds its name.
    if (FPendingEnd) {
        FPendingEnd = false;
        --FDepth;
        FLocalName = WithoutPrefix(FStack[FDepth]);
        return TToken::EndElement;
    }
    if (!FStarted)
        CheckStart();
    for (;;) {
        // The input may end only at depth 0 after a root element.
        if (FPos == FEnd && !Fill()) {
            if (FDepth > 0)
                Fail("the part ends inside the element <" + FStack[FDepth - 1] + ">");
            if (!FSawRoot)
                Fail("the part holds no element");
            return TToken::End;
        }
        const char* data = FBuffer.data() + FPos;
        const std::size_t size = Available();
        // Text runs to the next '<'; when the buffered bytes hold none, the text is returned in
        // pieces, so one text can come back as several Text tokens.
        if (data[0] != '<') {
            const char* lt = static_cast<const char*>(std::memchr(data, '<', size));
            std::size_t length = lt ? std::size_t(lt - data) : size;
            if (!lt) {
                // Hold back a reference that the chunk may have cut in two.
                const char* amp = static_cast<const char*>(memrchr(data, '&', size));
                // A trailing '&' with no ';' after it may be a reference cut by the chunk end,
                // e.g. "A &am" returns "A " and keeps "&am" for the next call.
                if (amp && !std::memchr(amp, ';', std::size_t(data + size - amp)))
                    length = std::size_t(amp - data);
                // The buffer begins with the cut reference itself, so more must be read before any
                // text can be returned.
                if (length == 0) {
                    if (!Fill())
                        Fail("the part ends inside a reference");
                    continue;
                }
            }
            const std::string_view raw(data, length);
            FPos += length;
            // Outside the root only whitespace may stand; it is used up without a token.
            if (FDepth == 0) {
                if (std::any_of(raw.begin(), raw.end(), [](char c) { return !IsSpace(c); }))
                    Fail("text outside the root element");
                continue;
            }
            // Text without '&' or '\r' is handed out as a view into the buffer; any other text is
            // decoded into FTextBuffer, which the view then points to.
            if (raw.find('&') == std::string_view::npos && raw.find('\r') == std::string_view::npos) {
                FText = raw;
            } else {
                FTextBuffer.clear();
                if (!AppendXmlUnescaped(raw, FTextBuffer))
                    Fail("an unknown or malformed reference in a text");
                FText = FTextBuffer;
            }
            return TToken::Text;
        }
        // Two bytes tell an end tag, a processing instruction, a declaration and a start tag
        // apart.
        while (Available() < 2)
            if (!Fill())
                Fail("the part ends inside a tag");
        const char second = FBuffer[FPos + 1];
        if (second == '/')
            return ReadEndTag();
        if (second == '?') {
            // Processing instructions, the XML declaration among them, are skipped whole.
            FPos += FindFrom("?>", 2) + 2;
            continue;
        }
        if (second == '!') {
            // Nine bytes are enough to compare with "<![CDATA[", the longest head checked here.
            while (Available() < 9)
                if (!Fill())
                    Fail("the part ends inside a declaration");
            const std::string_view head(FBuffer.data() + FPos, 9);
            if (head.substr(0, 4) == "<!--") {
                FPos += FindFrom("-->", 4) + 3;
                continue;
            }
            if (head == "<![CDATA[") {
                const std::size_t end = FindFrom("]]>", 9);
                if (FDepth == 0)
                    Fail("a CDATA section outside the root element");
                // CDATA content goes out as a view, without reference decoding.
                FText = std::string_view(FBuffer.data() + FPos + 9, end - 9);
                FPos += end + 3;
                return TToken::Text;
            }
            Fail("a document type declaration, which a package part may not hold");
        }
        return ReadStartTag();
    }
}

TXmlPullScanner::TToken TXmlPullScanner::ReadStartTag()
{
    // Expects FPos at '<'. For <c r="A1"/>, end is 10 and tag[9] is '/', so contentEnd is 9 and
    // the attribute loop stops before the slash.
    const std::size_t end = FindTagEnd();
    const char* tag = FBuffer.data() + FPos;
    std::size_t contentEnd = end;
    FEmptyElement = tag[end - 1] == '/';
    if (FEmptyElement)
        --contentEnd;
    std::size_t i = 1;
    if (!IsNameStart(tag[i]))
        Fail("a tag without a valid name");
    // The name runs to the first blank or to contentEnd; only its first character is checked.
    while (i < contentEnd && !IsSpace(tag[i]))
        ++i;
    const std::string_view name(tag + 1, i - 1);
    FAttributes.clear();
    // Each decoded value takes the next slot of FAttributeTexts, so a later decoded value of the
    // same tag does not overwrite an earlier one; slots are reused by later tags.
    std::size_t decoded = 0;
    for (;;) {
        while (i < contentEnd && IsSpace(tag[i]))
            ++i;
        if (i >= contentEnd)
            break;
        const std::size_t nameStart = i;
        while (i < contentEnd && tag[i] != '=' && !IsSpace(tag[i]))
            ++i;
        const std::string_view attributeName(tag + nameStart, i - nameStart);
        while (i < contentEnd && IsSpace(tag[i]))
            ++i;
        if (attributeName.empty() || i >= contentEnd || tag[i] != '=')
            Fail("an attribute without a value in <" + std::string(name) + ">");
        ++i;
        while (i < contentEnd && IsSpace(tag[i]))
            ++i;
        if (i >= contentEnd || (tag[i] != '"' && tag[i] != '\''))
            Fail("an attribute value without quotes in <" + std::string(name) + ">");
        const char quote = tag[i++];
        const std::size_t valueStart = i;
        while (i < contentEnd && tag[i] != quote)
            ++i;
        if (i >= contentEnd)
            Fail("an attribute value that does not end in <" + std::string(name) + ">");
        std::string_view value(tag + valueStart, i - valueStart);
        ++i;
        // A value without '&' stays a view into the tag in the buffer.
        if (value.find('&') != std::string_view::npos) {
            if (FAttributeTexts.size() <= decoded)
                FAttributeTexts.resize(decoded + 1);
            std::string& text = FAttributeTexts[decoded++];
            text.clear();
            if (!AppendXmlUnescaped(value, text))
                Fail("an unknown or malformed reference in an attribute of <" + std::string(name) + ">");
            value = text;
        }
        FAttributes.push_back({attributeName, value});
    }
    if (FDepth == 0 && FSawRoot)
        Fail("a second root element");
    if (FDepth >= kMaxDepth)
        Fail("elements nested more than " + std::to_string(kMaxDepth) + " deep");
    FSawRoot = true;
    // FStack only grows; entries above FDepth keep their strings for reuse.
    if (FStack.size() == FDepth)
        FStack.emplace_back();
    FStack[FDepth].assign(name.data(), name.size());
    ++FDepth;
    FLocalName = WithoutPrefix(name);
    FPos += end + 1;
    // The views into the buffer stay valid until the next call reads on; the pending end tag of
    // an empty element needs no reading.
    FPendingEnd = FEmptyElement;
    return TToken::StartElement;
}

TXmlPullScanner::TToken TXmlPullScanner::ReadEndTag()
{
    const std::size_t end = FindFrom(">", 2);
    // The name runs from after "</" to '>', trailing blanks dropped, and must equal the open
    // element's full name, prefix included.
    std::string_view name(FBuffer.data() + FPos + 2, end - 2);
    while (!name.empty() && IsSpace(name.back()))
        name.remove_suffix(1);
    if (FDepth == 0)
        Fail("the end tag </" + std::string(name) + "> without a start tag");
    if (name != FStack[FDepth - 1])
        Fail("the end tag </" + std::string(name) + "> where </" + FStack[FDepth - 1] + "> belongs");
    FPos += end + 1;
    --FDepth;
    FLocalName = WithoutPrefix(FStack[FDepth]);
    FEmptyElement = false;
    return TToken::EndElement;
}

// A linear search by the full attribute name as written, prefix included; the first match wins,
// and fallback is returned when none matches.
std::string_view TXmlPullScanner::Attribute(std::string_view name, std::string_view fallback) const
{
    for (const TAttribute& attribute : FAttributes)
        if (attribute.Name == name)
            return attribute.Value;
    return fallback;
}

bool TXmlPullScanner::HasAttribute(std::string_view name) const
{
    for (const TAttribute& attribute : FAttributes)
        if (attribute.Name == name)
            return true;
    return false;
}

}  // namespace pelmora
