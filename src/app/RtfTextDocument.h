#pragma once
// Shows an RTF document of the program's own as formatted text in a Qt text widget.
#include <string_view>

class QFont;
class QTextDocument;

namespace pelmora {

struct TRtfDocument;

// Replaces the content of the text document with the paragraphs and runs of the RTF document.
// Sizes and colours come from the RTF; the font family is the one of baseFont.
void FillTextDocument(QTextDocument& target, const TRtfDocument& rtf, const QFont& baseFont);
void FillTextDocumentFromRtf(QTextDocument& target, std::string_view rtf, const QFont& baseFont);

}  // namespace pelmora
