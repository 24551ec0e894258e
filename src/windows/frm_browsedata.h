#pragma once
// The data browser: a chart of one asset's prices, and the prices, returns and correlations
// grids, each of which can be copied to the clipboard. It takes a snapshot of the asset group
// when it is shown and shows that, whatever happens to the group afterwards; it changes nothing
// in the group.
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

namespace pelmora {

class TAssetGroup;
struct TBrowseSnapshot;
class TBrowseGridModel;
class TBrowseGridView;
class TDataHealthModel;
struct TDataHealthReport;
class TPriceChartView;
class TWordElidedLabel;

class TfrmBrowseData : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBrowseData(TAssetGroup& group, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    QTabWidget* PageControl() const { return pagecontrol_BrowseData; }
    TPriceChartView* Chart() const { return chart_Prices; }
    QComboBox* AssetList() const { return list_AssetsInPrices; }
    TBrowseGridView* PricesGrid() const { return grid_Prices; }
    TBrowseGridView* ReturnsGrid() const { return grid_Returns; }
    TBrowseGridView* CorrelationsGrid() const { return grid_Correlations; }
    TBrowseGridModel* PricesModel() const { return FPricesModel; }
    TBrowseGridModel* ReturnsModel() const { return FReturnsModel; }
    TBrowseGridModel* CorrelationsModel() const { return FCorrelationsModel; }
    QMenu* ChartMenu() const { return popup_Browse; }
    QMenu* GridMenu() const { return popup_Prices; }
    // The "Data health" page: the period the statistics use, the warnings, the table per asset.
    QWidget* DataHealthPage() const { return tab_DataHealth; }
    QLabel* HealthPeriod() const { return lbl_HealthPeriod; }
    QPlainTextEdit* HealthWarnings() const { return memo_HealthWarnings; }
    QTableView* HealthTable() const { return grid_Health; }
    TDataHealthModel* HealthModel() const { return FHealthModel; }
    QMenu* HealthMenu() const { return popup_Health; }
    // Shows the "Data health" page (the window opens on the prices chart).
    void ShowDataHealthPage();

public slots:
    void list_AssetsInPricesChange();
    void Copypriceschart1Click();
    void Copypricesmatrix1Click();
    void Copyreturnsmatrix1Click();
    void Copyreturncorrelations1Click();
    // "Save chart as…": the prices chart at its size. "Save table as…": the grid whose menu was
    // opened last (the prices grid before any).
    void Savechartas1Click();
    void Savetableas1Click();
    // The health table as shown (sorted as the view is) onto the clipboard; "Save table as…" for it.
    void Copyhealthtable1Click();
    void Savehealthtableas1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FormShow();
    void FillAssetList();
    void BuildDataHealthPage();
    void FillDataHealth(const std::shared_ptr<const TDataHealthReport>& report);

    TAssetGroup& FGroup;  // read once, when the window is shown
    std::shared_ptr<const TBrowseSnapshot> FData;
    bool FShown = false;

    QTabWidget* pagecontrol_BrowseData = nullptr;
    QWidget* tab_PricesChart = nullptr;
    QWidget* tab_PricesMatrix = nullptr;
    QWidget* tab_ReturnsMatrix = nullptr;
    QWidget* tab_Correlations = nullptr;
    TPriceChartView* chart_Prices = nullptr;
    QLabel* Label9 = nullptr;
    QComboBox* list_AssetsInPrices = nullptr;
    TBrowseGridView* grid_Prices = nullptr;
    TBrowseGridView* grid_Returns = nullptr;
    TBrowseGridView* grid_Correlations = nullptr;
    TWordElidedLabel* Label1 = nullptr;
    QMenu* popup_Browse = nullptr;
    QMenu* popup_Prices = nullptr;
    QAction* Copypriceschart1 = nullptr;
    QAction* Copypricesmatrix1 = nullptr;
    QAction* Copyreturnsmatrix1 = nullptr;
    QAction* Copyreturncorrelations1 = nullptr;
    QAction* Showwholeseries1 = nullptr;
    QAction* Savechartas1 = nullptr;
    QAction* Savetableas1 = nullptr;
    TBrowseGridView* FMenuGrid = nullptr;  // the grid the grid menu was opened on

    TBrowseGridModel* FPricesModel = nullptr;
    TBrowseGridModel* FReturnsModel = nullptr;
    TBrowseGridModel* FCorrelationsModel = nullptr;

    QWidget* tab_DataHealth = nullptr;
    QLabel* lbl_HealthPeriod = nullptr;
    QPlainTextEdit* memo_HealthWarnings = nullptr;
    QTableView* grid_Health = nullptr;
    TDataHealthModel* FHealthModel = nullptr;
    QSortFilterProxyModel* FHealthSorted = nullptr;
    QMenu* popup_Health = nullptr;
    QAction* Copyhealthtable1 = nullptr;
    QAction* Savehealthtableas1 = nullptr;
};

}  // namespace pelmora
