#pragma once
// A small reader for the rich-text documents the program ships (the licence agreement): it
// turns RTF into paragraphs of text runs with their character attributes. It knows groups,
// paragraphs, bold, italic, underline, font sizes, colours, alignment, \uN Unicode and \'hh
// escapes; every other control word and destination is skipped. Damaged input never throws,
// crashes or loops: whatever can be read is returned.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

struct TRtfColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    bool operator==(const TRtfColor&) const = default;
};

struct TRtfCharFormat {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int FontSizeHalfPoints = 24;  // 12 points, the reader's default
    bool HasColor = false;        // false: the default text colour
    TRtfColor Color;
    bool operator==(const TRtfCharFormat&) const = default;
};

struct TRtfRun {
    std::string Text;  // UTF-8
    TRtfCharFormat Format;
};

enum class TRtfAlignment { Left, Center, Right, Justify };

struct TRtfParagraph {
    std::vector<TRtfRun> Runs;
    TRtfAlignment Alignment = TRtfAlignment::Left;
    int SpaceBeforeTwips = 0;
    int SpaceAfterTwips = 0;
    int LeftIndentTwips = 0;
    int FirstLineIndentTwips = 0;

    std::string PlainText() const;
};

struct TRtfDocument {
    std::vector<TRtfParagraph> Paragraphs;

    // All paragraphs' text joined by line feeds.
    std::string PlainText() const;
};

// Reads an RTF document. Text outside any group, unbalanced braces and truncated escapes are
// tolerated; a text without the RTF header is read the same way (its plain characters become
// text).
TRtfDocument ParseRtf(std::string_view rtf);

}  // namespace pelmora
