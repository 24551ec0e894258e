// The data health of an import in the window: the status bar's indicator, the browser's "Data
// health" page it opens, the common period, the exact optimum's doubt, and a missing price as an
// empty cell of the prices grid.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <fstream>
#include <limits>

#include "../core/import/test_xls_builder.h"
#include "app/frm_main.h"
#include "model/AssetGroup.h"
#include "model/BasicParams.h"
#include "model/Parameters.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "support/MdiHost.h"
#include "support/SampleData.h"
#include "widgets/FileDialogs.h"
#include "windows/BrowseGridModel.h"
#include "windows/DataHealthModel.h"
#include "windows/frm_browsedata.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

const double M = std::numeric_limits<double>::quiet_NaN();

// 3 Jan 2024 comes twice; B has a price of 0, so its return into it is -100 %.
const char* const Findings =
    "Date,A,B\n"
    "2024-01-02,100,50\n"
    "2024-01-03,101,51\n"
    "2024-01-03,102,0\n"
    "2024-01-04,101.5,52\n"
    "2024-01-05,103,53\n";

// An Excel 97-2003 workbook with one worksheet "Prices": dates from `firstDay` on (one per row,
// weekends left out when `weekdays`), one column per asset. A missing price is a NaN number,
// which every reader takes for a missing price.
std::string PricesXls(const std::vector<std::string>& names, const std::vector<std::vector<double>>& columns,
                      double firstDay, bool weekdays = false)
{
    TData strings;
    strings.U32(uint32_t(names.size() + 1)).U32(uint32_t(names.size() + 1)).Str16("Date");
    for (const std::string& name : names)
        strings.Str16(name);
    TBytes sst;
    Record(sst, 0x00FC, strings);
    TBytes cells;
    for (uint16_t col = 0; col <= names.size(); ++col)
        Append(cells, LabelSstCell(0, col, col));
    double day = firstDay;
    for (std::size_t t = 0; t < columns.front().size(); ++t) {
        Append(cells, NumberCell(uint16_t(t + 1), 0, day, kXfDate));
        for (std::size_t j = 0; j < columns.size(); ++j)
            Append(cells, NumberCell(uint16_t(t + 1), uint16_t(j + 1), columns[j][t]));
        day += 1;
        // Day numbers modulo 7: 0 is a Saturday.
        while (weekdays && (int64_t(day) % 7 == 0 || int64_t(day) % 7 == 1))
            day += 1;
    }
    const TBytes file = CompoundFile(WorkbookStream({{"Prices", cells}}, sst, {}), u"Workbook", 12);
    return std::string(file.begin(), file.end());
}

// B is listed two days after A (17 Mar 2023), C ends a day early, A has a gap on 20 Mar.
std::string StaggeredXls()
{
    return PricesXls({"A", "B", "C"},
                     {{100, 101, 103, 102, 104, M, 107, 106},
                      {M, M, 50, 51, 49.5, 50.5, 52, 51},
                      {20, 20.4, 20.2, 20.8, 21, 20.6, 21.2, M}},
                     45000);
}

}  // namespace

class TestDataHealth : public QObject {
    Q_OBJECT
private:
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;

    QString Write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path file = FFolder.Path() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return QString::fromStdString(file.string());
    }

    // Imports through the program's open dialog, as a user does.
    void Import(const QString& file) { ImportThroughDialog(*FWindow, file); }

    TfrmBrowseData* ActiveBrowser() const { return ActiveChild<TfrmBrowseData>(*FWindow); }

