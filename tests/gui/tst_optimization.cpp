// The optimisation window: opening on the empty chart, a run started and stopped through the
// button, the guards around a run, the results table with its sorting, tint and copies.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/results/window/ReportListView.h"
#include "optimization/window/RiskReturnImage.h"
#include "optimization/window/frm_optimization.h"
#include "support/MdiHost.h"
#include "support/SampleData.h"
#include "support/SimulationRuns.h"
#include "widgets/MessageBoxes.h"
#include "widgets/SimulationGuard.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {
// Counts pixels whose RGB equals the colour's, with alpha masked off on both sides. For example,
// qRgb(255, 0, 0) matches every pure red pixel, whatever its alpha.
int CountPixels(const QImage& image, QRgb color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return count;
}

// The four columns the results table has after a run. The list tests use them directly, and
// copiedTableText uses them to rebuild the window's table.
std::vector<TListColumn> FourColumns()
{
    return {{"ID", 50, TListAlignment::Center, 2},
            {"Asset", 200, TListAlignment::Left, 1},
            {"Optimum Min StdDev", 130, TListAlignment::Right, 2},
            {"Optimum Max Sharpe", 130, TListAlignment::Right, 2}};
}

// Clicks 5 pixels inside the left edge of the column's header section, at half its height, so the
// click lands on the section rather than on its border.
void ClickHeader(TReportListView& list, int column)
{
    QHeaderView* header = list.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

// Returns a column's texts in model row order, which the sorting tests take as the shown order.
QStringList Column(const TReportListView& list, int column)
{
    QStringList texts;
    for (int r = 0; r < list.model()->rowCount(); ++r)
        texts << list.model()->index(r, column).data().toString();
    return texts;
}
}  // namespace

// Every message box raised during a test is captured into FBoxes instead of being shown.
class TestOptimization : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnTheEmptyChart();
    void moreAssetsThanObservationsAreSaidAtOnce();
    void boundsErrorStillOpensTheWindow();
    void runStartedAndStoppedThroughTheButton_data();
    void runStartedAndStoppedThroughTheButton();
    void startWithOneAssetReportsTheError();
    void resizeClearsThePicture();
    void sortingByColumns();
    void tintFollowsTheShownOrder();
    void copiedTableText();
    void chartCopy();
    void screenshots();

private:
    // Filled by the responder installed in init and cleared at the start of each test.
    QList<TMessageBoxRequest> FBoxes;
};

void TestOptimization::init()
{
    FBoxes.clear();
    // Records each request and answers Ok, so no box blocks the test; cleanup removes the
    // responder.
    SetMessageBoxResponder([this](const TMessageBoxRequest& r) {
        FBoxes << r;
        return QMessageBox::Ok;
    });
}

void TestOptimization::cleanup() { SetMessageBoxResponder({}); }

// With more assets than observations the covariance matrix is singular; the window says so from
// the two counts as it opens.
void TestOptimization::moreAssetsThanObservationsAreSaidAtOnce()
{
    TAssetGroup group;
    // 1200 assets with 5 observations each, the two counts the status text reports.
    pelmora::test::FillRandomWalk(group, 1200, 5, 3, false);
    TParameters params;
    TfrmOptimization w(group, params);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Counts are shown with thousands separators, so 1200 appears as 1,200.
    QCOMPARE(w.StatusLabel()->text(),
             QStringLiteral("More assets than observations (1,200 assets, 5 observations): the covariance matrix is "
                            "singular."));
}

