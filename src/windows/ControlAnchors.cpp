/*
 * Keeps controls anchored to the edges of a parent as the parent resizes. Place records each
 * control with its rectangle in a parent of the design size and sets its geometry at once. The
 * event filter on the parent reruns Apply on every resize. Apply recomputes each rectangle from
 * the design rectangle, not from the control's current one.
 */
#include "windows/ControlAnchors.h"

#include <QEvent>
#include <QWidget>

TControlAnchors::TControlAnchors(QWidget* parent, QSize designSize)
    : QObject(parent), FParent(parent), FDesignSize(designSize)
{
    parent->installEventFilter(this);
}

void TControlAnchors::Place(QWidget* control, const QRect& designRect, unsigned anchors)
{
    // Controls are moved under the anchored parent, since design coordinates are in its space.
    if (control->parentWidget() != FParent)
        control->setParent(FParent);
    FEntries.push_back({control, designRect, anchors});
    control->setGeometry(AnchoredRect(designRect, anchors, FDesignSize, FParent->size()));
}

QRect TControlAnchors::AnchoredRect(const QRect& r, unsigned anchors, QSize designSize, QSize actual)
{
    // E.g. design 400x300 and actual 500x350 give dw 100, dh 50. A rect at left 10, width 80,
    // anchored left and right, becomes 180 wide; anchored right only, it moves to left 110.
    const int dw = actual.width() - designSize.width();
    const int dh = actual.height() - designSize.height();
    int left = r.left(), width = r.width(), top = r.top(), height = r.height();
    if (anchors & akRight) {
        if (anchors & akLeft)
            width += dw;
        else
            left += dw;
    }
    if (anchors & akBottom) {
        if (anchors & akTop)
            height += dh;
        else
            top += dh;
    }
    // A parent smaller than the design can make a size negative; it is clamped at 0.
    return QRect(left, top, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

void TControlAnchors::Apply()
{
    const QSize actual = FParent->size();
    for (const TEntry& e : FEntries)
        if (e.Control)
            e.Control->setGeometry(AnchoredRect(e.DesignRect, e.Anchors, FDesignSize, actual));
}

bool TControlAnchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FParent && event->type() == QEvent::Resize)
        Apply();
    return QObject::eventFilter(watched, event);
}
