#include "optimization/results/window/ReportListView.h"

#include <QHeaderView>

#include "optimization/results/core/ListViewSort.h"
#include "optimization/results/core/ListViewText.h"

namespace pelmora {

TReportListView::TReportListView(QWidget* parent) : QTableView(parent), FModel(new TReportListModel(this))
{
    setModel(FModel);
    setProperty("tag", 0);
    setShowGrid(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) { SortListViewByColumn(logical); });
}

int32_t TReportListView::Tag() const { return property("tag").toInt(); }
void TReportListView::SetTag(int32_t tag) { setProperty("tag", tag); }

void TReportListView::SetTable(std::vector<TListColumn> columns, std::vector<TListRow> rows)
{
    FModel->SetTable(std::move(columns), std::move(rows));
    for (std::size_t c = 0; c < FModel->Columns().size(); ++c)
        setColumnWidth(int(c), FModel->Columns()[c].Width);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void TReportListView::SortListViewByColumn(int column)
{
    const int32_t tag = pelmora::SortListViewByColumn(Tag(), column + 1);
    SetTag(tag);
    FModel->SortRows(tag);
    UpdateHeaderSortArrows(column, tag);
}

void TReportListView::UpdateHeaderSortArrows(int column, int32_t tag)
{
    QHeaderView* header = horizontalHeader();
    header->setSortIndicator(-1, Qt::AscendingOrder);
    if (tag == 0 || column < 0)
        return;
    header->setSortIndicatorShown(true);
    // The header draws Qt's DescendingOrder as an arrow pointing up: that is the arrow of an
    // ascending sort here, as users of report lists know it.
    header->setSortIndicator(column, tag > 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int TReportListView::SortArrow(int column) const
{
    const QHeaderView* header = horizontalHeader();
    if (!header->isSortIndicatorShown() || header->sortIndicatorSection() != column)
        return 0;
    return header->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : -1;
}

std::optional<std::string> TReportListView::TabSeparatedText() const
{
    return ListViewTabSeparatedText(FModel->Columns(), FModel->Rows());
}

std::optional<std::string> TReportListView::Text(TDelimitedTextFormat format) const
{
    return ListViewDataText(FModel->Columns(), FModel->Rows(), format);
}

}  // namespace pelmora
