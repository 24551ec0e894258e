// Pictures of the windows for the documentation, written only when PELMORA_SCREENSHOT_DIR names
// a folder (tools/screenshots.sh runs this under a virtual X server); otherwise skipped.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "optimization/chart/draw/ChartLibrary.h"

#include "app/frm_EULA.h"
#include "app/frm_about.h"
#include "app/frm_main.h"
#include "backtest/window/frm_backtest.h"
#include "import/window/GuiImportHost.h"
#include "model/BasicParams.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/exact/core/FrontierExplorer.h"
#include "optimization/exact/window/FrontierWeightsChart.h"
#include "optimization/exact/window/frm_constraints.h"
#include "optimization/window/RiskReturnImage.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "support/SimulationRuns.h"

using namespace pelmora;
using namespace pelmora::test;

class TestScreenshots : public QObject {
    Q_OBJECT
private:
    QDir FOut;

    void Save(QWidget& widget, const QString& name)
    {
        QTest::qWait(150);  // let the window settle and paint
        const QString file = FOut.filePath(name);
        QVERIFY2(widget.grab().save(file), qPrintable(file));
        qInfo("wrote %s", qPrintable(file));
    }

    // "Load prices from XLS file" with the sample workbook.
    static void LoadSample(TfrmMain& window)
    {
        TDialogScript dialogs;
        dialogs.Then(ChooseFile(QStringLiteral(PELMORA_SOURCE_DIR "/examples/sample-prices.xlsx")));
        TMessageBoxRecorder boxes;
        window.act_LoadXLSData->trigger();
        QVERIFY(AssetGroup().FCount > 0);
    }

private slots:
    void initTestCase()
    {
        const QString dir = qEnvironmentVariable("PELMORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("PELMORA_SCREENSHOT_DIR is not set");
        FOut = QDir(dir);
        QVERIFY(FOut.mkpath(QStringLiteral(".")));
        pelmora::EnsureChartFonts();  // as the program does at start-up
    }

    void init() { ResetProgramState(); }

    void agreementAndAbout()
    {
        TfrmEULA eula;
        eula.show();
        Save(eula, QStringLiteral("agreement.png"));
        TfrmAbout about;
        about.show();
        Save(about, QStringLiteral("about.png"));
    }

    void mainWindowWithParametersAndWorksheetDialog()
    {
        TTempFolder folder;
        TfrmMain window(folder.Path() / "Pelmora.ini");
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(window.screen()->availableGeometry());  // no window manager maximises here

        // The sample workbook has one sheet; the edge-case fixture shows the worksheet dialog.
        {
            TDialogScript dialogs;
            dialogs.Then([this](QDialog& dialog) {
                QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                Save(dialog, QStringLiteral("select-sheet.png"));
                CancelDialog()(dialog);
            });
            window.ImportHost().ChooseWorksheet({"Prices", "Only dates", "One row", "Empty cell", "Long"});
        }
        {
            TDialogScript dialogs;
            // The status bar shows the path: tools/screenshots.sh names a copy in ~/Documents.
            QString sample = qEnvironmentVariable("PELMORA_SCREENSHOT_SAMPLE");
            if (sample.isEmpty())
                sample = QStringLiteral(PELMORA_SOURCE_DIR "/examples/sample-prices.xlsx");
            dialogs.Then(ChooseFile(sample));
            TMessageBoxRecorder boxes;
            window.act_LoadXLSData->trigger();
            QVERIFY(AssetGroup().FCount > 0);
        }
        window.actParamters->trigger();
        QMdiSubWindow* parameters = window.MdiArea()->activeSubWindow();
        QVERIFY(parameters);
        Save(*parameters, QStringLiteral("parameters.png"));
        Save(window, QStringLiteral("main-window.png"));
        parameters->close();
    }

    // The exact long-only frontier over a run of random portfolios, and the tab "Exact optimum",
    // on the workbook PELMORA_SCREENSHOT_WORKBOOK names (tools/screenshots.sh makes one of 40
    // assets, where sampling falls visibly short of the exact optimum), else on the sample.
    void exactOptimum()
    {
        QString workbook = qEnvironmentVariable("PELMORA_SCREENSHOT_WORKBOOK");
        if (workbook.isEmpty())
            workbook = QStringLiteral(PELMORA_SOURCE_DIR "/examples/sample-prices.xlsx");
        TTempFolder folder;
        TfrmMain window(folder.Path() / "Pelmora.ini");
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            TDialogScript dialogs;
            dialogs.Then(ChooseFile(workbook));
            TMessageBoxRecorder boxes;
            window.act_LoadXLSData->trigger();
            QVERIFY(AssetGroup().FCount > 0);
        }
        Parameters().FRiskFreeRate = 2.0;
        window.actOptimizePortfolio->trigger();
        QMdiSubWindow* sub = window.MdiArea()->activeSubWindow();
        auto* w = sub ? qobject_cast<TfrmOptimization*>(sub->widget()) : nullptr;
        QVERIFY(w);
        w->ChartTypeList()->setCurrentIndex(1);
        RunSimulationFor(*w, 4000);
        Save(*sub, QStringLiteral("exact_frontier.png"));
        w->Pages()->setCurrentIndex(2);
        Save(*sub, QStringLiteral("exact_optimum_tab.png"));
    }