// Opens on 4 assets with the legend hidden. Checks the fixed size, help contexts 5000 for the
// window and 5100 for its second page, both chart types, the first page, an empty status and no
// boxes.
void TestOptimization::opensOnTheEmptyChart()
{
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 4, 250, 11);
    TParameters params;
    params.FShowChartLegend = false;  // the window as laid out, without the strip below the chart
    TfrmOptimization w(group, params);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Portfolio optimization"));
    QCOMPARE(w.size(), QSize(784, 495));
    QCOMPARE(w.property("helpContext").toInt(), 5000);
    QCOMPARE(w.Pages()->currentIndex(), 0);
    QCOMPARE(w.Pages()->tabText(0), QStringLiteral("Feasible area chart"));
    QCOMPARE(w.Pages()->tabText(1), QStringLiteral("Portfolio optimization"));
    QCOMPARE(w.Pages()->widget(1)->property("helpContext").toInt(), 5100);
    QCOMPARE(w.ChartTypeList()->count(), 2);
    QCOMPARE(w.ChartTypeList()->itemText(0), QStringLiteral("Exhaustive combinations"));
    QCOMPARE(w.ChartTypeList()->itemText(1), QStringLiteral("Random portfolios"));
    QCOMPARE(w.ChartTypeList()->currentIndex(), 0);
    QCOMPARE(w.StartButton()->text(), QStringLiteral("Start simulation"));
    QVERIFY(w.StatusLabel()->text().isEmpty());
    QVERIFY(FBoxes.isEmpty());

    // The empty chart at the image's size: framed in black, white inside, no density.
    const QImage& picture = w.Renderer().Picture;
    QCOMPARE(w.Image()->size(), QSize(754, 406));
    QCOMPARE(picture.size(), w.Image()->size());
    QCOMPARE(picture.pixel(0, 0) & 0xFFFFFF, 0u);
    QCOMPARE(picture.pixel(picture.width() / 2 + 3, picture.height() / 2 + 3) & 0xFFFFFF, 0xFFFFFFu);
    // Before any run the results table has no columns at all.
    QCOMPARE(w.ResultsList()->model()->columnCount(), 0);

    // The picture on screen, and the bottom bar with its accent.
    const QImage shown = w.grab().toImage();
    // The grabbed window is read at the image widget's origin, mapped into window coordinates.
    const QPoint imageOrigin = w.Image()->mapTo(&w, QPoint(0, 0));
    QCOMPARE(shown.pixel(imageOrigin + QPoint(1, 1)) & 0xFFFFFF, 0xFFFFFFu);
    const QWidget* bar = w.findChild<QWidget*>(QStringLiteral("Shape3"));
    const QWidget* accent = w.findChild<QWidget*>(QStringLiteral("Shape4"));
    QVERIFY(bar && accent);
    // The bar and its accent are found by object name; the colours are sampled near the bar's
    // right edge and inside the accent.
    QCOMPARE(QColor(shown.pixel(bar->mapTo(&w, QPoint(bar->width() - 3, 2)))), QColor(90, 123, 194));
    QCOMPARE(QColor(shown.pixel(accent->mapTo(&w, QPoint(5, 17)))), QColor(47, 73, 128));
    // The bar's bottom lies 39 pixels below the image's bottom, that is 4 plus 35.
    QCOMPARE(bar->geometry().bottom(), w.Image()->geometry().bottom() + 4 + 35);
}

// A single asset makes the opening computation fail. The window still shows, with one error box,
// no picture, and the chart type list already filled.
void TestOptimization::boundsErrorStillOpensTheWindow()
{
    TAssetGroup group;
    pelmora::test::FillAssetGroup(group, {"Only"}, {40910, 40911, 40912}, {{10.0, 11.0, 10.5}});
    TParameters params;
    TfrmOptimization w(group, params);
    w.show();
    QVERIFY(w.isVisible());
    QCOMPARE(FBoxes.size(), 1);
    QCOMPARE(FBoxes[0].Text, QStringLiteral("Floating point division by zero."));
    QCOMPARE(FBoxes[0].Caption, QStringLiteral("Pelmora"));
    QCOMPARE(FBoxes[0].Icon, TBoxIcon::Error);
    // The failure leaves the picture null, so the image widget has nothing to show.
    QVERIFY(w.Renderer().Picture.isNull());
    QVERIFY(!w.Image()->HasPicture());
    QCOMPARE(w.ChartTypeList()->count(), 2);
}

