#pragma once
// A grid of the data browser: a table view with a fixed header row (22 pixels, bold) and a
// fixed header column (100 pixels), whose top-left corner shows the model's corner text.
// Selected cells are shaded from light to dark amber, top to bottom; the current cell is bold.
// A header cut to its cell's width shows its whole text as a tooltip.
#include <QStyledItemDelegate>
#include <QTableView>

class QHeaderView;

namespace pelmora {

class TBrowseGridModel;

class TBrowseGridDelegate : public QStyledItemDelegate {
public:
    static QColor SelectionTop() { return QColor(251, 230, 148); }
    static QColor SelectionBottom() { return QColor(238, 149, 21); }

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class TBrowseGridView : public QTableView {
public:
    explicit TBrowseGridView(QWidget* parent = nullptr);
    void SetGridModel(TBrowseGridModel* model);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintCorner(QWidget* corner);
    // The tooltip of the header section under the pointer: its whole text when the section
    // shows only part of it. False when there is none to show.
    bool ShowHeaderToolTip(QHeaderView* header, const QPoint& at, const QPoint& globalAt);
    TBrowseGridModel* FModel = nullptr;
    QWidget* FCorner = nullptr;
};

}  // namespace pelmora
