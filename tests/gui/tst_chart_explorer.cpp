// The pointer on the optimisation window's chart, opened by the main window's command inside its
// MDI area: the tooltip over the chart, the density, an asset's mark and the exact frontier; a
// click on the frontier that selects its portfolio with a ring and a column "Selected"; the
// target fields; the asset under the pointer highlighted in the tables and ringed from them; and
// the selection handed to the backtest windows.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <fstream>

#include "app/frm_main.h"
#include "backtest/window/frm_backtest.h"
#include "model/AssetGroup.h"
#include "model/BasicParams.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/exact/window/FrontierTargetFields.h"
#include "optimization/results/window/ReportListView.h"
#include "optimization/window/ChartExplorer.h"
#include "optimization/window/RiskReturnImage.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "support/SimulationRuns.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

QPoint Pixel(const _POINTFLOAT& p) { return QPoint(int(std::lround(p.x)), int(std::lround(p.y))); }

QPoint PixelOf(const TfrmOptimization& w, double stdDev, double ret)
{
    return Pixel(w.Renderer().RiskReturnToXYPixelFloat(w.RunState(), stdDev, ret));
}

// A place on the exact frontier's line in the middle of its longest stretch on the chart, away
// from the two optima's marks.
QPoint FrontierPixel(const TfrmOptimization& w)
{
    const TExactFrontier& f = w.ExactLongOnlyFrontier();
    QPoint best;
    double longest = -1;
    for (std::size_t k = 0; k + 1 < f.TurningPoints.size(); ++k) {
        const QPoint a = PixelOf(w, f.TurningPoints[k].StdDev, f.TurningPoints[k].Return);
        const QPoint b = PixelOf(w, f.TurningPoints[k + 1].StdDev, f.TurningPoints[k + 1].Return);
        const double length = std::hypot(double(b.x() - a.x()), double(b.y() - a.y()));
        const TExactRiskReturn middle = ExactFrontierAt(f, k, 0.5);
        const QPoint at = PixelOf(w, middle.StdDev, middle.Return);
        const QPoint minimum = PixelOf(w, f.MinVariance.StdDev, f.MinVariance.Return);
        const QPoint star = f.MaxSharpe ? PixelOf(w, f.MaxSharpe->StdDev, f.MaxSharpe->Return) : QPoint(-100, -100);
        if (length > longest && (at - minimum).manhattanLength() > 20 && (at - star).manhattanLength() > 20) {
            longest = length;
            best = at;
        }
    }
    return best;
}

QStringList Column(const TReportListView& list, int column)
{
    QStringList texts;
    for (int r = 0; r < list.model()->rowCount(); ++r)
        texts << list.model()->index(r, column).data().toString();
    return texts;
}

// The rows of a table that are highlighted.
QList<int> HighlightedRows(const TReportListView& list)
{
    QList<int> rows;
    for (int r = 0; r < list.model()->rowCount(); ++r)
        if (list.ListModel()->Highlighted(r))
            rows << r;
    return rows;
}

// The ring of a colour on the chart, if there is one.
std::optional<TChartRing> RingOf(const TfrmOptimization& w, const QColor& color)
{
    for (const TChartRing& ring : w.Image()->Rings())
        if (ring.Color == color)
            return ring;
    return std::nullopt;
}

// A percentage of the tooltip, such as "Return: 12.34%".
double PercentAfter(const QString& text, const QString& caption)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(caption) + ": (-?[0-9.,]+)%").match(text);
    return m.hasMatch() ? m.captured(1).remove(',').toDouble() : std::nan("");
}

}  // namespace

class TestChartExplorer : public QObject {
    Q_OBJECT
private:
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;

    TfrmOptimization* OpenOptimization()
    {
        return OpenChild<TfrmOptimization>(*FWindow, FWindow->actOptimizePortfolio);
    }

    static void RunOnce(TfrmOptimization& w)
    {
        w.ChartTypeList()->setCurrentIndex(1);
        RunSimulationFor(w, 300);
    }

    static QString TipAt(TfrmOptimization& w, const QPoint& at)
    {
        QTest::mouseMove(w.Image(), at);
        return w.Explorer()->TipText();
    }

