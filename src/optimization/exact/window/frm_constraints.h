#pragma once
// The window "Constraints": the weight limits of the exact frontier for the assets loaded, per
// asset and per group, with a line that says at once whether some portfolio can meet them.
//
// Every edit takes effect at once: the limits are remembered by asset name in the parameter set
// (and so in the settings file) and WeightLimitsChanged tells the optimisation windows. A cell
// that does not hold a percentage is named in the line and changes nothing until it is mended.
#include <QWidget>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "optimization/exact/core/WeightLimits.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace pelmora {

class TAssetGroup;
class TParameters;

class TfrmConstraints : public QWidget {
    Q_OBJECT
public:
    TfrmConstraints(TAssetGroup& group, TParameters& params, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Another workbook was imported: its assets with the limits remembered for their names.
    void WorkbookReplaced();
    // The limits as the window holds them, one entry per asset.
    const TWeightLimits& Limits() const { return FLimits; }

    // Columns of the two tables.
    enum { colID, colAsset, colMin, colMax, colGroup };
    enum { colGroupName, colGroupMin, colGroupMax };

    QTableWidget* grid_Assets = nullptr;
    QTableWidget* grid_Groups = nullptr;
    QPushButton* btn_AddGroup = nullptr;
    QPushButton* btn_RemoveGroup = nullptr;
    QLabel* lbl_MaxForEvery = nullptr;
    QLineEdit* edit_MaxForEvery = nullptr;
    QPushButton* btn_FillMax = nullptr;
    QLabel* lbl_Feasibility = nullptr;
    QPushButton* btn_Reset = nullptr;
    QPushButton* btn_Load = nullptr;
    QPushButton* btn_Save = nullptr;
    QPushButton* btn_Close = nullptr;

signals:
    // The limits have changed and are remembered in the parameter set.
    void WeightLimitsChanged();

public slots:
    void btn_FillMaxClick();
    void btn_ResetClick();
    void btn_LoadClick();
    void btn_SaveClick();
    void btn_AddGroupClick();
    void btn_RemoveGroupClick();

private:
    void BuildControls();
    // The tables from FLimits, dropping the faults noted; no edit events while they run.
    void FillTables();
    void FillGroups();
    void FillGroupColumn();
    void AssetCellChanged(QTableWidgetItem* item);
    void GroupCellChanged(QTableWidgetItem* item);
    // A percentage cell: the fraction, or a fault noted for the line.
    bool ReadPercent(QTableWidgetItem* item, const std::string& what, double& fraction);
    // The group of that name, added with 0 to 100 % when there is none yet.
    int32_t GroupNamed(const std::string& name);
    // After every change: the line anew and, when every cell reads, the limits remembered.
    void LimitsEdited();
    void ShowFeasibility();

    TAssetGroup& FGroup;
    TParameters& FParams;
    std::vector<std::string> FNames;
    TWeightLimits FLimits;
    // Cells that do not hold a percentage (or a group without a name) by table (0 assets,
    // 1 groups), row and column: what the line says about each, the first one first.
    std::map<std::tuple<int, int, int>, std::string> FCellFaults;
    bool FFilling = false;
};

}  // namespace pelmora
