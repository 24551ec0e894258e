#pragma once
// Tabs drawn highlighted: a page that asks for the user's attention, such as the optimisation
// window's results, has its tab tinted with the palette's highlight colour whether it is the
// current page or not.
class QTabWidget;
class QWidget;

namespace pelmora {

// Draws the tab of `page` (a page of `pages`) highlighted, or plain again.
void SetTabHighlighted(QTabWidget* pages, QWidget* page, bool highlighted = true);
bool IsTabHighlighted(const QTabWidget* pages, const QWidget* page);

}  // namespace pelmora
