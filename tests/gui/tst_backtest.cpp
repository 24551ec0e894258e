// The backtest window in the main window's client area, opened by the command "Backtest": its
// defaults, a run with its chart, table (sorted, copied, saved) and weights, the message for
// windows it cannot run on, and a long run cancelled by its button, by closing the window and by
// "Clear all data".
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/frm_main.h"
#include "backtest/window/BacktestCharts.h"
#include "backtest/window/frm_backtest.h"
#include "model/AssetGroup.h"
#include "model/BasicParams.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "widgets/FileDialogs.h"
#include "widgets/WindowConventions.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QStringList Column(const QTableWidget& table, int column)
{
    QStringList texts;
    for (int r = 0; r < table.rowCount(); ++r)
        texts << table.item(r, column)->text();
    return texts;
}

}  // namespace

class TestBacktest : public QObject {
    Q_OBJECT
private:
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;

    TfrmBacktest* OpenBacktest() { return OpenChild<TfrmBacktest>(*FWindow, FWindow->actBacktest); }

    // A run that lasts: many assets, monthly re-estimation on an expanding window.
    TfrmBacktest* OpenLongRun()
    {
        FillRandomWalk(AssetGroup(), 120, 2600, 17, false);
        TfrmBacktest* w = OpenBacktest();
        if (w) {
            w->lst_Rebalance->setCurrentIndex(1);
            w->lst_EstimationWindow->setCurrentIndex(1);
            w->SetProgressDelay(std::chrono::milliseconds(0));
        }
        return w;
    }

private slots:
    void init()
    {
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    void cleanup() { FWindow.reset(); }

    // The exact portfolios keep to the weight limits remembered for the assets' names, as the
    // optimisation window's frontier does; equal weights know no limits.
    void theExactPortfoliosKeepToTheRememberedLimits()
    {
        FillRandomWalk(AssetGroup(), 4, 600, 5);
        for (const auto& asset : AssetGroup().Items)
            Parameters().FWeightLimits.Assets.push_back({asset->FName, 0.0, 0.3, ""});
        TfrmBacktest* w = OpenBacktest();
        QVERIFY(w);
        w->lst_Rebalance->setCurrentIndex(2);
        QTest::mouseClick(w->btn_Run, Qt::LeftButton);
        QVERIFY(w->Result() && w->Result()->Ok());
        for (const TBacktestPortfolio& p : w->Result()->Portfolios) {
            if (p.Kind == TBacktestPortfolioKind::EqualWeight)
                continue;
            QVERIFY(p.Rebalances.size() > 1);
            for (const TBacktestRebalance& r : p.Rebalances)
                for (double weight : r.Weights)
                    QVERIFY2(weight <= 0.3 + 1e-12, qPrintable(QString::number(weight)));
        }
        Parameters().FWeightLimits = {};
    }

    void runShowsChartTableAndWeights()
    {
        FillRandomWalk(AssetGroup(), 4, 600, 5);
        TfrmBacktest* w = OpenBacktest();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Backtest"));
        QCOMPARE(HelpContextOf(w->list_Figures), int(HelpBacktest));
        QCOMPARE(w->font().family(), WindowFont().family());
        // Two thirds to estimate: 400 dates, the test from the 401st.
        const TRealMatrix& dates = AssetGroup().FDates;
        QCOMPARE(w->edit_EstimateTo->date(), QDate(1899, 12, 30).addDays(qint64(dates.FData[399][0])));
        QCOMPARE(w->edit_TestFrom->date(), QDate(1899, 12, 30).addDays(qint64(dates.FData[400][0])));
        QVERIFY(!w->lst_EstimationWindow->isEnabled());
        w->lst_Rebalance->setCurrentIndex(2);
        QVERIFY(w->lst_EstimationWindow->isEnabled());
        QVERIFY(w->edit_RollingYears->isEnabled());

        QTest::mouseClick(w->btn_Run, Qt::LeftButton);
        QVERIFY(w->Result() && w->Result()->Ok());
        QCOMPARE(w->Result()->Dates.size(), std::size_t(201));
        QVERIFY(w->lbl_Status->text().startsWith(QStringLiteral("Bought on ")));
        QCOMPARE(w->btn_Run->text(), QStringLiteral("&Run backtest"));
        QCOMPARE(w->chart_Values->LineCount(), std::size_t(3));
        QCOMPARE(Column(*w->list_Figures, 0), (QStringList{QStringLiteral("Max Sharpe"), QStringLiteral("Min variance"),
                                                           QStringLiteral("Equal weights")}));
        QCOMPARE(w->lst_WeightsPortfolio->count(), 3);
        QVERIFY(!w->chart_Weights->Empty());

        // Unticked portfolios leave the chart and the table.
        w->chk_MaxSharpe->setChecked(false);
        QCOMPARE(w->chart_Values->LineCount(), std::size_t(2));
        QCOMPARE(w->list_Figures->rowCount(), 2);
        w->chk_MaxSharpe->setChecked(true);

        // Sorted by a click on a header, twice reverses.
        QHeaderView* header = w->list_Figures->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(Column(*w->list_Figures, 0),
                 (QStringList{QStringLiteral("Equal weights"), QStringLiteral("Max Sharpe"),
                              QStringLiteral("Min variance")}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(Column(*w->list_Figures, 0).first(), QStringLiteral("Min variance"));

        // Copy and Save table as take the rows in their shown order.
        w->findChild<QAction*>(QStringLiteral("Copytable1"))->trigger();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith(QStringLiteral("Portfolio\tAnnual return\tAnnual volatility\tSharpe ratio\t")));
        QVERIFY(copied.section(QStringLiteral("\r\n"), 1, 1).startsWith(QStringLiteral("Min variance\t")));
        const QString file = QString::fromStdString((FFolder.Path() / "figures.txt").string());
        TDialogScript dialogs;
        dialogs.Then([&](QDialog& dialog) {
            auto* save = qobject_cast<QFileDialog*>(&dialog);
            QVERIFY(save);
            QCOMPARE(save->windowTitle(), QStringLiteral("Save table as"));
            save->selectNameFilter(QString::fromUtf8(TabFilter));
            save->selectFile(file);
            static_cast<QDialog*>(save)->accept();
        });
        w->findChild<QAction*>(QStringLiteral("Savetableas1"))->trigger();
        QVERIFY(dialogs.AllStepsUsed());
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), copied);
        saved.close();
        QVERIFY(QFile::remove(file));
    }

