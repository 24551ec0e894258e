#include "widgets/PointerTip.h"

#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>
#include <algorithm>

namespace pelmora {

namespace {
// Below and right of the pointer, clear of the arrow.
constexpr QPoint PointerOffset(16, 20);
}  // namespace

TPointerTip::TPointerTip(QWidget* owner)
    : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("PointerTip"));
    setTextFormat(Qt::PlainText);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMargin(4);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    hide();
}

void TPointerTip::ShowAt(const QPoint& globalPointer, const QString& text)
{
    if (text.isEmpty()) {
        hide();
        return;
    }
    if (text != this->text()) {
        setText(text);
        adjustSize();
    }
    QPoint at = globalPointer + PointerOffset;
    // Kept on the screen: beside the pointer on the other side where it would leave it.
    if (const QScreen* screen = QGuiApplication::screenAt(globalPointer)) {
        const QRect area = screen->availableGeometry();
        if (at.x() + width() > area.right())
            at.setX(globalPointer.x() - width() - 4);
        if (at.y() + height() > area.bottom())
            at.setY(globalPointer.y() - height() - 4);
        at.setX(std::max(at.x(), area.left()));
        at.setY(std::max(at.y(), area.top()));
    }
    move(at);
    if (!isVisible())
        show();
}

}  // namespace pelmora
