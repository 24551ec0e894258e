#pragma once
// Opening place, size and closing of a child window of the main window.
//
// The main window is the top-level QMainWindow that holds the child (through its QMdiArea).
// Its client area is the window inside its frame, and its ribbon is its menu widget. The child
// opens centred in that area below the ribbon, see pelmora::ChildWindowPosition.
#include <QSize>

class QWidget;

namespace pelmora {

// Gives the child's content the client size and, when it sits in a QMdiSubWindow, resizes that
// frame to fit around it.
void SizeChildWindow(QWidget* content, QSize clientSize);

// Moves the child (its QMdiSubWindow when it has one, else the widget itself when it has a
// parent) to its opening place. Without a main window nothing moves.
void PlaceChildWindow(QWidget* content);

// Closes a child window as its frame's close box does: through its QMdiSubWindow when it sits
// in one, so that the frame is released with the window inside, else the widget itself. A
// window that refuses to close keeps both. True when it closed.
bool CloseChildWindow(QWidget* content);

}  // namespace pelmora
