/*
 * Turns a shared browse snapshot into the cell, header and corner texts of one of three grids; the
 * constructor picks which grid, and the choice never changes. Fill swaps in a snapshot inside a
 * model reset and fixes the row and column counts. data, headerData and the copy writers all read
 * texts through CellText and the header helpers, so the view and every copy show the same strings.
 * GridCellText puts the header row and column at address 0, and GridAsText walks those addresses.
 * DataText instead writes raw values through the data formatters, for files.
 */
#include "windows/BrowseGridModel.h"

#include <QLocale>
#include <cmath>

#include "model/NumberFormat.h"
#include "model/RealMatrix.h"
#include "widgets/DayNumbers.h"

namespace pelmora {

TBrowseGridModel::TBrowseGridModel(TKind kind, QObject* parent) : QAbstractTableModel(parent), FKind(kind) {}

void TBrowseGridModel::Fill(std::shared_ptr<const TBrowseSnapshot> snapshot)
{
    beginResetModel();
    // A null snapshot becomes an empty one, so FData is never null and every later read can
    // dereference it. The counts are set inside the reset, so attached views read the new counts
    // at endResetModel.
    FData = snapshot ? std::move(snapshot) : std::make_shared<TBrowseSnapshot>();
    FColumns = FData->AssetCount();
    // The correlations grid is square, asset by asset; the others have one row per date. An asset
    // series shorter than the dates leaves its lower cells empty, because SnapshotCell fails
    // there.
    FRows = FKind == gkCorrelations ? FColumns : FData->ObservationCount();
    endResetModel();
}

// A flat table: a valid parent has no children.
int TBrowseGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }
int TBrowseGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FColumns; }

Qt::ItemFlags TBrowseGridModel::flags(const QModelIndex& index) const
{
    // Cells can be selected for copying but are never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString TBrowseGridModel::CellText(int row, int column) const
{
    double v = 0.0;
    switch (FKind) {
    case gkPrices:
        // A missing price is an empty cell, in the grid and in its copies.
        if (!SnapshotCell(FData->Prices, column, row, v) || std::isnan(v))
            return {};
        return QString::fromStdString(FormatN(v, 2));
    case gkReturns:
        // Tables are indexed [asset][observation], so the column (the asset) is passed first. A
        // return that exists but is NaN shows the text NAN, while a return past the end of its
        // series is empty.
        if (!SnapshotCell(FData->Returns, column, row, v))
            return {};
        if (std::isnan(v))
            return QStringLiteral("NAN");
        // Returns are held as fractions and shown times 100 with two decimals and a percent sign;
        // e.g. 0.0123 is formatted from 1.23.
        return QString::fromStdString(Format("%.2n%%", {v * 100}));
    case gkCorrelations:
        if (!FData->Correlation(row, column, v))
            return {};
        return QString::fromStdString(FormatN(v, 4));
    }
    return {};
}

QString TBrowseGridModel::RowHeaderText(int row) const
{
    // The correlation rows are the assets too, so the row headers reuse the asset names.
    if (FKind == gkCorrelations)
        return ColumnHeaderText(row);
    if (row < 0 || row >= FData->ObservationCount())
        return {};
    // Dates are held as day numbers and shown in the locale's short date form.
    return QLocale().toString(DayNumberToDate(FData->Dates[std::size_t(row)]), QLocale::ShortFormat);
}

QString TBrowseGridModel::ColumnHeaderText(int column) const
{
    if (column < 0 || column >= FData->AssetCount())
        return {};
    return QString::fromStdString(FData->Names[std::size_t(column)]);
}

QVariant TBrowseGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Counts every display request, repeats included; the counter is mutable because data() is
        // const.
        ++FFormattedCells;
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        // Only the correlations grid colours its diagonal, where each asset meets itself.
        if (FKind == gkCorrelations && index.row() == index.column())
            return DiagonalColor();
        return {};
    default:
        return {};
    }
}

QVariant TBrowseGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return orientation == Qt::Horizontal ? ColumnHeaderText(section) : RowHeaderText(section);
    case Qt::TextAlignmentRole:
        // Correlation row headers are asset names and sit left; dates and column names sit right,
        // like the numbers.
        if (orientation == Qt::Vertical && FKind == gkCorrelations)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QString TBrowseGridModel::CornerText() const
{
    switch (FKind) {
    case gkPrices:
        return QStringLiteral("Dates\\Prices");
    case gkReturns:
        return QStringLiteral("Dates\\Returns");
    case gkCorrelations:
        return QStringLiteral("Assets");
    }
    return {};
}

Qt::Alignment TBrowseGridModel::CornerAlignment() const
{
    return (FKind == gkCorrelations ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

QString TBrowseGridModel::GridCellText(int column, int row) const
{
    // Grid addresses are one more than model addresses in each direction; e.g. (2, 1) reads
    // CellText(0, 1), the first row of the second asset.
    if (row == 0 && column == 0)
        return CornerText();
    if (row == 0)
        return ColumnHeaderText(column - 1);
    if (column == 0)
        return RowHeaderText(row - 1);
    return CellText(row - 1, column - 1);
}

QString TBrowseGridModel::GridText() const
{
    return QString::fromStdString(GridAsText(TDelimitedTextFormat::TabSeparated()));
}

std::string TBrowseGridModel::GridAsText(TDelimitedTextFormat format) const
{
    // Row 0 is the header row, so the text starts with the corner and the column names; the writer
    // joins the fields by the format's rules.
    TDelimitedTextWriter text(format);
    for (int r = 0; r < GridRowCount(); ++r) {
        for (int c = 0; c < GridColumnCount(); ++c)
            text.Field(GridCellText(c, r).toStdString());
        text.EndLine();
    }
    return text.TakeText();
}

std::string TBrowseGridModel::DataText(TDelimitedTextFormat format, const TFormatSettings& fs) const
{
    TDelimitedTextWriter text(format);
    // Same layout as GridAsText, built from the model's counts, but dates and numbers go through
    // the data formatters rather than the shown texts.
    text.Field(CornerText().toStdString());
    for (int c = 0; c < FColumns; ++c)
        text.Field(ColumnHeaderText(c).toStdString());
    text.EndLine();
    for (int r = 0; r < FRows; ++r) {
        // The first field of a row is the asset name for correlations and the row's date
        // otherwise.
        if (FKind == gkCorrelations)
            text.Field(ColumnHeaderText(r).toStdString());
        else
            text.Field(r < FData->ObservationCount() ? DataDateText(FData->Dates[std::size_t(r)]) : std::string());
        for (int c = 0; c < FColumns; ++c) {
            double v = MissingValue();
            // A cell the snapshot lacks is written as an empty field.
            const bool present = FKind == gkPrices    ? SnapshotCell(FData->Prices, c, r, v)
                                 : FKind == gkReturns ? SnapshotCell(FData->Returns, c, r, v)
                                                      : FData->Correlation(r, c, v);
            text.Field(present ? DataNumberText(v, fs) : std::string());
        }
        text.EndLine();
    }
    return text.TakeText();
}

}  // namespace pelmora
