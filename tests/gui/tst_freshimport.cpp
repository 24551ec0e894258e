// Another workbook imported while windows are open: an open data browser keeps showing what it
// showed, and nothing of the previous workbook's optimisation results is shown for the new one.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/frm_main.h"
#include "model/AssetGroup.h"
#include "model/BasicParams.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/results/window/ReportListView.h"
#include "optimization/window/RiskReturnImage.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "windows/BrowseGridModel.h"
#include "windows/PriceChartView.h"
#include "windows/frm_browsedata.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// What a browser shows, as a user can see and copy it.
struct TBrowserView {
    QStringList Assets;
    QString Prices, Returns, Correlations, Copied;
    QString Title;
    QList<QPointF> Points;
};

// Compares two looks field by field, so that a failure names what changed.
void CompareViews(const TBrowserView& actual, const TBrowserView& expected)
{
    QCOMPARE(actual.Assets, expected.Assets);
    QCOMPARE(actual.Prices, expected.Prices);
    QCOMPARE(actual.Returns, expected.Returns);
    QCOMPARE(actual.Correlations, expected.Correlations);
    QCOMPARE(actual.Copied, expected.Copied);
    QCOMPARE(actual.Title, expected.Title);
    QCOMPARE(actual.Points, expected.Points);
}

TBrowserView Look(TfrmBrowseData& w, int asset)
{
    w.AssetList()->setCurrentIndex(asset);
    TBrowserView v;
    for (int i = 0; i < w.AssetList()->count(); ++i)
        v.Assets << w.AssetList()->itemText(i);
    v.Prices = w.PricesModel()->GridText();
    v.Returns = w.ReturnsModel()->GridText();
    v.Correlations = w.CorrelationsModel()->GridText();
    w.Copypricesmatrix1Click();
    v.Copied = QGuiApplication::clipboard()->text();
    v.Title = w.Chart()->Title();
    v.Points = w.Chart()->Series()->points();
    return v;
}

QStringList TableRows(TReportListView* list)
{
    QStringList rows;
    QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

}  // namespace

class TestFreshImport : public QObject {
    Q_OBJECT
private:
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;