    // The window "Constraints" on the sample: at most 25 % per asset, at most 40 % in equities
    // and at least 20 % in bonds.
    void constraints()
    {
        TTempFolder folder;
        TfrmMain window(folder.Path() / "Pelmora.ini");
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LoadSample(window);
        QVERIFY(AssetGroup().FCount == 12);
        window.actConstraints->trigger();
        QMdiSubWindow* sub = window.MdiArea()->activeSubWindow();
        auto* w = sub ? qobject_cast<TfrmConstraints*>(sub->widget()) : nullptr;
        QVERIFY(w);
        w->edit_MaxForEvery->setText(QStringLiteral("25"));
        w->btn_FillMax->click();
        for (int i = 0; i < 7; ++i)
            w->grid_Assets->item(i, TfrmConstraints::colGroup)
                ->setText(i < 4 ? QStringLiteral("Equities") : QStringLiteral("Bonds"));
        w->grid_Groups->item(0, TfrmConstraints::colGroupMax)->setText(QStringLiteral("40"));
        w->grid_Groups->item(1, TfrmConstraints::colGroupMin)->setText(QStringLiteral("20"));
        w->grid_Assets->setCurrentCell(4, TfrmConstraints::colMax);
        Save(*sub, QStringLiteral("constraints.png"));

        // The same limits in an optimisation window: the limited exact frontier over a run, the
        // frontier without limits dashed beside it, and the tab that states the limits.
        sub->close();
        Parameters().FRiskFreeRate = 2.0;
        window.actOptimizePortfolio->trigger();
        QMdiSubWindow* optimizationSub = window.MdiArea()->activeSubWindow();
        auto* optimization = optimizationSub ? qobject_cast<TfrmOptimization*>(optimizationSub->widget()) : nullptr;
        QVERIFY(optimization);
        QVERIFY(optimization->LimitsInForce());
        optimization->ChartTypeList()->setCurrentIndex(1);
        RunSimulationFor(*optimization, 4000);
        Save(*optimizationSub, QStringLiteral("constraints_frontier.png"));
        optimization->Pages()->setCurrentIndex(2);
        Save(*optimizationSub, QStringLiteral("constraints_exact_tab.png"));
    }