// Each row pairs a chart type index with the short-sales frontier flag.
void TestOptimization::runStartedAndStoppedThroughTheButton_data()
{
    QTest::addColumn<int>("chartType");
    QTest::addColumn<bool>("frontier");
    QTest::newRow("exhaustive, frontier") << 0 << true;
    QTest::newRow("random, no frontier") << 1 << false;
}

// A click starts the run, the timer step checks state during the run and clicks Stop, and then the
// idle state, the results table and the picture are checked.
void TestOptimization::runStartedAndStoppedThroughTheButton()
{
    QFETCH(int, chartType);
    QFETCH(bool, frontier);
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 5, 300, 3);
    TParameters params;
    params.FColorPalette = 2;  // grey density: pure red pixels come from the frontier dots only
    params.FDrawShortSalesFrontier = frontier;

    // The MDI host owns w once it is opened; other is a separate top-level window on the same
    // group and parameters.
    pelmora::test::TMdiHost host({1100, 800});
    auto* w = new TfrmOptimization(group, params);
    QMdiSubWindow* sub = host.Open(w);
    TfrmOptimization other(group, params);
    other.show();
    w->ChartTypeList()->setCurrentIndex(chartType);

    // Everything below runs inside the run, at its first refresh.
    bool sawRun = false;
    QString statusDuringRun, buttonDuringRun;
    bool closeRefused = false, guardSet = false, otherIdle = false;
    QTimer::singleShot(0, this, [&] {
        sawRun = w->RunState().SimulationRunning;
        statusDuringRun = w->StatusLabel()->text();
        buttonDuringRun = w->StartButton()->text();
        guardSet = pelmora::AnySimulationRunning();
        // Closing the running window must fail, leaving both the subwindow and the form visible.
        closeRefused = !sub->close() && sub->isVisible() && w->isVisible();
        // Starting the other window while this one runs must be refused, leaving it idle with its
        // button unchanged.
        QTest::mouseClick(other.StartButton(), Qt::LeftButton);
        otherIdle = !other.RunState().SimulationRunning && other.StartButton()->text() == "Start simulation";
        QTest::mouseClick(w->StartButton(), Qt::LeftButton);  // Stop
    });
    // This click starts the run; it returns only after the stop click queued above has ended the
    // run, so every check below sees the finished run.
    QTest::mouseClick(w->StartButton(), Qt::LeftButton);

    QVERIFY(sawRun);
    // Counts carry thousands separators, for example "12,345 portfolios analyzed (6,789 per
    // second)".
    QVERIFY2(statusDuringRun.contains(QRegularExpression("^[0-9,]+ portfolios analyzed \\([0-9,]+ per second\\)$")),
             qPrintable(statusDuringRun));
    QCOMPARE(buttonDuringRun, QStringLiteral("Stop simulation"));
    QVERIFY(guardSet);
    QVERIFY(closeRefused);
    QVERIFY(otherIdle);
    // Only one warning is recorded across the refused close and the refused second start together.
    QCOMPARE(FBoxes.size(), 1);
    QCOMPARE(FBoxes[0].Text, QStringLiteral("A simulation is running. Please stop it first."));
    QCOMPARE(FBoxes[0].Caption, QStringLiteral("Simulation running"));
    QCOMPARE(FBoxes[0].Icon, TBoxIcon::Warning);

    // Back to idle, with the results of the run.
    QVERIFY(!w->RunState().SimulationRunning);
    QVERIFY(!pelmora::AnySimulationRunning());
    QCOMPARE(w->StartButton()->text(), QStringLiteral("Start simulation"));
    QVERIFY(w->StatusLabel()->text().isEmpty());
    // The density matrix is emptied after the run, while the count of portfolios analyzed is kept.
    QVERIFY(w->RunState().DensityMatrix.Empty());
    QCOMPARE(w->RunState().PortfoliosAnalyzed > 0, true);
    QCOMPARE(w->ResultsList()->model()->columnCount(), 4);
    // Six rows: the five assets plus the summary row, whose name is checked at row 5.
    QCOMPARE(w->ResultsList()->model()->rowCount(), 6);
    QCOMPARE(w->ResultsList()->model()->index(5, 1).data().toString(), QStringLiteral("Optimum StdDev | Sharpe"));

    const QImage& picture = w->Renderer().Picture;
    QVERIFY(!picture.isNull());
    // The run drew onto the picture, so not every pixel can still be white.
    QVERIFY(CountPixels(picture, qRgb(255, 255, 255)) < picture.width() * picture.height());
    const int frontierPixels = CountPixels(picture, qRgb(255, 0, 0));
    // With grey density, pure red comes only from the frontier: over 100 pixels when it is drawn,
    // none when it is off.
    if (frontier)
        QVERIFY2(frontierPixels > 100, qPrintable(QString::number(frontierPixels)));
    else
        QCOMPARE(frontierPixels, 0);

    // The other window never ran; once the run is over this one closes normally.
    QVERIFY(other.Renderer().Picture.size() == other.Image()->size());
    // With the run over, the same close that was refused now succeeds.
    QVERIFY(sub->close());
}

