/*
 * Checks ParseRtf, which turns RTF text into a TRtfDocument of paragraphs, each a list of runs
 * carrying a character format, with PlainText joining the runs' text. The cases cover paragraph
 * and character properties and how groups scope them, escapes and Unicode with their fallback
 * characters, skipped destinations, damaged or truncated input, very deep nesting and long input,
 * and the licence agreement kept in the resources.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/core/RtfReader.h"

using namespace pelmora;

namespace {
// Drops all formatting so a case compares only the text ParseRtf extracts.
std::string Text(std::string_view rtf) { return ParseRtf(rtf).PlainText(); }
}  // namespace

TEST(RtfReader, ParagraphsAndAttributes)
{
    // Colour table entry 0 is the empty entry before the first ';', so \cf1 is red and \cf2 navy;
    // \fs28 counts half points and \sa120 twips.
    const TRtfDocument doc = ParseRtf(
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Tahoma;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
        "\\pard\\qc\\sa120\\b\\fs28 Title\\b0\\par"
        "\\pard Plain {\\i italic} {\\ul under}\\ulnone  {\\cf1 red} {\\cf2 navy} done\\par}");
    ASSERT_EQ(doc.Paragraphs.size(), 2u);

    const TRtfParagraph& title = doc.Paragraphs[0];
    EXPECT_EQ(title.Alignment, TRtfAlignment::Center);
    EXPECT_EQ(title.SpaceAfterTwips, 120);
    ASSERT_EQ(title.Runs.size(), 1u);
    EXPECT_EQ(title.Runs[0].Text, "Title");
    EXPECT_TRUE(title.Runs[0].Format.Bold);
    EXPECT_EQ(title.Runs[0].Format.FontSizeHalfPoints, 28);

    const TRtfParagraph& body = doc.Paragraphs[1];
    EXPECT_EQ(body.Alignment, TRtfAlignment::Left);  // \pard resets the paragraph
    EXPECT_EQ(body.PlainText(), "Plain italic under red navy done");
    // Finds the first run whose text matches exactly; on a miss it records a failure and returns
    // the first run so the remaining checks still run.
    auto runWith = [&](const std::string& text) -> const TRtfRun& {
        for (const TRtfRun& run : body.Runs)
            if (run.Text == text)
                return run;
        ADD_FAILURE() << "no run " << text;
        return body.Runs.front();
    };
    EXPECT_TRUE(runWith("italic").Format.Italic);
    EXPECT_TRUE(runWith("under").Format.Underline);
    EXPECT_FALSE(runWith("under").Format.Bold);  // \b0 stays in force after the paragraph
    EXPECT_TRUE(runWith("red").Format.HasColor);
    EXPECT_EQ(runWith("red").Format.Color, (TRtfColor{255, 0, 0}));
    EXPECT_EQ(runWith("navy").Format.Color, (TRtfColor{0, 0, 128}));
    EXPECT_FALSE(runWith(" done").Format.HasColor);  // the group ended, the colour with it
    // \pard resets paragraph properties only, so the first paragraph's font size of 28 half points
    // carries into the second.
    EXPECT_EQ(runWith(" done").Format.FontSizeHalfPoints, 28);
}

TEST(RtfReader, EscapesAndUnicode)
{
    struct Case {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1 a\\'e9b}",
         "a\xC3\xA9"
         "b"},                               // cp1252 é
        {"{\\rtf1 \\'80}", "\xE2\x82\xAC"},  // cp1252 euro sign
        {"{\\rtf1 \\u8364?x}",
         "\xE2\x82\xAC"
         "x"},  // fallback '?' skipped
        {"{\\rtf1\\uc2 \\u8364\\'80\\'80x}",
         "\xE2\x82\xAC"
         "x"},  // two fallback escapes skipped
        {"{\\rtf1\\uc0 \\u233 x}", "\xC3\xA9x"},
        {"{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},  // surrogate pair U+1F600
        {"{\\rtf1 \\u-10179?z}", "\xEF\xBF\xBDz"},             // lone high surrogate
        {"{\\rtf1 \\{\\}\\\\}", "{}\\"},
        {"{\\rtf1 a\\tab b\\~c\\emdash d}",
         "a\tb\xC2\xA0"
         "c\xE2\x80\x94"
         "d"},
        {"{\\rtf1 \\ldblquote q\\rdblquote}", "\xE2\x80\x9Cq\xE2\x80\x9D"},
        {"{\\rtf1 keep{\\*\\unknown hidden}{\\info{\\title t}} shown}", "keep shown"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}", "link"},
        {"{\\rtf1 a\\unknownword42 b\\xyz c}", "abc"},  // the blank after a word is its delimiter
    };
    // Each case compares the whole plain text and prints the RTF source when it fails.
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.rtf), c.text) << c.rtf;
}

// Damaged documents: the reader returns what it can read and never hangs or throws.
TEST(RtfReader, BadInputIsTolerated)
{
    // std::string lets a case hold an embedded NUL byte, built with an explicit length of 16.
    struct Case {
        std::string rtf;
        std::string text;
    } cases[] = {
        {"", ""},
        {"plain text, no header", "plain text, no header"},
        {"{\\rtf1 unterminated group", "unterminated group"},
        {"{\\rtf1 a}}}} b", "a b"},
        {"{\\rtf1 trailing backslash\\", "trailing backslash"},
        {"{\\rtf1 broken \\'g1 hex\\'4", "broken g1 hex4"},  // a broken escape shows nothing
        {"{\\rtf1 \\u99999999999999999999? big}", "\xEF\xBF\xBD big"},
        {"{\\rtf1 \\fs-5 \\fs0 \\fs999999999 x}", "x"},
        {"{\\rtf1 {\\colortbl ;\\red999;}\\cf7 \\cf-3 c}", "c"},
        {"{\\rtf1 \\uc99999 \\u65 AB}", "A"},
        {std::string("{\\rtf1 nul\0byte}", 16), "nulbyte"},
        {"{\\rtf1 \\averyveryveryverylongcontrolwordthatgoesonandonandon12345 x}", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.rtf), c.text) << c.rtf;

    // Colour components outside 0 to 255 are clamped: 999 becomes 255 and -4 becomes 0, while 7
    // stays.
    const TRtfDocument colours = ParseRtf("{\\rtf1{\\colortbl ;\\red999\\green-4\\blue7;}\\cf1 c}");
    ASSERT_EQ(colours.Paragraphs.size(), 1u);
    EXPECT_EQ(colours.Paragraphs[0].Runs[0].Format.Color, (TRtfColor{255, 0, 7}));
}

TEST(RtfReader, DeepNestingAndLongInputFinish)
{
    // Two hundred thousand nested groups around one character; the reader must still return "x y".
    std::string deep = "{\\rtf1 " + std::string(200000, '{') + "x" + std::string(200000, '}') + " y}";
    EXPECT_EQ(Text(deep), "x y");

    // Only opening braces, no header and no text: the result is empty.
    std::string openOnly(500000, '{');
    EXPECT_EQ(Text(openOnly), "");

    std::string manyPars = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        manyPars += "\\par";
    manyPars += "}";
    // Each \par ends one paragraph, so 20000 of them give exactly 20000 paragraphs; the closing
    // brace adds none.
    EXPECT_EQ(ParseRtf(manyPars).Paragraphs.size(), 20000u);

    // Every prefix of a real document is read without fault.
    const std::string sample =
        "{\\rtf1\\ansi{\\colortbl ;\\red1\\green2\\blue3;}\\b B\\b0 \\u8364? \\'e9{\\*\\x y}\\par z}";
    for (std::size_t n = 0; n <= sample.size(); ++n)
        ParseRtf(std::string_view(sample).substr(0, n));
}

TEST(RtfReader, ShippedAgreementReads)
{
    // Binary mode hands the bytes to the parser unchanged.
    std::ifstream in(PELMORA_SOURCE_DIR "/resources/eula.rtf", std::ios::binary);
    ASSERT_TRUE(in) << "resources/eula.rtf missing";
    std::stringstream buffer;
    buffer << in.rdbuf();
    const TRtfDocument doc = ParseRtf(buffer.str());
    ASSERT_GE(doc.Paragraphs.size(), 5u);
    const std::string text = doc.PlainText();
    EXPECT_NE(text.find("Pelmora"), std::string::npos);
    EXPECT_EQ(text.find('\\'), std::string::npos) << "control words leaked into the text";
    EXPECT_EQ(text.find('{'), std::string::npos);
    // At least one run must stay bold, so formatting survives in a real document, not just in
    // hand-built cases.
    bool anyBold = false;
    for (const TRtfParagraph& p : doc.Paragraphs)
        for (const TRtfRun& r : p.Runs)
            anyBold = anyBold || r.Format.Bold;
    EXPECT_TRUE(anyBold);
}
