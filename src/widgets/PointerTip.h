#pragma once
// A tooltip that follows the pointer: a borderless tip window in the desktop's tooltip colours
// that a widget moves and refills at every pointer move. Qt's own tooltip stays put while its
// text is unchanged and hides itself on moves, which suits hover help but not values under the
// pointer.
#include <QLabel>

namespace pelmora {

class TPointerTip : public QLabel {
public:
    explicit TPointerTip(QWidget* owner);

    // Shows `text` with its top-left corner a little below and right of the global pointer
    // position, kept on the screen; an empty text hides the tip.
    void ShowAt(const QPoint& globalPointer, const QString& text);
};

}  // namespace pelmora
