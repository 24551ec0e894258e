#include "widgets/HighlightedTab.h"

#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>

namespace pelmora {

namespace {

// The tab bar's style: the application's, with the highlighted tabs' faces tinted after the
// style has drawn them and before their captions.
class THighlightTabStyle : public QProxyStyle {
public:
    explicit THighlightTabStyle(QTabWidget* pages) : FPages(pages) {}

    QList<QPointer<QWidget>> Highlighted;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_TabBarTabShape || !FPages || !option)
            return;
        const QTabBar* bar = FPages->tabBar();
        for (const QPointer<QWidget>& page : Highlighted) {
            const int index = page ? FPages->indexOf(page) : -1;
            if (index < 0 || bar->tabRect(index) != option->rect)
                continue;
            QColor tint = option->palette.color(QPalette::Highlight);
            tint.setAlpha(90);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -0.5), 2, 2);
            painter->restore();
        }
    }

private:
    QPointer<QTabWidget> FPages;
};

THighlightTabStyle* StyleOf(const QTabWidget* pages)
{
    return pages ? dynamic_cast<THighlightTabStyle*>(pages->tabBar()->style()) : nullptr;
}

}  // namespace

void SetTabHighlighted(QTabWidget* pages, QWidget* page, bool highlighted)
{
    if (!pages || !page)
        return;
    THighlightTabStyle* style = StyleOf(pages);
    if (!style) {
        style = new THighlightTabStyle(pages);
        style->setParent(pages->tabBar());  // lives as long as the tab bar that draws with it
        pages->tabBar()->setStyle(style);
    }
    style->Highlighted.removeAll(page);
    if (highlighted)
        style->Highlighted.append(page);
    pages->tabBar()->update();
}

bool IsTabHighlighted(const QTabWidget* pages, const QWidget* page)
{
    const THighlightTabStyle* style = StyleOf(pages);
    return style && page && style->Highlighted.contains(const_cast<QWidget*>(page));
}

}  // namespace pelmora
