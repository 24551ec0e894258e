#pragma once
// The main window: a multiple-document window with the command bar, the status bar and the
// program's commands.
#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "import/core/ImportProcedure.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMimeData;
class QToolButton;

namespace pelmora {

class TCommandBar;
class TGuiImportHost;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // settingsFile: where the parameters are written when the program ends.
    explicit TfrmMain(std::filesystem::path settingsFile, QWidget* parent = nullptr);
    ~TfrmMain() override;

    QMdiArea* MdiArea() const { return FMdiArea; }
    TCommandBar* Ribbon() const { return ribbon_Main; }
    QString StatusText() const;
    void SetStatusText(const QString& text);
    // Height of the command bar, which the child windows keep clear of when they place
    // themselves.
    int RibbonHeight() const;
    TGuiImportHost& ImportHost() { return *FImportHost; }
    // The status bar's data-health indicator at the right ("3 data warnings"); hidden when the
    // loaded data has nothing to report.
    QToolButton* DataHealthIndicator() const { return btn_DataHealth; }

    // Adds a window to the client area as a child window, placed centred below the command
    // bar, and shows it.
    QMdiSubWindow* ShowChildWindow(QWidget* window);
    // Where a window of this outer size opens in the client area.
    QPoint ChildWindowPlace(const QSize& outerSize) const;

    // Imports a workbook named on the command line or dropped on the window as "Load prices
    // from XLS file" imports the file chosen in its dialog; refused while a simulation runs.
    void OpenWorkbookFile(const QString& file);
    // The workbook file a drop carries: one local file whose name the import reads (.xls,
    // .xlsx, .xlsm, .ods, .csv, .txt); empty when it carries anything else.
    static QString DroppedWorkbook(const QMimeData* data);

    // The commands, in the order of the command list.
    QAction* actClearAllData;
    QAction* act_LoadXLSData;
    QAction* actBrowseData;
    QAction* actParamters;
    QAction* actConstraints;
    QAction* actOptimizePortfolio;
    QAction* actBacktest;
    QAction* actAbout;
    QAction* actOpenHelp;
    QAction* actExitProgram;
    // Ctrl+F4 and Ctrl+W: closes the active child window (not on the command bar).
    QAction* actCloseChildWindow;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* MakeAction(const char* name, const QString& caption, const QString& category, const QString& icon,
                        void (TfrmMain::*handler)());
    void CreateCommandBar();
    bool DataGuard();
    bool SimulationGuard();
    bool ChildWindowsMayClose();
    // Tells the optimisation windows that the parameter set has changed.
    void ParametersChanged();
    // After an import that replaced the data: open optimisation windows show no exact optimum of
    // the workbook loaded before.
    void WorkbookImported(TImportResult result);
    // The indicator follows the health report of the loaded data.
    void UpdateDataHealthIndicator();
    // A new data browser on its "Data health" page (the indicator's click).
    void ShowDataHealth();

    void actClearAllDataExecute();
    void act_LoadXLSDataExecute();
    void actBrowseDataExecute();
    void actParamtersExecute();
    void actConstraintsExecute();
    // Tells the optimisation windows that the weight limits have changed.
    void WeightLimitsChanged();
    void actOptimizePortfolioExecute();
    void actBacktestExecute();
    void actAboutExecute();
    void actOpenHelpExecute();
    void actExitProgramExecute();

    std::filesystem::path FSettingsFile;
    TCommandBar* ribbon_Main = nullptr;
    QMdiArea* FMdiArea = nullptr;
    QLabel* FStatusPanel = nullptr;
    QToolButton* btn_DataHealth = nullptr;
    std::unique_ptr<TGuiImportHost> FImportHost;
};

}  // namespace pelmora
