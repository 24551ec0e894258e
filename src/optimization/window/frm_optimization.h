#pragma once
// The optimisation window: the feasible-area chart with its simulation run, the results table
// of the last run, and the exact long-only optimum beside it. Each window keeps its own run
// state and chart rasters; only one run may be in progress in the process at a time.
#include <QWidget>
#include <memory>
#include <optional>

#include "optimization/chart/core/ChartPointer.h"
#include "optimization/chart/draw/ChartRenderer.h"
#include "optimization/core/RunState.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/ExactOptimumReport.h"
#include "optimization/exact/core/FrontierExplorer.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;

namespace pelmora {

class TAssetGroup;
class TChartExplorer;
class TChartLegendStrip;
class TFrontierTargetFields;
class TFrontierWeightsChart;
class TOptimizationRunHost;
class TParameters;
class TReportListView;
class TRiskReturnImage;

class TfrmOptimization : public QWidget {
    Q_OBJECT
public:
    TfrmOptimization(TAssetGroup& group, TParameters& params, QWidget* parent = nullptr);
    ~TfrmOptimization() override;

    QSize sizeHint() const override;

    // The run: the whole simulation takes place inside it and it returns when the run has ended.
    void FeasibleArea_Markowitz_DrawingSequence();
    // The periodic redraw of a run: empty chart, density, asset marks and allocation line.
    void CopyDensityMatrixToImage();
    // The efficient frontier with short sales over the picture shown.
    void DrawFrontier();
    // Rebuilds the results table from the optimum fields of the asset group; the tab "Exact
    // optimum" then compares them with the exact optimum.
    void CopyResultsToListView();
    // Computes the exact long-only frontier anew from the asset group and the parameters and
    // refills the tab "Exact optimum".
    void RefreshExactOptimum();
    // The parameter set has changed: the risk-free rate moves the maximum-Sharpe portfolio, and
    // the final picture of the last run is drawn again with the frontiers the parameters now ask
    // for.
    void ParametersChanged();
    // The weight limits have changed: the tab "Exact optimum" anew, and the last run's final
    // picture with the exact frontiers of the new limits over it.
    void WeightLimitsChanged();
    // Another workbook was imported: the whole window shows the new prices, none of the last
    // run's. The empty chart with their bounds, an empty results table, their exact optimum
    // with no comparison until a run of them has found its own optima, and a line on the chart's
    // bar that says a run will use them.
    void WorkbookReplaced();

    const TOptimizationRunState& RunState() const { return FRunState; }
    const TChartRenderer& Renderer() const { return FRenderer; }
    QTabWidget* Pages() const { return pages_Portfolio; }
    TRiskReturnImage* Image() const { return img_RiskReturnGraph; }
    QComboBox* ChartTypeList() const { return lst_PortfolioChartType; }
    QPushButton* StartButton() const { return btn_StartDrawing; }
    QLabel* StatusLabel() const { return lbl_Status; }
    TReportListView* ResultsList() const { return listview_Results; }
    const TExactFrontier& ExactLongOnlyFrontier() const { return FExactFrontier; }
    // The frontier without limits, drawn dashed beside the limited one; computed only while
    // limits are in force (LimitsInForce), empty otherwise.
    const TExactFrontier& UnlimitedExactFrontier() const { return FUnlimitedFrontier; }
    bool LimitsInForce() const { return !FLimits.Unlimited(); }
    QLabel* ExactComparisonLabel() const { return lbl_ExactComparison; }
    TReportListView* ExactList() const { return listview_Exact; }
    QMenu* PopupMenu() const { return popupOptimization; }
    // The pointer over the chart and the tables; the target fields above the exact table.
    TChartExplorer* Explorer() const { return FExplorer; }
    TFrontierTargetFields* TargetFields() const { return FTargets; }
    // What the chart shows now, for what lies under the pointer.
    TChartScene ChartScene() const;
    // The tab "Frontier weights" and the legend strip below the chart.
    TFrontierWeightsChart* FrontierWeightsChart() const { return chart_FrontierWeights; }
    TChartLegendStrip* LegendStrip() const { return strip_Legend; }

