#include "app/core/RtfReader.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "model/Utf8.h"

namespace pelmora {

namespace {

// Windows code page 1252, the code page of \'hh escapes and of bytes above 127: 0x80..0x9F
// differ from Latin-1, the rest map to the same code point.
constexpr std::array<char32_t, 32> Cp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

char32_t FromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return Cp1252High[byte - 0x80];
    return byte;
}

// Surrogates and numbers beyond Unicode become the replacement character.
void AppendCodePoint(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    AppendUtf8(uint32_t(cp), out);
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Groups whose content is not part of the text.
constexpr std::string_view SkippedDestinations[] = {
    "fonttbl",      "stylesheet",
    "info",         "pict",
    "header",       "headerl",
    "headerr",      "headerf",
    "footer",       "footerl",
    "footerr",      "footerf",
    "object",       "fldinst",
    "listtable",    "listoverridetable",
    "revtbl",       "rsidtbl",
    "generator",    "xmlnstbl",
    "themedata",    "colorschememapping",
    "latentstyles", "datastore",
    "filetbl",      "footnote",
    "annotation",   "bkmkstart",
    "bkmkend",      "pn",
    "template",     "userprops",
    "nonshppict",   "shp",
    "shpinst",      "txe",
    "xe",           "tc",
    "atnid",        "atnauthor",
};

enum class TDestination { Text, Skip, ColorTable };

struct TParagraphFormat {
    TRtfAlignment Alignment = TRtfAlignment::Left;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int LeftIndent = 0;
    int FirstLineIndent = 0;
};

struct TGroupState {
    TRtfCharFormat Format;
    TParagraphFormat Paragraph;
    int UnicodeSkip = 1;
    TDestination Destination = TDestination::Text;
    bool AtGroupStart = false;
};

// Deeper nesting than this is counted but not stacked, so a document of nothing but opening
// braces cannot take unbounded memory.
constexpr std::size_t MaxGroupDepth = 1000;
constexpr long MaxParameter = 1'000'000'000;

int ClampTwips(long value) { return int(std::clamp(value, -32767L, 32767L)); }

class TRtfParser {
public:
    explicit TRtfParser(std::string_view input) : FInput(input) { FStack.emplace_back(); }

    TRtfDocument Run()
    {
        while (FPos < FInput.size()) {
            const char c = FInput[FPos++];
            switch (c) {
            case '{':
                OpenGroup();
                break;
            case '}':
                CloseGroup();
                break;
            case '\\':
                ReadControl();
                break;
            case '\r':
            case '\n':
            case '\0':
                break;
            case '\t':
                TextChar(U'\t');
                break;
            default:
                if (State().Destination == TDestination::ColorTable) {
                    if (c == ';')
                        EndColorEntry();
                    break;
                }
                State().AtGroupStart = false;
                if ((unsigned char)c < 0x20)
                    break;
                TextChar(FromCp1252((unsigned char)c));
                break;
            }
        }
        FlushHighSurrogate();
        if (!FParagraph.Runs.empty())
            EndParagraph();
        return std::move(FDocument);
    }

private:
    TGroupState& State() { return FStack.back(); }

    void OpenGroup()
    {
        FPendingSkip = 0;
        if (FStack.size() >= MaxGroupDepth) {
            ++FOverflowDepth;
            return;
        }
        TGroupState next = State();
        next.AtGroupStart = true;
        FStack.push_back(next);
    }

    void CloseGroup()
    {
        FPendingSkip = 0;
        if (FOverflowDepth > 0) {
            --FOverflowDepth;
            return;
        }
        if (FStack.size() > 1)
            FStack.pop_back();  // a surplus closing brace is ignored
    }

    void ReadControl()
    {
        if (FPos >= FInput.size())
            return;
        const char c = FInput[FPos];
        if (!IsLetter(c)) {
            ++FPos;
            ReadControlSymbol(c);
            return;
        }
        const std::size_t start = FPos;
        while (FPos < FInput.size() && IsLetter(FInput[FPos]))
            ++FPos;
        const std::string_view word = FInput.substr(start, FPos - start);
        bool hasParameter = false;
        bool negative = false;
        long parameter = 0;
        if (FPos < FInput.size() && FInput[FPos] == '-' && FPos + 1 < FInput.size() && FInput[FPos + 1] >= '0' &&
            FInput[FPos + 1] <= '9') {
            negative = true;
            ++FPos;
        }
        while (FPos < FInput.size() && FInput[FPos] >= '0' && FInput[FPos] <= '9') {
            hasParameter = true;
            parameter = std::min(parameter * 10 + (FInput[FPos] - '0'), MaxParameter);
            ++FPos;
        }
        if (negative)
            parameter = -parameter;
        if (FPos < FInput.size() && FInput[FPos] == ' ')
            ++FPos;
        ControlWord(word, hasParameter, parameter);
    }

    void ReadControlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            State().AtGroupStart = false;
            TextChar(char32_t(c));
            break;
        case '~':
            TextChar(0x00A0);
            break;
        case '_':
            TextChar(0x2011);
            break;
        case '\'':
            HexEscape();
            break;
        case '*':
            if (State().AtGroupStart)
                State().Destination = TDestination::Skip;
            break;
        case '\r':
        case '\n':
            if (State().Destination == TDestination::Text)
                EndParagraph();
            break;
        default:
            break;  // \- (optional hyphen), \| and the rest show nothing
        }
    }

