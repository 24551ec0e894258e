#pragma once
// The prices, returns and correlations grids of the data browser as table models over the
// window's snapshot of the data. A cell text is made when the cell is drawn or copied, so a
// large data set costs little until it is looked at.
//
// The model's rows and columns are the data cells; the dates (or asset names) and the asset
// names are its header data, shown in the view's fixed header row and column. Grid addresses
// (column, row) count the header row and column as 0.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <memory>
#include <string>

#include "model/DelimitedText.h"
#include "model/NumberFormat.h"
#include "windows/BrowseSnapshot.h"

namespace pelmora {

class TBrowseGridModel : public QAbstractTableModel {
public:
    enum TKind { gkPrices, gkReturns, gkCorrelations };

    static QColor DiagonalColor() { return QColor(190, 217, 151); }

    explicit TBrowseGridModel(TKind kind, QObject* parent = nullptr);

    TKind Kind() const { return FKind; }
    // Shows the snapshot (the window's fill step).
    void Fill(std::shared_ptr<const TBrowseSnapshot> snapshot);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text of the top-left header cell and its alignment.
    QString CornerText() const;
    Qt::Alignment CornerAlignment() const;

    // Grid size and cell texts with the header row and column counted in.
    int GridRowCount() const { return FRows + 1; }
    int GridColumnCount() const { return FColumns + 1; }
    QString GridCellText(int column, int row) const;
    // The whole grid as the clipboard takes it: the cells of a row joined by tabs, every row
    // ended by CR LF.
    QString GridText() const;
    // The whole grid as text in UTF-8, tab-separated or CSV, as it is shown.
    std::string GridAsText(TDelimitedTextFormat format) const;
    // The whole grid as data for a file ("Save table as…"): the same rows and columns, with
    // dates as ISO dates, prices, returns (as fractions) and correlations at full precision, and
    // empty cells for missing values.
    std::string DataText(TDelimitedTextFormat format, const TFormatSettings& fs = FormatSettings()) const;

    // How many cell texts data() has produced; shows that cells are formatted on demand.
    qint64 FormattedCells() const { return FFormattedCells; }

private:
    QString CellText(int row, int column) const;
    QString RowHeaderText(int row) const;
    QString ColumnHeaderText(int column) const;

    std::shared_ptr<const TBrowseSnapshot> FData = std::make_shared<TBrowseSnapshot>();
    TKind FKind;
    int FRows = 0;
    int FColumns = 0;
    mutable qint64 FFormattedCells = 0;
};

}  // namespace pelmora