    // The efficient portfolio chosen on the exact frontier (a click on the chart or on the tab
    // "Frontier weights", or a target return or std. dev.); none until one is chosen. It lasts
    // through resizes and parameter changes that keep the frontier, and a new import or new
    // limits clear it.
    const std::optional<TFrontierPortfolio>& SelectedPortfolio() const { return FSelected; }
    void SelectFrontierPortfolio(const TFrontierPortfolio& portfolio);
    void ClearSelectedPortfolio();

signals:
    // The selection was made, changed or cleared.
    void SelectedPortfolioChanged();

public slots:
    void btn_StartDrawingClick();
    void Copycharttoclipboard1Click();
    void Copycompositiontable1Click();
    // "Save chart as…" and "Save table as…": the chart as it is shown, the table in its order.
    void Savechartas1Click();
    void Savetableas1Click();
    // "Save frontier as…": the exact frontier of the tab "Exact optimum" as CSV.
    void Savefrontieras1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void FormShow();
    void ShowPicture();
    // The chart bounds of the loaded assets and the empty chart with them. A failure to compute
    // the bounds leaves the image empty and is rethrown.
    void DrawEmptyChart();
    // The final picture of the last run with the frontiers the parameters ask for over it.
    void ShowFinalPicture();
    // The table the pop-up menu's copy command copies: the exact optimum's on its tab, the
    // results table everywhere else.
    TReportListView* ShownTable() const;
    // The exact optimum's table, with the selected portfolio's column while there is one.
    void FillExactTable();
    // The chart image has another size: the picture no longer fits it.
    void ChartImageResized();
    // Shows or hides the legend strip as the parameters ask. The window grows or shrinks by the
    // strip, so that the chart image keeps its size and its picture.
    void ShowLegendStrip();
    // The window's size at opening: the design size, and the strip below the chart when shown.
    QSize OpeningSize() const;

    TAssetGroup& FGroup;
    TParameters& FParams;
    TOptimizationRunState FRunState;
    TChartRenderer FRenderer;
    std::unique_ptr<TOptimizationRunHost> FHost;
    bool FShown = false;
    TExactFrontier FExactFrontier;
    TWeightLimits FLimits;
    // The frontier without limits, drawn dashed under the limited one; empty without limits.
    TExactFrontier FUnlimitedFrontier;
    // The optima of this window's last run; none before its first run on the prices loaded.
    std::optional<TSimulatedOptima> FSimulatedOptima;
    // The picture the last run ended with, before any frontier was drawn over it, and the exact
    // frontier of the run's parameters: what it takes to draw the final picture again. Null
    // once the picture is gone (a resize, another run, other prices).
    TChartRenderer::TShownPicture FFinalPicture;
    TExactFrontier FRunFrontier;
    TExactFrontier FRunUnlimitedFrontier;
    // The frontiers drawn over the final picture shown.
    bool FShortSalesFrontierShown = false;
    bool FLongOnlyFrontierShown = false;
    std::optional<TFrontierPortfolio> FSelected;
    // The counts of the density shown and whether it shows the asset marks: a copy taken at each
    // redraw of a run, since the run releases its matrix when it ends.
    TDensityMatrix FShownCounts;
    bool FAssetMarksShown = false;
    TChartExplorer* FExplorer = nullptr;
    TFrontierTargetFields* FTargets = nullptr;
    // The window is being resized for the legend strip; the chart image keeps its size.
    bool FLegendRelayout = false;

    QTabWidget* pages_Portfolio = nullptr;
    QWidget* tab_FeasibleArea = nullptr;
    QWidget* tab_Optimization = nullptr;
    TRiskReturnImage* img_RiskReturnGraph = nullptr;
    QWidget* Shape3 = nullptr;
    QWidget* Shape4 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* lst_PortfolioChartType = nullptr;
    QPushButton* btn_StartDrawing = nullptr;
    QLabel* lbl_Status = nullptr;
    TReportListView* listview_Results = nullptr;
    QWidget* tab_ExactOptimum = nullptr;
    QLabel* lbl_ExactComparison = nullptr;
    TReportListView* listview_Exact = nullptr;
    QWidget* tab_FrontierWeights = nullptr;
    TFrontierWeightsChart* chart_FrontierWeights = nullptr;
    TChartLegendStrip* strip_Legend = nullptr;
    QMenu* popupOptimization = nullptr;
    QAction* Copycharttoclipboard1 = nullptr;
    QAction* Copycompositiontable1 = nullptr;
    QAction* Savechartas1 = nullptr;
    QAction* Savetableas1 = nullptr;
    QAction* Savefrontieras1 = nullptr;
};

}  // namespace pelmora
