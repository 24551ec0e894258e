#include "optimization/results/window/ReportListModel.h"

#include "optimization/results/core/ListViewSort.h"

namespace pelmora {

namespace {
Qt::Alignment ToQt(TListAlignment a)
{
    switch (a) {
    case TListAlignment::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case TListAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TListAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}
}  // namespace

void TReportListModel::SetTable(std::vector<TListColumn> columns, std::vector<TListRow> rows)
{
    beginResetModel();
    FColumns = std::move(columns);
    FRows = std::move(rows);
    endResetModel();
}

void TReportListModel::SortRows(int32_t listTag)
{
    std::vector<int32_t> tags;
    tags.reserve(FColumns.size());
    for (const TListColumn& c : FColumns)
        tags.push_back(c.Tag);
    emit layoutAboutToBeChanged();
    SortListRows(FRows, tags, listTag);
    emit layoutChanged();
}

void TReportListModel::SetHighlightedRow(const std::string& caption, const std::string& name)
{
    if (caption == FHighlightCaption && name == FHighlightName)
        return;
    FHighlightCaption = caption;
    FHighlightName = name;
    if (!FRows.empty() && !FColumns.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

bool TReportListModel::Highlighted(int row) const
{
    if (FHighlightCaption.empty() || row < 0 || std::size_t(row) >= FRows.size())
        return false;
    const TListRow& r = FRows[std::size_t(row)];
    return r.Caption == FHighlightCaption && !r.SubItems.empty() && r.SubItems[0] == FHighlightName;
}

int TReportListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FRows.size()); }
int TReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

Qt::ItemFlags TReportListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= FRows.size() || std::size_t(index.column()) >= FColumns.size())
        return {};
    const TListRow& row = FRows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        if (index.column() == 0)
            return QString::fromStdString(row.Caption);
        const std::size_t sub = std::size_t(index.column() - 1);
        return sub < row.SubItems.size() ? QString::fromStdString(row.SubItems[sub]) : QString();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ToQt(FColumns[std::size_t(index.column())].Alignment));
    case Qt::BackgroundRole:
        if (Highlighted(index.row()))
            return HighlightColor();
        // The tint goes by the position in the shown order, which is the order of the rows here.
        if (index.row() % 2 == 1)
            return OddRowColor();
        return {};
    default:
        return {};
    }
}

QVariant TReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || std::size_t(section) >= FColumns.size())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(FColumns[std::size_t(section)].Caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ToQt(FColumns[std::size_t(section)].Alignment));
    return {};
}

}  // namespace pelmora