// With one asset, Start fails with the division error box and the window returns to idle, yet the
// table is still rebuilt: one asset row plus the summary row.
void TestOptimization::startWithOneAssetReportsTheError()
{
    TAssetGroup group;
    pelmora::test::FillAssetGroup(group, {"Only"}, {40910, 40911, 40912}, {{10.0, 11.0, 10.5}});
    TParameters params;
    TfrmOptimization w(group, params);
    w.show();
    // The error box raised while opening, as in boundsErrorStillOpensTheWindow, is dropped so only
    // the box from Start is counted.
    FBoxes.clear();
    QTest::mouseClick(w.StartButton(), Qt::LeftButton);
    QCOMPARE(FBoxes.size(), 1);
    QCOMPARE(FBoxes[0].Text, QStringLiteral("Floating point division by zero."));
    QVERIFY(!w.RunState().SimulationRunning);
    QVERIFY(!pelmora::AnySimulationRunning());
    QCOMPARE(w.StartButton()->text(), QStringLiteral("Start simulation"));
    QVERIFY(w.StatusLabel()->text().isEmpty());
    // The end steps rebuilt the table all the same.
    QCOMPARE(w.ResultsList()->model()->rowCount(), 2);
}

void TestOptimization::resizeClearsThePicture()
{
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 3, 200, 5);
    TParameters params;
    params.FShowChartLegend = false;  // the window as laid out, without the strip below the chart
    TfrmOptimization w(group, params);
    w.show();
    QVERIFY(w.Image()->HasPicture());
    w.resize(900, 600);
    // The image grows by as much as the window: 900 - 784 = 116 wider and 600 - 495 = 105 taller.
    QCOMPARE(w.Image()->size(), QSize(754 + 116, 406 + 105));
    // The start button keeps its x position and size and moves down by the same 105.
    QCOMPARE(w.StartButton()->geometry(), QRect(283, 418 + 105, 117, 25));
    QVERIFY(!w.Image()->HasPicture());
}

