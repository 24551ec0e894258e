/*
 * Tokenises one XML part from a byte source through a single growable buffer: Next looks at the
 * bytes at FPos and returns text, start tags and end tags, skipping comments and processing
 * instructions and calling Fill whenever a construct runs past FEnd. Names, texts and attribute
 * values are views into FBuffer, FTextBuffer or FAttributeTexts, so they last only until the next
 * call that reads, because Fill moves the unread bytes. FStack and FDepth track the open elements
 * that end tags must match. An empty element sets FPendingEnd, so the next call returns its end
 * tag without touching the buffer.
 */
#include "import/core/xml/XmlPullScanner.h"

#include <algorithm>
#include <cstring>

#include "import/core/WorkbookError.h"
#include "import/core/xml/XmlText.h"
#include "model/Blanks.h"

namespace pelmora {

namespace {

// The buffer starts at this size and doubles in Fill up to kMaxToken when a single construct does
// not fit.
constexpr std::size_t kInitialBuffer = 256 * 1024;
constexpr std::size_t kMaxDepth = 256;

bool IsNameStart(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Any byte from 0x80 up is let through, so names written in UTF-8 pass without being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

std::string_view WithoutPrefix(std::string_view name)
{
    // Everything after the first colon is the local name; a name without a colon is returned
    // whole.
    for (std::size_t i = 0; i < name.size(); ++i)  // names are short: no call to memchr
        if (name[i] == ':')
            return name.substr(i + 1);
    return name;
}

}  // namespace

TXmlPullScanner::TXmlPullScanner(TByteSource& source, std::string partName)
    : FSource(source), FPartName(std::move(partName)), FBuffer(kInitialBuffer)
{}

void TXmlPullScanner::Fail(const std::string& what) const
{
    throw EWorkbookError("The workbook is damaged: the part " + FPartName + " is not well-formed XML (" + what + ").");
}

// Moves the unread bytes to the front and reads more; false when the source has ended.
bool TXmlPullScanner::Fill()
{
    if (FEof)
        return false;
    if (FPos > 0) {
        // Compacting keeps offsets relative to FPos valid across the read, which FindFrom and
        // ParseStartTag rely on.
        std::memmove(FBuffer.data(), FBuffer.data() + FPos, FEnd - FPos);
        FEnd -= FPos;
        FPos = 0;
    }
    // The buffer grows only when it is full of unread bytes, that is when one construct spans all
    // of it.
    if (FEnd == FBuffer.size()) {
        if (FBuffer.size() >= kMaxToken)
            Fail("a single tag or section is larger than " + std::to_string(kMaxToken >> 20) + " MiB");
        FBuffer.resize(std::min(FBuffer.size() * 2, kMaxToken));
    }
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
        // Bytes already searched are not searched again, but the last sequence.size() - 1 are kept
        // for a match cut by the chunk end; with a window of 10 and "-->", the next search starts
        // at offset 8.
        if (window.size() >= sequence.size())
            from = std::max(from, window.size() - sequence.size() + 1);
        if (!Fill())
            Fail("the part ends inside a tag or section");
    }
}

void TXmlPullScanner::CheckStart()
{
    FStarted = true;
    // Up to four bytes are gathered so the byte order mark and the UTF-16 checks below can see
    // them; a shorter part is checked on what it has.
    while (Available() < 4 && Fill()) {
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(FBuffer.data() + FPos);
    const std::size_t size = Available();
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        FPos += 3;  // UTF-8 byte order mark
        return;
    }
    // A UTF-16 mark, or a zero byte in either of the first two positions as UTF-16 gives to "<",
    // ends the reading.
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF) ||
                      bytes[0] == 0 || bytes[1] == 0))
        throw EWorkbookError("The workbook cannot be read: the part " + FPartName +
                             " is written in UTF-16, which this program does not read.");
}

