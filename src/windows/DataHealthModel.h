#pragma once
// The data browser's "Data health" table: one row per asset of the import's data-health report
// (first and last date with a price, counts of prices and returns, missing cells, zero and
// negative prices, the longest run of unchanged prices, the largest daily return), sortable by
// every column through the numbers behind the texts.
#include <QAbstractTableModel>
#include <memory>
#include <string>

#include "model/DataHealth.h"
#include "model/DelimitedText.h"

namespace pelmora {

class TDataHealthModel : public QAbstractTableModel {
public:
    // The role that holds the value a column sorts by: a number, a day number, or the name.
    static constexpr int SortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void Fill(std::shared_ptr<const TDataHealthReport> report);
    const TDataHealthReport* Report() const { return FReport.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table as a file keeps it: full precision, ISO dates, empty cells for what is missing,
    // one line per asset in asset order after the header line.
    std::string FileText(TDelimitedTextFormat format) const;

private:
    std::shared_ptr<const TDataHealthReport> FReport;
};

// The texts a view shows of a model, header line first, rows in the view's (sorted) order: the
// clipboard's form, cells joined by tabs and every line ended by CR LF.
QString ShownTableText(const QAbstractItemModel& model);

}  // namespace pelmora
