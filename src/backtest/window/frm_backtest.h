#pragma once
// The backtest window: how the exact portfolios of an estimation window would have done in a
// later test window, held or rebalanced. A child window of the main window, opened by the command
// "Backtest" while assets are loaded.
//
// The run takes a copy of the loaded prices and the parameters when it starts, so the data may
// change under it. It runs on the user's thread and answers the window's buttons every 50 ms;
// after half a second it shows how far it has come, and the Run button becomes Cancel. Closing
// the window during a run cancels it and closes the window once the run has stopped.
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "backtest/core/Backtest.h"
#include "model/DelimitedText.h"
#include "optimization/results/core/ListViewTable.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace pelmora {

class TAssetGroup;
class TParameters;
class TBacktestValueChart;
class TBacktestWeightsChart;

class TfrmBacktest : public QWidget {
    Q_OBJECT
public:
    TfrmBacktest(TAssetGroup& group, TParameters& params, QWidget* parent = nullptr);
    ~TfrmBacktest() override;

    QSize sizeHint() const override;

    // A portfolio of the user's choice (one weight per loaded asset), tested beside the others
    // as "Selected"; an empty vector removes it.
    void SetSelectedPortfolio(const std::vector<double>& weights);

    // Runs the backtest with the settings of the controls (the Run button's click when no run is
    // in progress).
    void btn_RunClick();
    bool Running() const { return FRunning; }
    const std::optional<TBacktestResult>& Result() const { return FResult; }
    // The progress shows once a run has lasted this long; tests show it at once.
    void SetProgressDelay(std::chrono::milliseconds delay) { FProgressDelay = delay; }

    // "Copy table to clipboard" and "Save table as…" of the figures' pop-up menu.
    void CopyTableToClipboard();
    void SaveTableAsFile();
    // The figures in their shown order as text; std::nullopt when there is no table.
    std::optional<std::string> TableText(TDelimitedTextFormat format) const;

    QDateEdit* edit_EstimateFrom = nullptr;
    QDateEdit* edit_EstimateTo = nullptr;
    QDateEdit* edit_TestFrom = nullptr;
    QDateEdit* edit_TestTo = nullptr;
    QComboBox* lst_Rebalance = nullptr;
    QComboBox* lst_EstimationWindow = nullptr;
    QDoubleSpinBox* edit_RollingYears = nullptr;
    QCheckBox* chk_MaxSharpe = nullptr;
    QCheckBox* chk_MinVariance = nullptr;
    QCheckBox* chk_EqualWeight = nullptr;
    QCheckBox* chk_Selected = nullptr;
    QCheckBox* chk_LogScale = nullptr;
    QPushButton* btn_Run = nullptr;
    QLabel* lbl_Status = nullptr;
    QProgressBar* bar_Progress = nullptr;
    QTabWidget* pages_Backtest = nullptr;
    TBacktestValueChart* chart_Values = nullptr;
    QTableWidget* list_Figures = nullptr;
    QPlainTextEdit* memo_Notes = nullptr;
    QComboBox* lst_WeightsPortfolio = nullptr;
    TBacktestWeightsChart* chart_Weights = nullptr;
    QMenu* popup_Figures = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void SetDefaultDates();
    void UpdateEnabledControls();
    TBacktestSettings SettingsFromControls() const;
    bool ReportProgress(int32_t done, int32_t total);
    // Charts, table and weights view from the result and the portfolios ticked.
    void ShowResult();
    void ShowWeights();
    void FillTable();
    void SortAndFillTable();
    void SortTableByColumn(int column);
    std::vector<std::size_t> ShownPortfolios() const;

    TAssetGroup& FGroup;
    TParameters& FParams;
    std::optional<std::vector<double>> FSelected;
    std::optional<TBacktestResult> FResult;
    std::vector<TListRow> FRows;  // the table's rows in their shown order
    int32_t FSortTag = 0;
    bool FRunning = false;
    bool FCancelRequested = false;
    bool FCloseWhenStopped = false;
    std::chrono::milliseconds FProgressDelay{500};
    std::chrono::steady_clock::time_point FRunStart;
    std::chrono::steady_clock::time_point FLastPump;
};

}  // namespace pelmora
