/*
 * Sizes and centres a child window whose content may sit in an MDI subwindow. SizeChildWindow
 * gives the content its client size and grows the frame by its decoration. PlaceChildWindow
 * centres the outer window in the main window's central widget with ChildWindowPosition.
 */
#include "windows/MdiChildPlacement.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>

#include "app/core/ChildPlacement.h"

namespace pelmora {

namespace {
QMdiSubWindow* SubWindowOf(QWidget* content)
{
    // Only a direct parent counts as the subwindow.
    return qobject_cast<QMdiSubWindow*>(content->parentWidget());
}

QMainWindow* MainWindowOf(QWidget* content)
{
    for (QWidget* w = content->parentWidget(); w; w = w->parentWidget())
        if (auto* main = qobject_cast<QMainWindow*>(w))
            return main;
    return nullptr;
}
}  // namespace

void SizeChildWindow(QWidget* content, QSize clientSize)
{
    QMdiSubWindow* sub = SubWindowOf(content);
    if (!sub) {
        content->resize(clientSize);
        return;
    }
    // The frame's extra size: title bar and borders around the content.
    const QSize frame = sub->size() - content->size();
    sub->resize(clientSize + (frame.isValid() ? frame : QSize(0, 0)));
    content->resize(clientSize);
}

void PlaceChildWindow(QWidget* content)
{
    QMainWindow* main = MainWindowOf(content);
    if (!main || !main->centralWidget())
        return;
    QWidget* outer = SubWindowOf(content);
    if (!outer)
        outer = content;
    const QSize client = main->centralWidget()->size();
    bool ok = false;
    // The ribbon height comes from a main-window property; if it is missing or not an integer, it
    // is 0.
    int ribbon = main->property("ribbonHeight").toInt(&ok);
    if (!ok)
        ribbon = 0;
    const QSize size = outer->frameGeometry().size();
    // E.g. a 1000x700 client, a 120 ribbon and a 400x300 outer window put the window at 300, 140.
    const TChildPosition p = ChildWindowPosition(client.width(), client.height(), ribbon, size.width(),
                                                 size.height());
    outer->move(p.Left, p.Top);
}

}  // namespace pelmora
