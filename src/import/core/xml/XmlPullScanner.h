#pragma once
// A small streaming XML reader for the large parts of a package: it pulls the text a chunk at a
// time and hands out one token after the other (start tag, end tag, text) without building a
// tree, so a sheet of any size is read in a buffer of a few hundred kilobytes.
//
// It checks what a damaged part shows: tags that do not close, end tags that do not match,
// unknown references, a part that ends inside an element. Document type declarations are
// refused; package parts never carry them.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "import/core/zip/ZipArchive.h"

namespace pelmora {

class TXmlPullScanner {
public:
    enum class TToken { StartElement, EndElement, Text, End };

    // `partName` names the part in messages.
    TXmlPullScanner(TByteSource& source, std::string partName);

    // The next token; EWorkbookError when the part is not well-formed.
    TToken Next();

    // StartElement and EndElement: the element's name without its namespace prefix. A tag
    // written as <x/> gives a StartElement (IsEmptyElement) followed by its EndElement.
    std::string_view LocalName() const { return FLocalName; }
    bool IsEmptyElement() const { return FEmptyElement; }
    // StartElement: the value of an attribute by its name as written (references replaced),
    // or `fallback` when the tag has no such attribute.
    std::string_view Attribute(std::string_view name, std::string_view fallback = {}) const;
    // Text: a piece of character data with references replaced. The text of one element may
    // come in several pieces.
    std::string_view Text() const { return FText; }

    // Right after a StartElement that is not empty: when the element holds plain text only
    // (no markup, no references) and its end tag is already in the buffer, appends the text to
    // `out`, reads past the end tag and returns true, as Text and EndElement would have.
    // Otherwise returns false and reads nothing.
    bool TryReadPlainTextElement(std::string& out);

    // The bytes read but not yet scanned, for a caller that recognises a common run of markup
    // itself; empty while an end tag is pending. Valid until the next call that reads.
    std::string_view Lookahead() const
    {
        return FPendingEnd || !FStarted ? std::string_view() : std::string_view(FBuffer.data() + FPos, FEnd - FPos);
    }
    // Skips `count` bytes of Lookahead() that the caller has read as complete elements and
    // ignorable text inside the current element.
    void Consume(std::size_t count) { FPos += count; }

    // Throws EWorkbookError "The workbook is damaged: the part ... is not well-formed XML (what)."
    [[noreturn]] void Fail(const std::string& what) const;

    // A single tag, comment or CDATA section may not be larger than this.
    static constexpr std::size_t kMaxToken = std::size_t(16) << 20;

    struct TAttribute {
        std::string_view Name;   // as written, with its prefix
        std::string_view Value;  // references replaced
    };
    // StartElement: the tag's attributes in the order written.
    const std::vector<TAttribute>& Attributes() const { return FAttributes; }

private:
    bool Fill();
    std::size_t Available() const { return FEnd - FPos; }
    std::size_t FindFrom(std::string_view sequence, std::size_t from);
    TToken ReadStartTag();
    std::size_t ParseStartTag();
    TToken ReadEndTag();
    void CheckStart();

    TByteSource& FSource;
    std::string FPartName;
    std::vector<char> FBuffer;
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
    bool FEof = false;
    bool FStarted = false;
    bool FSawRoot = false;
    bool FPendingEnd = false;

    std::vector<std::string> FStack;  // names of the open elements, FDepth of them in use
    std::size_t FDepth = 0;

    std::string_view FName;  // the start tag's name as written
    std::string_view FLocalName;
    bool FEmptyElement = false;
    std::vector<TAttribute> FAttributes;
    std::deque<std::string> FAttributeTexts;  // attribute values that held references (a deque keeps them in place)
    std::string_view FText;
    std::string FTextBuffer;
};

}  // namespace pelmora