    // Types a target into a field and presses Enter.
    static void EnterTarget(QLineEdit* field, const QString& text)
    {
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    void Import(const std::string& name, const std::string& table)
    {
        const std::filesystem::path file = FFolder.Path() / name;
        std::ofstream(file) << table;
        ImportThroughDialog(*FWindow, QString::fromStdString(file.string()));
    }

private slots:
    void init()
    {
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    void cleanup() { FWindow.reset(); }

    void theTooltipSaysWhatLiesUnderThePointer()
    {
        FillRandomWalk(AssetGroup(), 6, 400, 21);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        // Before a run: the empty chart, and the values where the pointer is, in the axes' units.
        const QSize size = w->Renderer().Picture.size();
        QVERIFY(!size.isEmpty());
        QString tip = TipAt(*w, QPoint(size.width() / 2, size.height() / 2));
        QVERIFY2(tip.contains(QRegularExpression("^Std\\. dev\\.: [0-9.]+%\nReturn: -?[0-9.]+%$")), qPrintable(tip));
        const TExactRiskReturn middle = ChartValuesAt(w->ChartScene(), size.width() / 2, size.height() / 2);
        QVERIFY(std::abs(PercentAfter(tip, "Std. dev.") - 100 * middle.StdDev * std::sqrt(360.0)) <= 0.0051);
        QVERIFY(std::abs(PercentAfter(tip, "Return") - 100 * middle.Return * 360) <= 0.0051);

        RunOnce(*w);
        QVERIFY(!w->RunState().SimulationRunning);
        QVERIFY(w->RunState().DensityMatrix.Empty());  // the run has released its counts

        // A pixel of the density: how many portfolios fell there.
        const TChartScene scene = w->ChartScene();
        QVERIFY(scene.Density);
        QPoint counted(-1, -1);
        int32_t count = 0;
        for (int y = 0; y < scene.Density->RowCount() && counted.x() < 0; ++y)
            for (int x = 10; x < scene.Density->ColumnCount(); ++x)
                if ((*scene.Density)[y][x] > 0 && !AssetMarkAt(scene, x, y) && !FrontierPortfolioAt(scene, x, y)) {
                    counted = QPoint(x, y);
                    count = (*scene.Density)[y][x];
                    break;
                }
        QVERIFY(counted.x() >= 0);
        tip = TipAt(*w, counted);
        QVERIFY2(tip.endsWith(
                     QString("\n%1 portfolio%2").arg(QLocale(QLocale::English).toString(count), count == 1 ? "" : "s")),
                 qPrintable(tip));

        // An asset's mark: its name, and its row highlighted in both tables.
        const int asset = 2;
        const double sd = std::sqrt(AssetGroup().FCovariances.FData[asset][asset]);
        const double mean = AssetGroup().FMeanReturns.FData[asset][0];
        tip = TipAt(*w, PixelOf(*w, sd, mean));
        QVERIFY2(tip.startsWith(QString::fromStdString("Asset 3: " + AssetGroup().Item(asset).FName + "\nReturn: ")),
                 qPrintable(tip));
        QVERIFY(std::abs(PercentAfter(tip, "Return") - 100 * mean * 360) <= 0.0051);
        QCOMPARE(HighlightedRows(*w->ResultsList()), QList<int>{asset});
        QCOMPARE(HighlightedRows(*w->ExactList()), QList<int>{asset});
        QCOMPARE(w->Explorer()->PointedAsset(), std::optional<int32_t>(asset));

        // The exact frontier: the efficient portfolio there, its Sharpe ratio and largest weights.
        const QPoint onFrontier = FrontierPixel(*w);
        tip = TipAt(*w, onFrontier);
        QVERIFY2(
            tip.contains(QRegularExpression("^Efficient portfolio\nReturn: [0-9.]+%\nStd\\. dev\\.: [0-9.]+%\n"
                                            "Sharpe ratio: -?[0-9.]+\nLargest weights:\n(  .+: [0-9.]+%\n?){1,5}$")),
            qPrintable(tip));
        // Off the asset's mark its rows are no longer highlighted.
        QVERIFY(HighlightedRows(*w->ResultsList()).isEmpty());

        // The two optima's marks.
        const TExactFrontier& f = w->ExactLongOnlyFrontier();
        QVERIFY(TipAt(*w, PixelOf(*w, f.MinVariance.StdDev, f.MinVariance.Return))
                    .startsWith("Exact minimum-variance portfolio\n"));
        QVERIFY(f.MaxSharpe);
        QVERIFY(TipAt(*w, PixelOf(*w, f.MaxSharpe->StdDev, f.MaxSharpe->Return))
                    .startsWith("Exact maximum-Sharpe portfolio\n"));

        // The tip follows the pointer and leaves with it.
        QTest::mouseMove(w->Image(), onFrontier + QPoint(0, 30));
        QVERIFY(!w->Explorer()->TipText().startsWith("Efficient"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w->Image(), &leave);
        QCOMPARE(w->Explorer()->TipText(), QString());
    }

    void aClickOnTheFrontierSelectsItsPortfolioWithARing()
    {
        FillRandomWalk(AssetGroup(), 6, 400, 5);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        // A backtest window open before the choice is given it.
        FWindow->actBacktest->trigger();
        auto* backtest = qobject_cast<TfrmBacktest*>(FWindow->MdiArea()->activeSubWindow()->widget());
        QVERIFY(backtest);
        QVERIFY(backtest->chk_Selected->isHidden());
        FWindow->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        RunOnce(*w);
        const QImage before = w->Renderer().Picture;
        QVERIFY(w->Image()->Rings().empty());

        const QPoint at = FrontierPixel(*w);
        const QString tip = TipAt(*w, at);
        QTest::mouseClick(w->Image(), Qt::LeftButton, {}, at);
        QVERIFY(w->SelectedPortfolio());
        const TFrontierPortfolio selected = *w->SelectedPortfolio();
        // The portfolio the tooltip showed, ringed where it lies, over a picture that is unchanged.
        QVERIFY2(std::abs(PercentAfter(tip, "Return") - 100 * selected.Return * 360) <= 0.0051, qPrintable(tip));
        const std::optional<TChartRing> ring = RingOf(*w, TChartExplorer::SelectionRingColor());
        QVERIFY(ring);
        QVERIFY2(std::hypot(ring->Centre.x() - at.x(), ring->Centre.y() - at.y()) <= 4.5,
                 qPrintable(QString("%1 %2").arg(ring->Centre.x()).arg(ring->Centre.y())));
        QVERIFY(w->Renderer().Picture == before);
        QVERIFY(w->Image()->grab().toImage().convertToFormat(QImage::Format_RGB32) !=
                before.convertToFormat(QImage::Format_RGB32));

        // The column "Selected" with its weights and its summary.
        const TReportListView& list = *w->ExactList();
        QCOMPARE(list.model()->columnCount(), 5);
        QCOMPARE(list.model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Selected"));
        const QStringList cells = Column(list, 4);
        double sum = 0;
        for (const QString& cell : cells.mid(0, 6))
            sum += QString(cell).remove('%').toDouble();
        QVERIFY2(std::abs(sum - 100) <= 0.03, qPrintable(QString::number(sum)));
        QCOMPARE(cells[6], QString("%1%").arg(selected.Return * 100, 0, 'f', 4));
        QCOMPARE(cells[7], QString("%1%").arg(selected.StdDev * 100, 0, 'f', 4));
        QVERIFY(!cells[8].isEmpty());

        // The open backtest window tests it.
        QVERIFY(!backtest->chk_Selected->isHidden());
        // A click beside the frontier changes nothing.
        QTest::mouseClick(w->Image(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w->SelectedPortfolio()->Return, selected.Return);

        // A backtest window opened later gets the selection as well.
        FWindow->actBacktest->trigger();
        auto* later = qobject_cast<TfrmBacktest*>(FWindow->MdiArea()->activeSubWindow()->widget());
        QVERIFY(later && later != backtest);
        QVERIFY(!later->chk_Selected->isHidden());
    }

    void targetFieldsChooseThePortfolioOrSayWhyNot()
    {
        FillRandomWalk(AssetGroup(), 5, 300, 8);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        w->Pages()->setCurrentIndex(2);
        TFrontierTargetFields* fields = w->TargetFields();
        QVERIFY(fields->isVisible());
        const TExactFrontier& f = w->ExactLongOnlyFrontier();
        const double low = 100 * 360 * f.TurningPoints.back().Return;
        const double high = 100 * 360 * f.TurningPoints.front().Return;
        // The range as the hint, in the axes' units.
        QCOMPARE(fields->ReturnField()->placeholderText(),
                 QString("%1 to %2").arg(low, 0, 'f', 2).arg(high, 0, 'f', 2));
        QVERIFY(fields->StdDevField()->placeholderText().contains(QRegularExpression("^[0-9.]+ to [0-9.]+$")));

        // Within the range: the efficient portfolio of that return.
        const double target = std::round((low + high) / 2 * 100) / 100;
        EnterTarget(fields->ReturnField(), QString::number(target, 'f', 2));
        QVERIFY(w->SelectedPortfolio());
        QVERIFY(std::abs(100 * 360 * w->SelectedPortfolio()->Return - target) <= 1e-9);
        QVERIFY(fields->ProblemLabel()->isHidden());
        QCOMPARE(w->ExactList()->model()->columnCount(), 5);

        // A std. dev. at the hint's upper end is the highest-return portfolio.
        const QString stdDevHint = fields->StdDevField()->placeholderText();
        EnterTarget(fields->StdDevField(), stdDevHint.section(" to ", 1));
        QVERIFY(w->SelectedPortfolio());
        QCOMPARE(w->SelectedPortfolio()->Weights, f.TurningPoints.front().Weights);

        // Beyond the range: its sentence in the tab, and the selection as it was.
        EnterTarget(fields->ReturnField(), QString::number(std::ceil(high) + 5));
        QVERIFY(fields->ProblemLabel()->isVisible());
        QVERIFY2(fields->ProblemLabel()->text().startsWith("The highest return on the frontier is "),
                 qPrintable(fields->ProblemLabel()->text()));
        QCOMPARE(w->SelectedPortfolio()->Weights, f.TurningPoints.front().Weights);
        EnterTarget(fields->StdDevField(), QStringLiteral("0.01"));
        QVERIFY2(fields->ProblemLabel()->text().startsWith(
                     "No portfolio has less risk than the minimum-variance portfolio, with a std. dev. of "),
                 qPrintable(fields->ProblemLabel()->text()));
        EnterTarget(fields->ReturnField(), QStringLiteral("abc"));
        QCOMPARE(fields->ProblemLabel()->text(), QStringLiteral("Type the target return in percent, such as 8.5."));
    }

    void theSelectionSurvivesAResizeAndAnImportClearsIt()
    {
        FillRandomWalk(AssetGroup(), 6, 400, 3);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        RunOnce(*w);
        QTest::mouseClick(w->Image(), Qt::LeftButton, {}, FrontierPixel(*w));
        QVERIFY(w->SelectedPortfolio());
        const TFrontierPortfolio selected = *w->SelectedPortfolio();

        // A larger window: the chart is empty until the next run, which rings the selection again
        // where it lies on the larger chart.
        QWidget* sub = w->parentWidget();
        sub->resize(sub->size() + QSize(120, 80));
        QVERIFY(w->SelectedPortfolio());
        QCOMPARE(w->ExactList()->model()->columnCount(), 5);
        RunOnce(*w);
        QCOMPARE(w->SelectedPortfolio()->Weights, selected.Weights);
        const std::optional<TChartRing> ring = RingOf(*w, TChartExplorer::SelectionRingColor());
        QVERIFY(ring);
        const _POINTFLOAT there =
            w->Renderer().RiskReturnToXYPixelFloat(w->RunState(), selected.StdDev, selected.Return);
        QVERIFY(std::abs(ring->Centre.x() - there.x) < 0.01 && std::abs(ring->Centre.y() - there.y) < 0.01);
        QCOMPARE(w->Renderer().Picture.size(), w->Image()->size());

        // Another workbook: no selection, no ring, the table of the new assets without the column.
        Import("new.csv",
               "Date,Gold,Oil,Corn\n"
               "2024-01-02,1000,80,5\n2024-01-03,1010,79,5.1\n2024-01-04,1005,81,5.05\n"
               "2024-01-05,1020,82,5.2\n2024-01-08,1012,80,5.15\n2024-01-09,1030,83,5.3\n");
        QVERIFY(!w->SelectedPortfolio());
        QVERIFY(w->Image()->Rings().empty());
        QVERIFY(w->ExactList()->model()->columnCount() != 5);
    }

    void hoveringATableRowRingsItsAssetsMark()
    {
        FillRandomWalk(AssetGroup(), 6, 400, 9);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        RunOnce(*w);
        w->Pages()->setCurrentIndex(1);
        TReportListView* list = w->ResultsList();
        // Sorted by name: the row's own asset is ringed, wherever the sort put it.
        list->SortListViewByColumn(1);
        const int row = 3;
        const QStringList ids = Column(*list, 0);
        const int asset = ids[row].toInt() - 1;
        QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(row, 1)).center());
        QCOMPARE(w->Explorer()->PointedAsset(), std::optional<int32_t>(asset));
        QCOMPARE(HighlightedRows(*list), QList<int>{row});
        w->Pages()->setCurrentIndex(0);
        const std::optional<TChartRing> ring = RingOf(*w, TChartExplorer::AssetRingColor());
        QVERIFY(ring);
        const _POINTFLOAT mark = w->Renderer().RiskReturnToXYPixelFloat(
            w->RunState(), std::sqrt(AssetGroup().FCovariances.FData[asset][asset]),
            AssetGroup().FMeanReturns.FData[asset][0]);
        QVERIFY(std::abs(ring->Centre.x() - mark.x) < 0.01 && std::abs(ring->Centre.y() - mark.y) < 0.01);

        // The summary row stands for no asset: no ring.
        w->Pages()->setCurrentIndex(1);
        const int summary = int(Column(*list, 1).indexOf(QStringLiteral("Optimum StdDev | Sharpe")));
        QVERIFY(summary >= 0);
        QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(summary, 1)).center());
        QCOMPARE(w->Explorer()->PointedAsset(), std::nullopt);
        QVERIFY(HighlightedRows(*list).isEmpty());
        QVERIFY(!RingOf(*w, TChartExplorer::AssetRingColor()));
    }
};

QTEST_MAIN(TestChartExplorer)
#include "tst_chart_explorer.moc"