    // The tab "Frontier weights" on the sample after a run: a portfolio chosen by a click and the
    // weights under the pointer, the tooltip drawn into the picture where it shows on the screen.
    void frontierWeights()
    {
        TTempFolder folder;
        TfrmMain window(folder.Path() / "Pelmora.ini");
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LoadSample(window);
        Parameters().FRiskFreeRate = 2.0;
        window.actOptimizePortfolio->trigger();
        QMdiSubWindow* sub = window.MdiArea()->activeSubWindow();
        auto* w = sub ? qobject_cast<TfrmOptimization*>(sub->widget()) : nullptr;
        QVERIFY(w);
        sub->move(0, 0);
        w->ChartTypeList()->setCurrentIndex(1);
        RunSimulationFor(*w, 3000);
        w->Pages()->setCurrentIndex(3);
        TFrontierWeightsChart* chart = w->FrontierWeightsChart();
        QTest::qWait(150);
        const QRectF plot = chart->PlotArea();
        QTest::mouseClick(chart, Qt::LeftButton, {},
                          QPoint(int(plot.left() + 0.3 * plot.width()), int(plot.center().y())));
        QVERIFY(w->SelectedPortfolio());
        const QPoint hover(int(plot.left() + 0.62 * plot.width()), int(plot.top() + 0.35 * plot.height()));
        QTest::mouseMove(chart, hover);
        QTest::qWait(300);
        QImage picture = sub->grab().toImage();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) {
                QPainter painter(&picture);
                painter.drawPixmap(sub->mapFromGlobal(top->pos()), top->grab());
            }
        const QString file = FOut.filePath(QStringLiteral("frontier_weights.png"));
        QVERIFY2(picture.save(file), qPrintable(file));
        qInfo("wrote %s", qPrintable(file));
    }

    // The backtest window on the sample: quarterly re-estimation on a rolling two-year window,
    // its value chart, its figures and the weights of the maximum-Sharpe portfolio.
    void backtest()
    {
        TTempFolder folder;
        TfrmMain window(folder.Path() / "Pelmora.ini");
        window.resize(1100, 820);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LoadSample(window);
        Parameters().FRiskFreeRate = 2.0;
        window.actBacktest->trigger();
        QMdiSubWindow* sub = window.MdiArea()->activeSubWindow();
        auto* w = sub ? qobject_cast<TfrmBacktest*>(sub->widget()) : nullptr;
        QVERIFY(w);
        sub->move(0, 0);
        w->lst_Rebalance->setCurrentIndex(2);
        w->edit_RollingYears->setValue(2.0);
        w->btn_Run->click();
        QVERIFY(w->Result() && w->Result()->Ok());
        Save(*sub, QStringLiteral("backtest_chart.png"));
        w->pages_Backtest->setCurrentIndex(1);
        Save(*sub, QStringLiteral("backtest_figures.png"));
        w->pages_Backtest->setCurrentIndex(2);
        Save(*sub, QStringLiteral("backtest_weights.png"));
    }

    // The pointer over the exact frontier after a run on the sample: a click has selected the
    // efficient portfolio there (the green ring), and the tooltip names it. The tooltip is a
    // window of its own, so the screen is grabbed around the optimisation window.
    void explorerTooltip()
    {
        TTempFolder folder;
        TfrmMain window(folder.Path() / "Pelmora.ini");
        window.resize(1000, 700);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            TDialogScript dialogs;
            dialogs.Then(ChooseFile(QStringLiteral(PELMORA_SOURCE_DIR "/examples/sample-prices.xlsx")));
            TMessageBoxRecorder boxes;
            window.act_LoadXLSData->trigger();
            QVERIFY(AssetGroup().FCount > 0);
        }
        Parameters().FRiskFreeRate = 2.0;
        window.actOptimizePortfolio->trigger();
        QMdiSubWindow* sub = window.MdiArea()->activeSubWindow();
        auto* w = sub ? qobject_cast<TfrmOptimization*>(sub->widget()) : nullptr;
        QVERIFY(w);
        sub->move(0, 0);
        w->ChartTypeList()->setCurrentIndex(1);
        RunSimulationFor(*w, 4000);
        // A third of the way along the frontier's return range from the minimum-variance end.
        const TExactFrontier& f = w->ExactLongOnlyFrontier();
        QVERIFY(f.Ok());
        const double low = f.TurningPoints.back().Return;
        const double high = f.TurningPoints.front().Return;
        const TFrontierTarget target = FrontierAtReturn(f, low + (high - low) / 3, Parameters().FDaysPerYear);
        QVERIFY(target.Portfolio);
        const _POINTFLOAT p =
            w->Renderer().RiskReturnToXYPixelFloat(w->RunState(), target.Portfolio->StdDev, target.Portfolio->Return);
        const QPoint at(qRound(p.x), qRound(p.y));
        QTest::mouseClick(w->Image(), Qt::LeftButton, {}, at);
        QVERIFY(w->SelectedPortfolio());
        QCursor::setPos(w->Image()->mapToGlobal(at));
        QTest::mouseMove(w->Image(), at);
        QTest::qWait(300);
        const QRect area = sub->frameGeometry().translated(window.MdiArea()->viewport()->mapToGlobal(QPoint(0, 0)));
        const QPixmap screen = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString file = FOut.filePath(QStringLiteral("explorer_tooltip.png"));
        QVERIFY2(screen.save(file), qPrintable(file));
        qInfo("wrote %s", qPrintable(file));
    }
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
