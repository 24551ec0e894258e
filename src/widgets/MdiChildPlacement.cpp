#include "widgets/MdiChildPlacement.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QWidget>

#include "widgets/core/ChildPlacement.h"

namespace pelmora {

namespace {
QMdiSubWindow* SubWindowOf(QWidget* content) { return qobject_cast<QMdiSubWindow*>(content->parentWidget()); }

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
    if (!main)
        return;
    QWidget* outer = SubWindowOf(content);
    if (!outer)
        outer = content;
    // The main window's client area is the whole window inside its frame; its ribbon is the
    // menu widget at the top.
    const QSize client = main->size();
    const int ribbon = main->menuWidget() ? main->menuWidget()->height() : 0;
    const QSize size = outer->frameGeometry().size();
    const TChildPosition p = ChildWindowPosition(client.width(), client.height(), ribbon, size.width(), size.height());
    outer->move(p.Left, p.Top);
}

bool CloseChildWindow(QWidget* content)
{
    if (QMdiSubWindow* sub = SubWindowOf(content))
        return sub->close();
    return content->close();
}

}  // namespace pelmora