    // Writes a text table of day-by-day prices and imports it through the program's dialogs.
    void Import(const std::string& name, const std::string& table)
    {
        const std::filesystem::path file = FFolder.Path() / name;
        std::ofstream(file) << table;
        ImportThroughDialog(*FWindow, QString::fromStdString(file.string()));
        QCOMPARE(QString::fromStdString(AssetGroup().FReadFromFile), QString::fromStdString(file.string()));
    }

private slots:
    void init()
    {
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    void cleanup() { FWindow.reset(); }

    void anOpenBrowserKeepsTheDataItWasShown()
    {
        Import("first.csv",
               "Date,Gold,Oil\n"
               "2024-01-02,1000,80\n2024-01-03,1010,79\n2024-01-04,1005,81\n2024-01-05,1020,82\n");
        auto* browser = OpenChild<TfrmBrowseData>(*FWindow, FWindow->actBrowseData);
        QVERIFY(browser);
        const TBrowserView before = Look(*browser, 1);
        QCOMPARE(before.Assets, (QStringList{"Gold", "Oil"}));
        QCOMPARE(before.Title, QStringLiteral("'Oil' historical prices"));
        QCOMPARE(before.Points.size(), 4);

        // Three other assets over other days, fewer of them.
        Import("second.csv",
               "Date,Corn,Wheat,Rice\n"
               "2023-06-01,5,6,7\n2023-06-02,5.5,6.5,7.5\n2023-06-05,5.25,6.25,7.25\n");
        QCOMPARE(AssetGroup().FCount, 3);
        CompareViews(Look(*browser, 1), before);
        if (QTest::currentTestFailed())
            return;
        const TBrowserView first = Look(*browser, 0);
        QCOMPARE(first.Title, QStringLiteral("'Gold' historical prices"));
        QCOMPARE(first.Points.size(), 4);
        QCOMPARE(first.Points.last().y(), 1020.0);

        // A browser opened now shows the new workbook.
        auto* fresh = OpenChild<TfrmBrowseData>(*FWindow, FWindow->actBrowseData);
        QVERIFY(fresh && fresh != browser);
        const TBrowserView now = Look(*fresh, 2);
        QCOMPARE(now.Assets, (QStringList{"Corn", "Wheat", "Rice"}));
        QCOMPARE(now.Title, QStringLiteral("'Rice' historical prices"));
        QVERIFY(now.Prices.startsWith(QStringLiteral("Dates\\Prices\tCorn\tWheat\tRice\r\n")));
    }

    // Every part of an open optimisation window shows the new workbook after an import: the empty
    // chart with its bounds, an empty results table, its exact optimum, and a line that says so;
    // the next run simulates it.
    void anOpenOptimisationWindowShowsTheNewWorkbookThroughout()
    {
        Import("first.csv",
               "Date,A,B,C\n"
               "2024-01-02,100,50,20\n2024-01-03,101,49,21\n2024-01-04,99,51,20.5\n"
               "2024-01-05,102,50.5,21.5\n2024-01-08,103,50,21\n2024-01-09,101.5,52,22\n");
        auto* w = OpenChild<TfrmOptimization>(*FWindow, FWindow->actOptimizePortfolio);
        QVERIFY(w);
        {
            TMessageBoxRecorder boxes;
            QTimer::singleShot(0, this, [w] { QTest::mouseClick(w->StartButton(), Qt::LeftButton); });
            QTest::mouseClick(w->StartButton(), Qt::LeftButton);  // runs until the Stop click
            QVERIFY(boxes.Boxes().empty());
        }
        QCOMPARE(TableRows(w->ResultsList()).size(), 4);
        const QImage afterRun = w->Renderer().Picture;
        QVERIFY(!afterRun.isNull());

        Import("second.csv",
               "Date,Corn,Wheat,Rice,Soy\n"
               "2023-06-01,5,6,7,8\n2023-06-02,5.5,6.1,7.5,8.2\n2023-06-05,5.25,6.25,7.2,8.1\n"
               "2023-06-06,5.4,6.3,7.1,8.4\n2023-06-07,5.6,6.2,7.4,8.3\n2023-06-08,5.5,6.6,7.3,8.6\n"
               "2023-06-09,5.7,6.5,7.6,8.5\n");
        // The chart: empty, with the new workbook's bounds.
        TOptimizationRunState fresh;
        LoadImageBasicParameters_Markowitz(fresh, AssetGroup(), w->Image()->width(), w->Image()->height());
        QCOMPARE(w->RunState().ChartMinY, fresh.ChartMinY);
        QCOMPARE(w->RunState().ChartMaxY, fresh.ChartMaxY);
        QCOMPARE(w->RunState().ChartMaxX, fresh.ChartMaxX);
        QVERIFY(!w->Renderer().Picture.isNull());
        QCOMPARE(w->Renderer().Picture, w->Renderer().ChartBitmap);  // no density, marks or lines
        // The results table is empty; the exact tab shows the new assets and compares nothing.
        QCOMPARE(w->ResultsList()->model()->columnCount(), 0);
        QCOMPARE(w->ResultsList()->model()->rowCount(), 0);
        const QStringList exact = TableRows(w->ExactList());
        QVERIFY2(!exact.isEmpty() && exact.first().contains(QStringLiteral("|Corn|")), qPrintable(exact.join('\n')));
        QVERIFY2(w->ExactComparisonLabel()->text().contains(QStringLiteral("has not run on these prices yet")),
                 qPrintable(w->ExactComparisonLabel()->text()));
        // The line on the chart's bar.
        QCOMPARE(w->StatusLabel()->text(), QStringLiteral("New prices were loaded; the next run will use them."));

        // Start simulates the new workbook, and the line gives way to the run.
        {
            TMessageBoxRecorder boxes;
            QTimer::singleShot(0, this, [w] { QTest::mouseClick(w->StartButton(), Qt::LeftButton); });
            QTest::mouseClick(w->StartButton(), Qt::LeftButton);
            QVERIFY(boxes.Boxes().empty());
        }
        QCOMPARE(w->StatusLabel()->text(), QString());
        const QStringList rows = TableRows(w->ResultsList());
        QCOMPARE(rows.size(), 5);
        QVERIFY2(rows[0].startsWith(QStringLiteral("1|Corn|")) && rows[3].startsWith(QStringLiteral("4|Soy|")),
                 qPrintable(rows.join('\n')));
        QVERIFY(
            w->ExactComparisonLabel()->text().contains(QStringLiteral("The simulation's least standard deviation")));
    }

    void aFreshImportLeavesNoOptimumOfTheOldWorkbook()
    {
        Import("three.csv",
               "Date,A,B,C\n"
               "2024-01-02,100,50,20\n2024-01-03,101,49,21\n2024-01-04,99,51,20.5\n"
               "2024-01-05,102,50.5,21.5\n2024-01-08,103,50,21\n2024-01-09,101.5,52,22\n");
        auto* optimization = OpenChild<TfrmOptimization>(*FWindow, FWindow->actOptimizePortfolio);
        QVERIFY(optimization);
        {
            TMessageBoxRecorder boxes;
            QTimer::singleShot(0, this,
                               [optimization] { QTest::mouseClick(optimization->StartButton(), Qt::LeftButton); });
            QTest::mouseClick(optimization->StartButton(), Qt::LeftButton);  // runs until the Stop click
            QVERIFY(boxes.Boxes().empty());
        }
        QVERIFY(AssetGroup().SharpeOptimum != 0.0);
        const QStringList afterRun = TableRows(optimization->ResultsList());
        QCOMPARE(afterRun.size(), 4);
        QVERIFY2(!afterRun[3].endsWith(QStringLiteral("|0.00%|0.00")), qPrintable(afterRun[3]));

        const auto names = [](const QStringList& rows) {
            QStringList found;
            for (const QString& row : rows)
                found << row.section(u'|', 1, 1);
            return found;
        };
        QVERIFY(names(TableRows(optimization->ExactList())).contains(QStringLiteral("C")));

        // A one-asset workbook: its chart bounds and any run fail at once (all means are equal).
        Import("one.csv", "Date,Only\n2024-01-02,10\n2024-01-03,11\n2024-01-04,10.5\n");
        // The window left open shows the exact optimum of the new workbook, not of the old one.
        for (const QString& name : names(TableRows(optimization->ExactList())))
            QVERIFY2(name != "A" && name != "B" && name != "C", qPrintable(name));
        QVERIFY2(!optimization->ExactComparisonLabel()->text().contains(
                     QStringLiteral("The simulation's best Sharpe ratio")),
                 qPrintable(optimization->ExactComparisonLabel()->text()));
        TMessageBoxRecorder boxes;
        auto* again = OpenChild<TfrmOptimization>(*FWindow, FWindow->actOptimizePortfolio);
        QVERIFY(again);
        QTest::mouseClick(again->StartButton(), Qt::LeftButton);
        QCOMPARE(boxes.Texts(), QStringList(2, QStringLiteral("Floating point division by zero.")));
        QCOMPARE(TableRows(again->ResultsList()),
                 (QStringList{"1|Only|0.00%|0.00%", "1|Optimum StdDev | Sharpe|0.00%|0.00"}));
    }
};

QTEST_MAIN(TestFreshImport)
#include "tst_freshimport.moc"