TXmlPullScanner::TToken TXmlPullScanner::Next()
{
    // The end of an empty element comes from FStack alone, so the views handed out with its start
    // tag stay valid.
    if (FPendingEnd) {
        FPendingEnd = false;
        --FDepth;
        FLocalName = WithoutPrefix(FStack[FDepth]);
        return TToken::EndElement;
    }
    if (!FStarted)
        CheckStart();
    for (;;) {
        // Running out of input is only a clean end once every element is closed and a root has
        // been seen.
        if (FPos == FEnd && !Fill()) {
            if (FDepth > 0)
                Fail("the part ends inside the element <" + FStack[FDepth - 1] + ">");
            if (!FSawRoot)
                Fail("the part holds no element");
            return TToken::End;
        }
        const char* data = FBuffer.data() + FPos;
        const std::size_t size = Available();
        if (data[0] != '<') {
            const char* lt = static_cast<const char*>(std::memchr(data, '<', size));
            std::size_t length = lt ? std::size_t(lt - data) : size;
            if (!lt) {
                // Hold back a reference that the chunk may have cut in two.
                const char* amp = static_cast<const char*>(memrchr(data, '&', size));
                // Without a "<" the text may go on in the next chunk; a trailing "&" with no ";"
                // after it is held back, so for "abc &am" only "abc " is returned now.
                if (amp && !std::memchr(amp, ';', std::size_t(data + size - amp)))
                    length = std::size_t(amp - data);
                // The text begins with the unfinished reference, so more bytes are read and the
                // text is scanned again.
                if (length == 0) {
                    if (!Fill())
                        Fail("the part ends inside a reference");
                    continue;
                }
            }
            const std::string_view raw(data, length);
            FPos += length;
            if (FDepth == 0) {
                if (std::any_of(raw.begin(), raw.end(), [](char c) { return !IsBlank(c); }))
                    Fail("text outside the root element");
                continue;
            }
            // Text without references or carriage returns is handed out as a view into the buffer;
            // any other text is decoded into FTextBuffer.
            if (std::none_of(raw.begin(), raw.end(), [](char c) { return c == '&' || c == '\r'; })) {
                FText = raw;
            } else {
                FTextBuffer.clear();
                if (!AppendXmlUnescaped(raw, FTextBuffer))
                    Fail("an unknown or malformed reference in a text");
                FText = FTextBuffer;
            }
            return TToken::Text;
        }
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
            while (Available() < 4)
                if (!Fill())
                    Fail("the part ends inside a declaration");
            if (std::string_view(FBuffer.data() + FPos, 4) == "<!--") {
                FPos += FindFrom("-->", 4) + 3;
                continue;
            }
            while (Available() < 9)
                if (!Fill())
                    Fail("the part ends inside a declaration");
            if (std::string_view(FBuffer.data() + FPos, 9) == "<![CDATA[") {
                const std::size_t end = FindFrom("]]>", 9);
                if (FDepth == 0)
                    Fail("a CDATA section outside the root element");
                // CDATA content is handed out raw, without replacing references.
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
    // One pass over the tag; when the buffer ends inside it, read on and parse it again.
    std::size_t length = 0;
    // ParseStartTag builds views into the buffer, so after Fill moves the bytes the whole tag is
    // parsed again from its start.
    while ((length = ParseStartTag()) == 0)
        if (!Fill())
            Fail("the part ends inside a tag");
    if (FDepth == 0 && FSawRoot)
        Fail("a second root element");
    if (FDepth >= kMaxDepth)
        Fail("elements nested more than " + std::to_string(kMaxDepth) + " deep");
    FSawRoot = true;
    // Strings in FStack are reused across elements of the same depth, so names are copied without
    // new allocations once the stack has grown.
    if (FStack.size() == FDepth)
        FStack.emplace_back();
    FStack[FDepth].assign(FName.data(), FName.size());
    ++FDepth;
    FLocalName = WithoutPrefix(FName);
    FPos += length;
    // The views into the buffer stay valid until the next call reads on; the pending end tag of
    // an empty element needs no reading.
    FPendingEnd = FEmptyElement;
    return TToken::StartElement;
}

// The start tag at FPos: its length, or 0 when the buffer ends before the tag does.
std::size_t TXmlPullScanner::ParseStartTag()
{
    const char* const tag = FBuffer.data() + FPos;
    const char* const end = FBuffer.data() + FEnd;
    const char* p = tag + 1;
    if (p == end)
        return 0;
    if (!IsNameStart(*p))
        Fail("a tag without a valid name");
    while (p < end && !IsBlank(*p) && *p != '>' && *p != '/')
        ++p;
    FName = std::string_view(tag + 1, std::size_t(p - tag - 1));
    FAttributes.clear();
    // Counts the values decoded in this tag so each gets its own FAttributeTexts entry; the deque
    // does not move existing strings when it grows, so earlier views stay valid.
    std::size_t decoded = 0;
    for (;;) {
        while (p < end && IsBlank(*p))
            ++p;
        if (p == end)
            return 0;
        if (*p == '>') {
            FEmptyElement = false;
            return std::size_t(p - tag) + 1;
        }
        if (*p == '/') {
            if (p + 1 == end)
                return 0;
            if (p[1] != '>')
                Fail("a '/' inside the tag <" + std::string(FName) + ">");
            FEmptyElement = true;
            return std::size_t(p - tag) + 2;
        }
        const char* nameStart = p;
        while (p < end && *p != '=' && !IsBlank(*p) && *p != '>' && *p != '/')
            ++p;
        const std::string_view attributeName(nameStart, std::size_t(p - nameStart));
        while (p < end && IsBlank(*p))
            ++p;
        if (p == end)
            return 0;
        if (*p != '=')
            Fail("an attribute without a value in <" + std::string(FName) + ">");
        ++p;
        while (p < end && IsBlank(*p))
            ++p;
        if (p == end)
            return 0;
        // Single and double quotes are both accepted; the value ends at the next quote of the same
        // kind.
        if (*p != '"' && *p != '\'')
            Fail("an attribute value without quotes in <" + std::string(FName) + ">");
        const char* valueStart = p + 1;
        const char* valueEnd = valueStart;  // values are short: a loop beats a call to memchr
        while (valueEnd < end && *valueEnd != *p)
            ++valueEnd;
        if (valueEnd == end)
            return 0;
        p = valueEnd + 1;
        std::string_view value(valueStart, std::size_t(valueEnd - valueStart));
        if (value.find('<') != std::string_view::npos)
            Fail("'<' in an attribute value");
        if (value.find('&') != std::string_view::npos) {
            if (FAttributeTexts.size() <= decoded)
                FAttributeTexts.resize(decoded + 1);
            std::string& text = FAttributeTexts[decoded++];
            text.clear();
            if (!AppendXmlUnescaped(value, text))
                Fail("an unknown or malformed reference in an attribute of <" + std::string(FName) + ">");
            value = text;
        }
        FAttributes.push_back({attributeName, value});
    }
}

TXmlPullScanner::TToken TXmlPullScanner::ReadEndTag()
{
    const char* const tag = FBuffer.data() + FPos;
    std::size_t end = 2;
    // The name is compared as written, prefix included, against the open element; blanks before
    // ">" are trimmed.
    while (end < Available() && tag[end] != '>')
        ++end;
    // FindFrom reads on until ">" appears and keeps the offset from FPos, which stays valid after
    // its reads.
    if (end == Available())
        end = FindFrom(">", 2);
    std::string_view name(FBuffer.data() + FPos + 2, end - 2);
    while (!name.empty() && IsBlank(name.back()))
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

bool TXmlPullScanner::TryReadPlainTextElement(std::string& out)
{
    if (FPendingEnd || FDepth == 0)
        return false;
    const char* const begin = FBuffer.data() + FPos;
    const char* const end = FBuffer.data() + FEnd;
    const char* p = begin;
    while (p < end && *p != '<') {
        if (*p == '&' || *p == '\r')
            return false;
        ++p;
    }
    const std::string& name = FStack[FDepth - 1];
    // The end tag must follow the text at once and be written exactly "</name>" with no blanks;
    // for name "v" and "42</v>" it appends "42" and moves FPos on by 6. Anything else, including
    // an end tag not yet in the buffer, returns false and leaves FPos where it was.
    if (std::size_t(end - p) < name.size() + 3 || p[1] != '/' || p[2 + name.size()] != '>' ||
        std::memcmp(p + 2, name.data(), name.size()) != 0)
        return false;
    out.append(begin, std::size_t(p - begin));
    FPos += std::size_t(p - begin) + name.size() + 3;
    --FDepth;
    FLocalName = WithoutPrefix(FStack[FDepth]);
    FEmptyElement = false;
    return true;
}

std::string_view TXmlPullScanner::Attribute(std::string_view name, std::string_view fallback) const
{
    // A linear search by the name as written with its prefix; the first match wins when a name
    // repeats.
    for (const TAttribute& attribute : FAttributes)
        if (attribute.Name == name)
            return attribute.Value;
    return fallback;
}

}  // namespace pelmora
