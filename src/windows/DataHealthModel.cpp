/*
 * Presents a shared data-health report as a table of fixed columns, one row per asset. TColumn
 * gives the column order, and ColumnTitles gives the titles in that same order. CellValue maps a
 * column to the number behind it. data() turns that number into shown text or a sort key, and
 * FileText writes it at full precision. ShownTableText reads any model through its display role,
 * so it copies what a view shows.
 */
#include "windows/DataHealthModel.h"

#include <QLocale>
#include <cmath>

#include "model/NumberFormat.h"
#include "widgets/DayNumbers.h"

namespace pelmora {

namespace {

// The order must match ColumnTitles; colCount sizes that array and is the model's column count.
enum TColumn {
    colAsset,
    colFirstDate,
    colLastDate,
    colPrices,
    colReturns,
    colLeading,
    colInside,
    colTrailing,
    colZero,
    colNegative,
    colUnchanged,
    colLargestReturn,
    colLargestReturnDate,
    colJumps,
    colCount
};

const char* const ColumnTitles[colCount] = {
    "Asset",
    "First price",
    "Last price",
    "Prices",
    "Returns",
    "Missing before",
    "Missing inside",
    "Missing after",
    "Zero prices",
    "Negative prices",
    "Longest unchanged run",
    "Largest daily return",
    "Date of largest return",
    "Returns beyond 50 %",
};

// The value behind a cell: a count, a day number or a return; NaN where there is none.
double CellValue(const TDataHealthReport& r, const TAssetHealth& a, int column)
{
    switch (column) {
    case colFirstDate:
        return a.FirstDate;
    case colLastDate:
        return a.LastDate;
    case colPrices:
        return a.Prices;
    case colReturns:
        return a.Returns;
    case colLeading:
        return a.LeadingMissing;
    case colInside:
        return a.InsideMissing;
    case colTrailing:
        return a.TrailingMissing;
    case colZero:
        return a.ZeroPrices;
    case colNegative:
        return a.NegativePrices;
    case colUnchanged:
        return a.LongestUnchangedRun;
    case colLargestReturn:
        return a.LargestReturn;
    case colLargestReturnDate:
        // The largest return is held as a row index; the report turns it into a day number.
        return r.DateOfRow(a.LargestReturnRow);
    case colJumps:
        return a.Jumps;
    // colAsset also lands here: the name is not a number, and every caller handles it on its own.
    default:
        return std::nan("");
    }
}

bool IsDateColumn(int column)
{
    return column == colFirstDate || column == colLastDate || column == colLargestReturnDate;
}

}  // namespace

void TDataHealthModel::Fill(std::shared_ptr<const TDataHealthReport> report)
{
    beginResetModel();
    // A null report is allowed and gives a table with no rows.
    FReport = std::move(report);
    endResetModel();
}

int TDataHealthModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FReport ? 0 : int(FReport->Assets.size());
}

int TDataHealthModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TDataHealthModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end of the report get no data.
    if (!index.isValid() || !FReport || index.row() >= rowCount())
        return {};
    const TAssetHealth& a = FReport->Assets[std::size_t(index.row())];
    const int column = index.column();
    // Every column, the name included, answers alignment: names left, numbers right.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((column == colAsset ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
    if (column == colAsset)
        return role == Qt::DisplayRole || role == SortRole ? QVariant(QString::fromStdString(a.Name)) : QVariant();
    const double value = CellValue(*FReport, a, column);
    // A NaN gives an invalid QVariant as its sort key and an empty cell on display.
    if (role == SortRole)
        return std::isnan(value) ? QVariant() : QVariant(value);
    if (role != Qt::DisplayRole || std::isnan(value))
        return {};
    if (IsDateColumn(column))
        return QLocale().toString(DayNumberToDate(value), QLocale::ShortFormat);
    if (column == colLargestReturn)
        return QString::fromStdString(Format("%.2n%%", {value * 100}));
    return QString::fromStdString(FormatN(value, 0));
}

QVariant TDataHealthModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal titles come from this model; vertical headers and other roles fall back
    // to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= colCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(ColumnTitles[section]);
}

std::string TDataHealthModel::FileText(TDelimitedTextFormat format) const
{
    TDelimitedTextWriter text(format);
    // The title line is written even with no report, so an empty table still has its header.
    for (const char* title : ColumnTitles)
        text.Field(title);
    text.EndLine();
    if (!FReport)
        return text.TakeText();
    for (const TAssetHealth& a : FReport->Assets) {
        text.Field(a.Name);
        for (int column = colAsset + 1; column < colCount; ++column) {
            const double value = CellValue(*FReport, a, column);
            // Missing values become empty fields, dates become ISO text and other values general
            // number text.
            text.Field(std::isnan(value)      ? std::string()
                       : IsDateColumn(column) ? IsoDateText(value)
                                              : FormatGeneral(value));
        }
        text.EndLine();
    }
    return text.TakeText();
}

QString ShownTableText(const QAbstractItemModel& model)
{
    // Reads only through the model's interface, so a sorting proxy passed in gives rows in sorted
    // order, and the texts are the display-role strings.
    TDelimitedTextWriter text(TDelimitedTextFormat::TabSeparated());
    for (int column = 0; column < model.columnCount(); ++column)
        text.Field(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    text.EndLine();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            text.Field(model.index(row, column).data(Qt::DisplayRole).toString().toStdString());
        text.EndLine();
    }
    return QString::fromStdString(text.TakeText());
}

}  // namespace pelmora
