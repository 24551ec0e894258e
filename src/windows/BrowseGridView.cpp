/*
 * Paints and dresses the browser's grid view. The view installs TBrowseGridDelegate with itself as
 * the delegate's parent, which the delegate uses to find the current cell. The delegate shades
 * selected cells with a vertical gradient and draws their text over it. The view filters the
 * events of its corner button and of both header viewports. The corner is painted as a header
 * section with the model's corner text. A header tooltip appears only when the header's text is
 * wider than its room. SetGridModel, not setModel alone, gives the corner a model to read.
 */
#include "windows/BrowseGridView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

#include "windows/BrowseGridModel.h"

namespace pelmora {

void TBrowseGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The delegate's parent is the view (the view's constructor passes this), so the current cell
    // of that view is drawn bold.
    if (auto* view = qobject_cast<const QAbstractItemView*>(parent()); view && view->currentIndex() == index)
        option->font.setBold(true);
}

void TBrowseGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Unselected cells keep the default look, including the model's background colour.
    if (!(option.state & QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The gradient runs from the cell's top edge to its bottom edge, light at the top.
    QLinearGradient shade(option.rect.topLeft(), option.rect.bottomLeft());
    shade.setColorAt(0.0, SelectionTop());
    shade.setColorAt(1.0, SelectionBottom());
    painter->fillRect(option.rect, shade);

    // The text in the normal colour on the shading, without the style's selection fill.
    QStyleOptionViewItem plain(option);
    // Clearing the selected and focus states keeps the style from drawing its own highlight or
    // focus frame over the gradient. initStyleOption runs again to restore the text, the font and
    // the bold current cell.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    initStyleOption(&plain, index);
    // With no background brush, the model's diagonal colour does not cover the shading either.
    plain.backgroundBrush = Qt::NoBrush;
    plain.palette.setColor(QPalette::Text, Qt::black);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    // Without a widget there is no style to draw with, so the base delegate paints the plain
    // option.
    if (!style) {
        QStyledItemDelegate::paint(painter, plain, index);
        return;
    }
    plain.state &= ~QStyle::State_Selected;
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
}

TBrowseGridView::TBrowseGridView(QWidget* parent) : QTableView(parent)
{
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setItemDelegate(new TBrowseGridDelegate(this));

    QHeaderView* top = horizontalHeader();
    top->setFixedHeight(22);
    top->setSectionResizeMode(QHeaderView::Interactive);
    // Columns start 72 pixels wide, and the user may drag them wider.
    top->setDefaultSectionSize(72);
    // With highlighting off, header sections keep their look whatever is selected.
    top->setHighlightSections(false);

    QHeaderView* side = verticalHeader();
    // Row headers (dates or names) get a fixed 100 pixels; rows are as tall as the font plus 6
    // pixels.
    side->setFixedWidth(100);
    side->setSectionResizeMode(QHeaderView::Fixed);
    side->setDefaultSectionSize(fontMetrics().height() + 6);
    side->setHighlightSections(false);

    for (QHeaderView* header : {top, side}) {
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
    }

    // The corner button of the table view carries the corner text of the grid.
    FCorner = findChild<QAbstractButton*>();
    // findChild returns the first button child it finds. If there is none, the corner keeps the
    // default look.
    if (FCorner)
        FCorner->installEventFilter(this);
    // Header tooltip events arrive at the header viewports, so the filter watches those.
    top->viewport()->installEventFilter(this);
    side->viewport()->installEventFilter(this);
}

void TBrowseGridView::SetGridModel(TBrowseGridModel* model)
{
    FModel = model;
    // setModel does not take ownership. The typed pointer is kept for the corner's text and
    // alignment. The corner is repainted because its text depends on the model's kind.
    setModel(model);
    if (FCorner)
        FCorner->update();
}

bool TBrowseGridView::eventFilter(QObject* watched, QEvent* event)
{
    // The corner's own painting is replaced entirely: returning true stops the default paint.
    if (watched == FCorner && event->type() == QEvent::Paint) {
        PaintCorner(FCorner);
        return true;
    }
    // Tooltip events of either header viewport are consumed even when nothing is shown, so the
    // default tooltip never appears there.
    if (event->type() == QEvent::ToolTip) {
        for (QHeaderView* header : {horizontalHeader(), verticalHeader()})
            if (watched == header->viewport()) {
                const auto* help = static_cast<QHelpEvent*>(event);
                if (!ShowHeaderToolTip(header, help->pos(), help->globalPos()))
                    QToolTip::hideText();
                return true;
            }
    }
    return QTableView::eventFilter(watched, event);
}

bool TBrowseGridView::ShowHeaderToolTip(QHeaderView* header, const QPoint& at, const QPoint& globalAt)
{
    // logicalIndexAt gives -1 past the last section.
    const int section = header->logicalIndexAt(at);
    if (section < 0 || !model())
        return false;
    const QString text = model()->headerData(section, header->orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    // The room the style leaves for the text: the section less its margins on both sides.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A vertical header's text runs across the header's width; a horizontal one's runs across its
    // section. E.g. with a margin of 4 and a column 72 wide, a name wider than 64 pixels gets a
    // tooltip.
    const int room =
        (header->orientation() == Qt::Horizontal ? header->sectionSize(section) : header->width()) - 2 * margin;
    if (QFontMetrics(header->font()).horizontalAdvance(text) <= room)
        return false;
    const int start = header->sectionViewportPosition(section);
    // The cell rectangle makes the tooltip go away when the pointer leaves that section.
    const QRect cell = header->orientation() == Qt::Horizontal
                           ? QRect(start, 0, header->sectionSize(section), header->height())
                           : QRect(0, start, header->width(), header->sectionSize(section));
    QToolTip::showText(globalAt, text, header->viewport(), cell);
    return true;
}

void TBrowseGridView::PaintCorner(QWidget* corner)
{
    QStyleOptionHeader opt;
    opt.initFrom(corner);
    opt.rect = corner->rect();
    // Drawn as one raised horizontal section with the model's text and alignment; with no model it
    // is a blank header.
    opt.position = QStyleOptionHeader::OnlyOneSection;
    opt.orientation = Qt::Horizontal;
    opt.state |= QStyle::State_Raised;
    if (FModel) {
        opt.text = FModel->CornerText();
        opt.textAlignment = FModel->CornerAlignment();
    }
    QPainter painter(corner);
    // The horizontal header's bold font, so the corner matches the header row.
    painter.setFont(horizontalHeader()->font());
    opt.fontMetrics = QFontMetrics(horizontalHeader()->font());
    corner->style()->drawControl(QStyle::CE_Header, &opt, &painter, corner);
}

}  // namespace pelmora
