#include "app/RtfTextDocument.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "app/core/RtfReader.h"

namespace pelmora {

namespace {
// One twip is a twentieth of a point; a point is 4/3 pixel at 96 dots per inch.
qreal TwipsToPixels(int twips) { return twips / 15.0; }

Qt::Alignment ToQtAlignment(TRtfAlignment alignment)
{
    switch (alignment) {
    case TRtfAlignment::Center:
        return Qt::AlignHCenter;
    case TRtfAlignment::Right:
        return Qt::AlignRight;
    case TRtfAlignment::Justify:
        return Qt::AlignJustify;
    case TRtfAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}
}  // namespace

void FillTextDocument(QTextDocument& target, const TRtfDocument& rtf, const QFont& baseFont)
{
    target.clear();
    target.setDefaultFont(baseFont);
    QTextCursor cursor(&target);
    bool first = true;
    for (const TRtfParagraph& paragraph : rtf.Paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(ToQtAlignment(paragraph.Alignment));
        block.setTopMargin(TwipsToPixels(paragraph.SpaceBeforeTwips));
        block.setBottomMargin(TwipsToPixels(paragraph.SpaceAfterTwips));
        block.setLeftMargin(TwipsToPixels(paragraph.LeftIndentTwips));
        block.setTextIndent(TwipsToPixels(paragraph.FirstLineIndentTwips));
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const TRtfRun& run : paragraph.Runs) {
            QTextCharFormat format;
            format.setFontFamilies({baseFont.family()});
            format.setFontWeight(run.Format.Bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Format.Italic);
            format.setFontUnderline(run.Format.Underline);
            format.setFontPointSize(run.Format.FontSizeHalfPoints / 2.0);
            if (run.Format.HasColor)
                format.setForeground(QColor(run.Format.Color.Red, run.Format.Color.Green, run.Format.Color.Blue));
            cursor.insertText(QString::fromStdString(run.Text), format);
        }
    }
    cursor.movePosition(QTextCursor::Start);
}

void FillTextDocumentFromRtf(QTextDocument& target, std::string_view rtf, const QFont& baseFont)
{
    FillTextDocument(target, ParseRtf(rtf), baseFont);
}

}  // namespace pelmora