private slots:
    void init()
    {
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    void cleanup() { FWindow.reset(); }

    void theIndicatorOpensTheHealthPage()
    {
        QToolButton* indicator = FWindow->DataHealthIndicator();
        QVERIFY(!indicator->isVisible());
        const QString file = Write("findings.csv", Findings);
        Import(file);
        // The status text is the import's own; the indicator stands at its right.
        QCOMPARE(FWindow->StatusText(), QStringLiteral("Assets: 2 ; Price observations: 5 ; File: ") + file);
        QVERIFY(indicator->isVisible());
        QCOMPARE(indicator->text(), QStringLiteral("3 data warnings"));
        QVERIFY(indicator->x() > FWindow->statusBar()->width() / 2);

        QTest::mouseClick(indicator, Qt::LeftButton);
        TfrmBrowseData* browser = ActiveBrowser();
        QVERIFY(browser);
        QCOMPARE(browser->PageControl()->currentWidget(), browser->DataHealthPage());
        QCOMPARE(browser->PageControl()->tabText(browser->PageControl()->currentIndex()),
                 QStringLiteral("Data health"));
        const QStringList period = browser->HealthPeriod()->text().split(u'\n');
        QCOMPARE(period.first(),
                 QStringLiteral("Statistics over the whole worksheet: 2 Jan 2024 to 5 Jan 2024, 5 rows."));
        QVERIFY2(
            period.last().startsWith(QStringLiteral("2 assets, 5 observations; covariance matrix: eigenvalues from ")),
            qPrintable(period.last()));
        const QString warnings = browser->HealthWarnings()->toPlainText();
        QVERIFY2(warnings.contains(QStringLiteral("Asset B has a price of 0 on 3 Jan 2024: the return into it is -100 "
                                                  "% and the return after it is missing.")),
                 qPrintable(warnings));
        QVERIFY2(warnings.contains(QStringLiteral("The date 3 Jan 2024 appears more than once")), qPrintable(warnings));

        // Sorted by zero prices, most first, B leads; the copy follows the order shown.
        QTableView* table = browser->HealthTable();
        QCOMPARE(table->model()->rowCount(), 2);
        table->sortByColumn(8, Qt::DescendingOrder);
        QVERIFY(browser->HealthMenu()->actions().size() >= 2);
        browser->HealthMenu()->actions().first()->trigger();
        const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);  // header, two assets, the empty rest after the last CR LF
        QVERIFY2(lines[0].startsWith(QStringLiteral("Asset\tFirst price\tLast price\tPrices\tReturns\t")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("B\t")), qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(QStringLiteral("\t-100.00%\t")), qPrintable(lines[1]));

        // "Save table as…" writes ISO dates and full precision.
        const QString saved = QString::fromStdString((FFolder.Path() / "health.txt").string());
        TDialogScript dialogs;
        dialogs.Then([saved](QDialog& dialog) {
            auto* save = qobject_cast<QFileDialog*>(&dialog);
            QVERIFY(save);
            save->selectNameFilter(QString::fromUtf8(TabFilter));
            save->selectFile(saved);
            static_cast<QDialog*>(save)->accept();
        });
        browser->HealthMenu()->actions().at(1)->trigger();
        QVERIFY(dialogs.AllStepsUsed());
        const std::string text = ReadTextFile(saved.toStdString());
        QVERIFY2(text.find("\r\nB\t2024-01-02\t2024-01-05\t5\t3\t0\t0\t0\t1\t0\t1\t-1\t2024-01-03\t1\r\n") !=
                     std::string::npos,
                 text.c_str());

        // A workbook without findings hides it, and so does Clear all data.
        Import(Write("clean.csv",
                     "Date,A,B\n2024-01-02,100,50\n2024-01-03,101,51\n2024-01-04,100.5,50.2\n"
                     "2024-01-05,102,50.9\n2024-01-08,101,51.3\n"));
        QVERIFY(!indicator->isVisible());
        Import(file);
        QVERIFY(indicator->isVisible());
        TMessageBoxRecorder boxes;
        boxes.AnswerNext(QMessageBox::Yes);
        FWindow->actClearAllData->trigger();
        QVERIFY(!indicator->isVisible());
    }

    void theCommonPeriodIsUsedAndSaid()
    {
        Parameters().FCommonPeriodOnly = true;
        const QString file = Write("staggered.xls", StaggeredXls());
        Import(file);
        QCOMPARE(FWindow->StatusText(), QStringLiteral("Assets: 3 ; Price observations: 5 ; File: ") + file);
        QToolButton* indicator = FWindow->DataHealthIndicator();
        QVERIFY(indicator->isVisible());
        QVERIFY2(indicator->text().endsWith(QStringLiteral(" data warnings, common period 17 Mar 2023 to 21 Mar 2023")),
                 qPrintable(indicator->text()));

        QTest::mouseClick(indicator, Qt::LeftButton);
        TfrmBrowseData* browser = ActiveBrowser();
        QVERIFY(browser);
        QVERIFY2(browser->HealthPeriod()->text().startsWith(
                     QStringLiteral("Statistics over the common period only: 17 Mar 2023 to 21 Mar 2023, 5 rows of 8.\n"
                                    "3 assets, 5 observations")),
                 qPrintable(browser->HealthPeriod()->text()));
        // The table describes every row of the worksheet: B's two missing cells before its listing.
        QCOMPARE(browser->HealthModel()->index(1, 5).data().toString(), QStringLiteral("2"));
        // The prices grid shows the rows used, A's gap as an empty cell.
        QCOMPARE(browser->PricesModel()->GridRowCount(), 6);
        QCOMPARE(browser->PricesModel()->GridCellText(1, 4), QString());
        QCOMPARE(browser->PricesModel()->GridCellText(1, 3), QStringLiteral("104.00"));

        // Three assets for five observations: the exact optimum says it is doubtful and why.
        FWindow->actOptimizePortfolio->trigger();
        auto* optimization = qobject_cast<TfrmOptimization*>(FWindow->MdiArea()->activeSubWindow()->widget());
        QVERIFY(optimization);
        QVERIFY2(optimization->ExactComparisonLabel()->text().startsWith(
                     QStringLiteral("This optimum is doubtful: 3 assets for only 5 observations are too few")),
                 qPrintable(optimization->ExactComparisonLabel()->text()));
    }

    // The picture of the README: a main window after the import of six assets with staggered
    // listings, a gap, a delisting and a jump, the browser opened by the indicator.
    void screenshots()
    {
        const QString folder = ScreenshotFolder();
        if (folder.isEmpty())
            QSKIP("PELMORA_SCREENSHOTS is not set");
        const std::vector<std::string> names = {"Alder Mills",   "Bayline Tech",  "Corvo Shipping",
                                                "Dunmore Foods", "Eastwick Rail", "Fenwater Energy"};
        const int rows = 760;  // three years of weekdays from 2 Jan 2017
        std::vector<std::vector<double>> prices(names.size(), std::vector<double>(rows, M));
        uint32_t seed = 2017;
        auto uniform = [&seed] {
            seed = seed * 134775813u + 1u;
            return seed / 4294967296.0;
        };
        for (std::size_t j = 0; j < names.size(); ++j) {
            double price = 40.0 + 15.0 * double(j);
            for (int t = 0; t < rows; ++t) {
                price *= 1.0 + 0.0004 * double(j) + 0.02 * (uniform() - 0.5);
                prices[j][std::size_t(t)] = std::round(price * 100.0) / 100.0;
            }
        }
        for (int t = 0; t < 180; ++t)
            prices[4][std::size_t(t)] = M;  // Eastwick Rail is listed in September 2017
        for (int t = 610; t < rows; ++t)
            prices[2][std::size_t(t)] = M;  // Corvo Shipping is delisted
        for (int t = 301; t < 304; ++t)
            prices[5][std::size_t(t)] = M;  // three days missing from the download
        for (int t = 500; t < rows; ++t)
            prices[1][std::size_t(t)] *= 1.62;  // a split the download does not adjust for
        Import(Write("prices.xls", PricesXls(names, prices, 42737, true)));

        FWindow->resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QTest::mouseClick(FWindow->DataHealthIndicator(), Qt::LeftButton);
        QMdiSubWindow* sub = FWindow->MdiArea()->activeSubWindow();
        QVERIFY(sub);
        sub->move(4, 4);
        sub->resize(980, 520);
        QTest::qWait(250);
        QVERIFY(FWindow->grab().save(folder + QStringLiteral("/data_health.png")));
    }

    void aMissingPriceIsAnEmptyCell()
    {
        TAssetGroup group;
        FillAssetGroup(group, {"A", "B"}, {40910, 40911, 40912, 40913}, {{100, M, 102, 103}, {10, 11, 12, 12.5}});
        TMdiHost host(QSize(900, 700));
        auto* w = new TfrmBrowseData(group);
        host.Open(w);
        QCOMPARE(w->PricesModel()->GridCellText(1, 2), QString());
        QCOMPARE(w->PricesModel()->GridCellText(1, 3), QStringLiteral("102.00"));
        w->Copypricesmatrix1Click();
        const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QVERIFY2(lines[2].endsWith(QStringLiteral("\t\t11.00")), qPrintable(lines[2]));
        // A group filled without an import has no report, and the page says so.
        QVERIFY(w->HealthPeriod()->text().startsWith(QStringLiteral("There is no data-health report")));
        QCOMPARE(w->HealthModel()->rowCount(), 0);
    }
};

QTEST_MAIN(TestDataHealth)
#include "tst_datahealth.moc"