    void HexEscape()
    {
        int value = -1;
        if (FPos + 1 < FInput.size()) {
            const int high = HexDigit(FInput[FPos]);
            const int low = HexDigit(FInput[FPos + 1]);
            if (high >= 0 && low >= 0) {
                value = high * 16 + low;
                FPos += 2;
            }
        }
        if (value < 0)
            return;  // a broken escape shows nothing
        if (FPendingSkip > 0) {
            --FPendingSkip;
            return;
        }
        TextChar(FromCp1252((unsigned char)value));
    }

    void ControlWord(std::string_view word, bool hasParameter, long parameter)
    {
        TGroupState& state = State();
        const bool atStart = state.AtGroupStart;
        state.AtGroupStart = false;

        if (atStart && state.Destination == TDestination::Text) {
            if (word == "colortbl") {
                state.Destination = TDestination::ColorTable;
                FColors.clear();
                ResetColorEntry();
                return;
            }
            if (std::find(std::begin(SkippedDestinations), std::end(SkippedDestinations), word) !=
                std::end(SkippedDestinations)) {
                state.Destination = TDestination::Skip;
                return;
            }
        }
        if (state.Destination == TDestination::ColorTable) {
            const uint8_t component = uint8_t(std::clamp(parameter, 0L, 255L));
            if (word == "red")
                FEntry.Red = component, FEntryHasValue = true;
            else if (word == "green")
                FEntry.Green = component, FEntryHasValue = true;
            else if (word == "blue")
                FEntry.Blue = component, FEntryHasValue = true;
            return;
        }
        if (state.Destination == TDestination::Skip)
            return;

        // A skipped fallback after \uN counts a control word as one character.
        if (FPendingSkip > 0 && word != "u") {
            --FPendingSkip;
            return;
        }

        const bool on = !hasParameter || parameter != 0;
        TRtfCharFormat& f = state.Format;
        TParagraphFormat& p = state.Paragraph;
        if (word == "par")
            EndParagraph();
        else if (word == "line")
            TextChar(0x2028);
        else if (word == "tab")
            TextChar(U'\t');
        else if (word == "b")
            f.Bold = on;
        else if (word == "i")
            f.Italic = on;
        else if (word == "ul")
            f.Underline = on;
        else if (word == "ulnone")
            f.Underline = false;
        else if (word == "fs") {
            if (hasParameter && parameter > 0 && parameter <= 3276)
                f.FontSizeHalfPoints = int(parameter);
        } else if (word == "cf")
            SetColor(f, hasParameter ? parameter : 0);
        else if (word == "plain")
            f = TRtfCharFormat{};
        else if (word == "pard")
            p = TParagraphFormat{};
        else if (word == "ql")
            p.Alignment = TRtfAlignment::Left;
        else if (word == "qc")
            p.Alignment = TRtfAlignment::Center;
        else if (word == "qr")
            p.Alignment = TRtfAlignment::Right;
        else if (word == "qj")
            p.Alignment = TRtfAlignment::Justify;
        else if (word == "sb")
            p.SpaceBefore = ClampTwips(parameter);
        else if (word == "sa")
            p.SpaceAfter = ClampTwips(parameter);
        else if (word == "li")
            p.LeftIndent = ClampTwips(parameter);
        else if (word == "fi")
            p.FirstLineIndent = ClampTwips(parameter);
        else if (word == "uc")
            state.UnicodeSkip = int(std::clamp(parameter, 0L, 16L));
        else if (word == "u")
            UnicodeChar(parameter);
        else if (word == "emdash")
            TextChar(0x2014);
        else if (word == "endash")
            TextChar(0x2013);
        else if (word == "bullet")
            TextChar(0x2022);
        else if (word == "lquote")
            TextChar(0x2018);
        else if (word == "rquote")
            TextChar(0x2019);
        else if (word == "ldblquote")
            TextChar(0x201C);
        else if (word == "rdblquote")
            TextChar(0x201D);
        // every other control word is ignored
    }