// Tag holds the sort state as plus or minus (column + 1), with 0 for unsorted. Column 1 gives 2
// and then -2 on a second click, column 2 gives 3 and column 3 gives 4.
void TestOptimization::sortingByColumns()
{
    TReportListView list;
    list.SetTable(FourColumns(), {{"1", {"beta", "25.00%", "nan"}},
                                  {"2", {"Alpha", "0.50%", ""}},
                                  {"3", {"gamma", "omitted", "0.12"}},
                                  {"3", {"Delta", "NAN", "25.00%"}}});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QHeaderView* header = list.horizontalHeader();
    QCOMPARE(header->sectionSize(1), 200);
    QCOMPARE(list.Tag(), 0);

    ClickHeader(list, 1);
    QCOMPARE(list.Tag(), 2);
    // Text is sorted without regard to case: Alpha, beta, Delta, gamma.
    QCOMPARE(Column(list, 1), QStringList({"Alpha", "beta", "Delta", "gamma"}));
    QCOMPARE(list.SortArrow(1), 1);
    QCOMPARE(list.SortArrow(0) | list.SortArrow(2) | list.SortArrow(3), 0);

    ClickHeader(list, 1);
    QCOMPARE(list.Tag(), -2);
    QCOMPARE(Column(list, 1), QStringList({"gamma", "Delta", "beta", "Alpha"}));
    QCOMPARE(list.SortArrow(1), -1);

    // A percentage column: NaN below omitted below blank below any number.
    ClickHeader(list, 2);
    QCOMPARE(list.Tag(), 3);
    QCOMPARE(Column(list, 2), QStringList({"NAN", "omitted", "0.50%", "25.00%"}));
    QCOMPARE(list.SortArrow(2), 1);
    QCOMPARE(list.SortArrow(1), 0);

    // Weights and the Sharpe ratio mixed: 25.00% is 0.25, above 0.12.
    ClickHeader(list, 3);
    // 25.00% is read as 0.25 and nan sorts below the blank, giving nan, blank, 0.12, 25.00%.
    QCOMPARE(Column(list, 3), QStringList({"nan", "", "0.12", "25.00%"}));

    // The rebuilt table keeps the sort state but shows no arrow; the same column then reverses.
    list.SetTable(FourColumns(), {{"1", {"x", "1.00%", "2.00%"}}, {"2", {"y", "3.00%", "4.00%"}}});
    // The sort on column 3 survives SetTable as Tag 4, although no column shows an arrow.
    QCOMPARE(list.Tag(), 4);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(list.SortArrow(c), 0);
    ClickHeader(list, 3);
    // The rows are reversed: y comes above x because 4.00% is greater than 2.00%.
    QCOMPARE(list.Tag(), -4);
    QCOMPARE(Column(list, 1), QStringList({"y", "x"}));
}

// Rows are added in ID order 3, 1, 2, 4, so tinting by insertion order would differ from tinting
// by shown order after the sort by ID.
void TestOptimization::tintFollowsTheShownOrder()
{
    TReportListView list;
    list.SetTable(
        FourColumns(),
        {{"3", {"c", "1%", "1%"}}, {"1", {"a", "1%", "1%"}}, {"2", {"b", "1%", "1%"}}, {"4", {"d", "1%", "1%"}}});
    list.resize(600, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    ClickHeader(list, 0);
    QCOMPARE(Column(list, 0), QStringList({"1", "2", "3", "4"}));
    const QColor tint(0xE6, 0xEC, 0xC0);
    for (int r = 0; r < 4; ++r) {
        const QVariant background = list.model()->index(r, 1).data(Qt::BackgroundRole);
        // Only odd shown rows get the tint; even rows have no background role at all.
        QCOMPARE(background.isValid() ? background.value<QColor>() : QColor(), r % 2 ? tint : QColor());
    }
    // And on screen: the second shown row is tinted, the first is not.
    const QImage shown = list.viewport()->grab().toImage();
    // Sampled 150 pixels into the 200 pixel Asset column and 3 pixels below a row's top, inside
    // the cell.
    const int x = list.columnViewportPosition(1) + 150;
    QCOMPARE(QColor(shown.pixel(x, list.rowViewportPosition(1) + 3)), tint);
    QVERIFY(QColor(shown.pixel(x, list.rowViewportPosition(0) + 3)) != tint);
}

void TestOptimization::copiedTableText()
{
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 2, 100, 9);
    TParameters params;
    TfrmOptimization w(group, params);
    w.show();

    // Before any run the table has no columns: the copy is an empty text.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    w.Copycompositiontable1Click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());

    // The optimum weights and values are set directly on the group, and the table is rebuilt from
    // them without a run.
    group.StdDevOptimumWeights = {0.8, 0.2};
    group.SharpeOptimumWeights = {0.1, 0.9};
    group.StdDevOptimum = 0.0045;
    group.SharpeOptimum = 0.123;
    w.CopyResultsToListView();
    w.Pages()->setCurrentIndex(1);
    ClickHeader(*w.ResultsList(), 1);
    ClickHeader(*w.ResultsList(), 1);  // descending by name: the summary row, Asset 2, Asset 1
    w.Copycompositiontable1Click();
    // The copy is tab separated with CRLF line ends, header first, in shown order. Weights are
    // percentages with two decimals (0.8 gives 80.00%), StdDevOptimum 0.0045 gives 0.45%, and
    // SharpeOptimum 0.123 gives the plain number 0.12.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("ID\tAsset\tOptimum Min StdDev\tOptimum Max Sharpe\r\n"
                            "2\tOptimum StdDev | Sharpe\t0.45%\t0.12\r\n"
                            "2\tAsset 2\t20.00%\t90.00%\r\n"
                            "1\tAsset 1\t80.00%\t10.00%\r\n"));

    // A row short of cells puts nothing on the clipboard.
    w.ResultsList()->SetTable(FourColumns(), {{"1", {"x"}}});
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // The only row has fewer cells than the four columns, so the copy stops and the clipboard
    // keeps its old text.
    w.Copycompositiontable1Click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    // The popup menu's first action copies the chart and its second copies the table.
    const QStringList captions = {w.PopupMenu()->actions()[0]->text(), w.PopupMenu()->actions()[1]->text()};
    QCOMPARE(captions,
             QStringList({"Copy feasible portfolios &chart to clipboard", "Copy composition &table to clipboard"}));
}