    void windowsItCannotRunOnGetAMessage()
    {
        FillRandomWalk(AssetGroup(), 3, 300, 8);
        TfrmBacktest* w = OpenBacktest();
        QVERIFY(w);
        w->edit_EstimateTo->setDate(w->edit_TestTo->date());
        TMessageBoxRecorder boxes;
        w->btn_Run->click();
        QCOMPARE(boxes.Boxes().size(), std::size_t(1));
        QVERIFY(
            boxes.Texts().first().startsWith(QStringLiteral("The estimation window must end before the test window")));
        QCOMPARE(boxes.Boxes().front().Icon, TBoxIcon::Warning);
        QVERIFY(!w->Result());
        QVERIFY(w->edit_EstimateTo->isEnabled());
    }

    void cancelStopsTheRunAndKeepsTheWindow()
    {
        TfrmBacktest* w = OpenLongRun();
        QVERIFY(w);
        bool sawProgress = false;
        QTimer::singleShot(50, w, [&] {
            sawProgress = w->bar_Progress->isVisible() && w->Running() &&
                          w->btn_Run->text() == QStringLiteral("&Cancel") && !w->edit_TestFrom->isEnabled();
            QTest::mouseClick(w->btn_Run, Qt::LeftButton);
        });
        w->btn_Run->click();
        QVERIFY(sawProgress);
        QVERIFY(!w->Running());
        QVERIFY(!w->Result());
        QCOMPARE(w->lbl_Status->text(), QStringLiteral("The backtest was cancelled."));
        QCOMPARE(w->btn_Run->text(), QStringLiteral("&Run backtest"));
        QVERIFY(!w->bar_Progress->isVisible());
        QVERIFY(w->edit_TestFrom->isEnabled());
    }

    // Closing during a run stops it, and the window closes once it has stopped: by its close
    // box (the frame's close) and by "Clear all data".
    void closingDuringARunCancelsAndCloses_data()
    {
        QTest::addColumn<bool>("clearAllData");
        QTest::newRow("frame closed") << false;
        QTest::newRow("Clear all data") << true;
    }
    void closingDuringARunCancelsAndCloses()
    {
        QFETCH(bool, clearAllData);
        TfrmBacktest* w = OpenLongRun();
        QVERIFY(w);
        const QPointer<QMdiSubWindow> sub = FWindow->MdiArea()->activeSubWindow();
        const QPointer<TfrmBacktest> content = w;
        TMessageBoxRecorder boxes;
        boxes.AnswerNext(QMessageBox::Yes);
        bool refusedWhileRunning = false;
        QTimer::singleShot(50, w, [&] {
            if (clearAllData)
                FWindow->actClearAllData->trigger();
            else
                sub->close();
            refusedWhileRunning = content && content->Running();
        });
        w->btn_Run->click();
        QVERIFY(refusedWhileRunning);
        Settle();
        QVERIFY(!content);
        QVERIFY(!sub);
        QVERIFY(FWindow->MdiArea()->subWindowList().isEmpty());
        QCOMPARE(AssetGroup().FCount, clearAllData ? 0 : 120);
    }
};

QTEST_MAIN(TestBacktest)
#include "tst_backtest.moc"