    void SetColor(TRtfCharFormat& f, long index)
    {
        if (index > 0 && std::size_t(index) < FColors.size() && FColors[std::size_t(index)].second) {
            f.HasColor = true;
            f.Color = FColors[std::size_t(index)].first;
        } else {
            f.HasColor = false;
            f.Color = {};
        }
    }

    void ResetColorEntry()
    {
        FEntry = {};
        FEntryHasValue = false;
    }

    void EndColorEntry()
    {
        if (FColors.size() < 4096)
            FColors.emplace_back(FEntry, FEntryHasValue);
        ResetColorEntry();
    }

    void UnicodeChar(long parameter)
    {
        // RTF writes code points above 32767 as negative 16-bit numbers.
        long unit = parameter < 0 ? parameter + 65536 : parameter;
        if (unit < 0 || unit > 0xFFFF)
            unit = 0xFFFD;
        FPendingSkip = State().UnicodeSkip;
        const char32_t cp = char32_t(unit);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            FlushHighSurrogate();
            FHighSurrogate = cp;
            return;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (FHighSurrogate != 0) {
                const char32_t full = 0x10000 + ((FHighSurrogate - 0xD800) << 10) + (cp - 0xDC00);
                FHighSurrogate = 0;
                Emit(full);
            } else {
                Emit(0xFFFD);
            }
            return;
        }
        Emit(cp);
    }

    void FlushHighSurrogate()
    {
        if (FHighSurrogate != 0) {
            FHighSurrogate = 0;
            Emit(0xFFFD);
        }
    }

    // A character of the text, after a pending \uN fallback has been skipped.
    void TextChar(char32_t cp)
    {
        if (State().Destination != TDestination::Text)
            return;
        if (FPendingSkip > 0) {
            --FPendingSkip;
            return;
        }
        Emit(cp);
    }

    void Emit(char32_t cp)
    {
        if (State().Destination != TDestination::Text)
            return;
        if (FHighSurrogate != 0 && !(cp >= 0xDC00 && cp <= 0xDFFF)) {
            FHighSurrogate = 0;
            AppendToRun(0xFFFD);
        }
        AppendToRun(cp);
    }

    void AppendToRun(char32_t cp)
    {
        const TRtfCharFormat& format = State().Format;
        if (FParagraph.Runs.empty() || !(FParagraph.Runs.back().Format == format))
            FParagraph.Runs.push_back({{}, format});
        AppendCodePoint(FParagraph.Runs.back().Text, cp);
    }

    void EndParagraph()
    {
        FlushHighSurrogate();
        FPendingSkip = 0;
        const TParagraphFormat& p = State().Paragraph;
        FParagraph.Alignment = p.Alignment;
        FParagraph.SpaceBeforeTwips = p.SpaceBefore;
        FParagraph.SpaceAfterTwips = p.SpaceAfter;
        FParagraph.LeftIndentTwips = p.LeftIndent;
        FParagraph.FirstLineIndentTwips = p.FirstLineIndent;
        FDocument.Paragraphs.push_back(std::move(FParagraph));
        FParagraph = {};
    }

    std::string_view FInput;
    std::size_t FPos = 0;
    std::vector<TGroupState> FStack;
    std::size_t FOverflowDepth = 0;
    int FPendingSkip = 0;
    char32_t FHighSurrogate = 0;
    std::vector<std::pair<TRtfColor, bool>> FColors;  // the colour table; false: "auto"
    TRtfColor FEntry;
    bool FEntryHasValue = false;
    TRtfParagraph FParagraph;
    TRtfDocument FDocument;
};

}  // namespace

std::string TRtfParagraph::PlainText() const
{
    std::string text;
    for (const TRtfRun& run : Runs)
        text += run.Text;
    return text;
}

std::string TRtfDocument::PlainText() const
{
    std::string text;
    for (std::size_t i = 0; i < Paragraphs.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += Paragraphs[i].PlainText();
    }
    return text;
}

TRtfDocument ParseRtf(std::string_view rtf) { return TRtfParser(rtf).Run(); }

}  // namespace pelmora