// The chart copy is exactly the rendered picture, compared after converting both to RGB32 so a
// format change on the clipboard does not matter.
void TestOptimization::chartCopy()
{
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 3, 200, 5);
    TParameters params;
    TfrmOptimization w(group, params);
    w.show();
    w.Copycharttoclipboard1Click();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), w.Renderer().Picture.size());
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), w.Renderer().Picture.convertToFormat(QImage::Format_RGB32));

    // No picture after a resize: the clipboard is emptied.
    w.resize(820, 520);
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    w.Copycharttoclipboard1Click();
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

// Pictures of the window for the documentation; runs only when PELMORA_SCREENSHOTS names the
// folder to write them to (tools/screenshots_windows.sh).
void TestOptimization::screenshots()
{
    const QString folder = pelmora::test::ScreenshotFolder();
    if (folder.isEmpty())
        QSKIP("PELMORA_SCREENSHOTS is not set");
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 12, 750, 2012);
    TParameters params;
    params.FRiskFreeRate = 2.0;
    pelmora::test::TMdiHost host({1000, 700});
    auto* w = new TfrmOptimization(group, params);
    QMdiSubWindow* sub = host.Open(w);
    QVERIFY(QTest::qWaitForWindowExposed(&host.Main));
    // Gives the host time to paint before the first grab.
    QTest::qWait(200);
    QVERIFY(sub->grab().save(folder + QStringLiteral("/optimization_empty.png")));

    w->ChartTypeList()->setCurrentIndex(1);
    bool during = false;
    // The callback receives the elapsed count; the first call past 1600 saves one picture of the
    // running window, and during keeps it to one.
    pelmora::test::RunSimulationFor(*w, 4000, [&](qint64 elapsed) {
        if (!during && elapsed > 1600) {
            during = true;
            sub->grab().save(folder + QStringLiteral("/optimization_running.png"));
        }
    });
    QTest::qWait(100);
    QVERIFY(sub->grab().save(folder + QStringLiteral("/optimization_chart.png")));
    w->Pages()->setCurrentIndex(1);
    // Two clicks sort column 3 descending before the results page is saved.
    ClickHeader(*w->ResultsList(), 3);
    ClickHeader(*w->ResultsList(), 3);
    QTest::qWait(100);
    QVERIFY(sub->grab().save(folder + QStringLiteral("/optimization_results.png")));
}

// Creates the application object and runs each private slot as a test, with init and cleanup
// around each one.
QTEST_MAIN(TestOptimization)
#include "tst_optimization.moc"
