#pragma once
// A report-style list as a table model: the columns and rows of the list-view helpers, shown
// in the order the rows are kept. Odd rows of that order are tinted.
#include <QAbstractTableModel>
#include <QColor>
#include <string>
#include <vector>

#include "optimization/results/core/ListViewTable.h"

namespace pelmora {

class TReportListModel : public QAbstractTableModel {
public:
    static QColor OddRowColor() { return QColor(0xE6, 0xEC, 0xC0); }
    // The row of the asset the pointer is on, on the chart or in another table.
    static QColor HighlightColor() { return QColor(0xC6, 0xDC, 0xFF); }

    using QAbstractTableModel::QAbstractTableModel;

    void SetTable(std::vector<TListColumn> columns, std::vector<TListRow> rows);
    const std::vector<TListColumn>& Columns() const { return FColumns; }
    const std::vector<TListRow>& Rows() const { return FRows; }
    // Sorts the rows for the list's sort state (see SortListRows).
    void SortRows(int32_t listTag);
    // Highlights the row whose first two columns read `caption` and `name` wherever the sort puts
    // it; an empty caption highlights none.
    void SetHighlightedRow(const std::string& caption, const std::string& name);
    bool Highlighted(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<TListColumn> FColumns;
    std::vector<TListRow> FRows;
    std::string FHighlightCaption;
    std::string FHighlightName;
};

}  // namespace pelmora
