#pragma once
// A report-style list: grid lines, read-only, whole-row selection, sorted by a click on a
// column header. The sort state is the list's "tag" property (0 never sorted, +k ascending by
// the k-th column counted from 1, -k descending); the clicked column shows the sort arrow.
#include <QTableView>
#include <optional>
#include <string>

#include "model/DelimitedText.h"
#include "optimization/results/window/ReportListModel.h"

namespace pelmora {

class TReportListView : public QTableView {
public:
    explicit TReportListView(QWidget* parent = nullptr);

    TReportListModel* ListModel() const { return FModel; }
    int32_t Tag() const;
    void SetTag(int32_t tag);

    // Replaces columns and rows; the rows keep the given order, no header shows an arrow and the
    // sort state stays as it was.
    void SetTable(std::vector<TListColumn> columns, std::vector<TListRow> rows);

    // A click on the column at the given position (counted from 0).
    void SortListViewByColumn(int column);
    // Removes the arrow from every header, then shows it on the given column (counted from 0)
    // pointing up for a positive tag and down for a negative one.
    void UpdateHeaderSortArrows(int column, int32_t tag);

    // The arrow a column header shows: +1 up (ascending), -1 down (descending), 0 none.
    int SortArrow(int column) const;

    // The list as tab-separated text with CR LF line ends; std::nullopt when a row is short.
    std::optional<std::string> TabSeparatedText() const;
    // The list in its display order as tab-separated text or CSV, as a saved file holds it (the
    // rows' data texts: full precision, weights as fractions).
    std::optional<std::string> Text(TDelimitedTextFormat format) const;

private:
    TReportListModel* FModel;
};

}  // namespace pelmora
