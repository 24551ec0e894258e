// The exact long-only optimum in the optimisation window, opened by the main window's command:
// the tab "Exact optimum" filled at once, compared with each run, refreshed when the parameters
// change, sorted, tinted and copied like the results table; and the exact frontier drawn over
// the final picture of a run when the parameter asks for it.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/frm_main.h"
#include "model/BasicParams.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/results/window/ReportListView.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "support/SimulationRuns.h"
#include "widgets/WindowConventions.h"
#include "windows/frm_parameters.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

const QString NotRunYet = QStringLiteral(
    "The simulation has not run on these prices yet in this window: start it on the tab \"Feasible area chart\" to "
    "compare its best portfolios with the exact ones.");

// A pixel of the exact frontier's colour, whatever the smoothing of its edges: no palette, mark
// or line of the chart comes near it (the grey palette least of all).
bool FrontierColoured(QRgb pixel) { return qRed(pixel) >= 200 && qGreen(pixel) <= 60 && qBlue(pixel) >= 200; }

int CountFrontierPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += FrontierColoured(image.pixel(x, y));
    return count;
}

QStringList Column(const TReportListView& list, int column)
{
    QStringList texts;
    for (int r = 0; r < list.model()->rowCount(); ++r)
        texts << list.model()->index(r, column).data().toString();
    return texts;
}

void ClickHeader(TReportListView& list, int column)
{
    QHeaderView* header = list.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

}  // namespace

class TestExactOptimum : public QObject {
    Q_OBJECT
private:
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;

    // The command "Portfolio optimization" of the main window: the new window in its MDI area.
    TfrmOptimization* OpenOptimization()
    {
        return OpenChild<TfrmOptimization>(*FWindow, FWindow->actOptimizePortfolio);
    }

    // One run of random portfolios, stopped at its first refresh.
    static void RunOnce(TfrmOptimization& w)
    {
        w.ChartTypeList()->setCurrentIndex(1);
        RunSimulationFor(w, 0);
    }

private slots:
    void init()
    {
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    void cleanup() { FWindow.reset(); }

    void tabIsFilledWhenTheWindowOpens()
    {
        FillRandomWalk(AssetGroup(), 6, 400, 21);
        TMessageBoxRecorder boxes;
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        QVERIFY(boxes.Boxes().empty());
        QCOMPARE(w->Pages()->count(), 4);  // "Frontier weights" follows
        QCOMPARE(w->Pages()->tabText(2), QStringLiteral("Exact optimum"));
        QCOMPARE(HelpContextOf(w->Pages()->widget(2)), int(HelpOptimizationExact));
        QCOMPARE(w->Pages()->currentIndex(), 0);  // the window still opens on the chart

        const TReportListView& list = *w->ExactList();
        QCOMPARE(list.model()->columnCount(), 4);
        QStringList captions;
        for (int c = 0; c < 4; ++c)
            captions << list.model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, QStringList({"ID", "Asset", "Exact Min StdDev", "Exact Max Sharpe"}));
        QCOMPARE(list.model()->rowCount(), 9);
        QCOMPARE(Column(list, 1).mid(6),
                 QStringList({"Exact mean daily return", "Exact daily std. dev.", "Exact Sharpe ratio"}));
        // Each portfolio's weights add up to 100 % (within the rounding of six cells).
        for (int c : {2, 3}) {
            double sum = 0;
            for (const QString& cell : Column(list, c).mid(0, 6))
                sum += QString(cell).remove('%').toDouble();
            QVERIFY2(std::abs(sum - 100) <= 0.03, qPrintable(QString::number(sum)));
        }
        QCOMPARE(w->ExactComparisonLabel()->text(), NotRunYet);
        // The results table of this window is still empty.
        QCOMPARE(w->ResultsList()->model()->columnCount(), 0);
    }

    void aRunIsComparedAndTheFrontierDrawnOverItsPicture()
    {
        FillRandomWalk(AssetGroup(), 8, 500, 4);
        Parameters().FColorPalette = 2;  // grey: nothing of the density comes near the frontier's colour
        Parameters().FRiskFreeRate = 1.0;
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        RunOnce(*w);
        QVERIFY(!w->RunState().SimulationRunning);

        const QStringList sentences = w->ExactComparisonLabel()->text().split('\n');
        QCOMPARE(sentences.size(), 2);
        QVERIFY2(sentences[0].contains(QRegularExpression(
                     "^The simulation's best Sharpe ratio, -?[0-9.]+, (is [0-9.]+% of|matches) the exact maximum")),
                 qPrintable(sentences[0]));
        QVERIFY2(sentences[1].contains(QRegularExpression(
                     "^The simulation's least standard deviation, [0-9.]+%, (is [0-9.]+% above|matches) the exact "
                     "minimum")),
                 qPrintable(sentences[1]));

        // The line and its two marks, over the picture of the run's end.
        const TExactFrontier& f = w->ExactLongOnlyFrontier();
        QVERIFY(f.Ok() && f.MaxSharpe);
        const QImage& picture = w->Renderer().Picture;
        QVERIFY(!picture.isNull());
        QVERIFY2(CountFrontierPixels(picture) > 100, qPrintable(QString::number(CountFrontierPixels(picture))));
        for (const TExactPortfolio* p : {static_cast<const TExactPortfolio*>(&f.MinVariance),
                                         static_cast<const TExactPortfolio*>(&*f.MaxSharpe)}) {
            const _POINTFLOAT at = w->Renderer().RiskReturnToXYPixelFloat(w->RunState(), p->StdDev, p->Return);
            QVERIFY(FrontierColoured(picture.pixel(int(at.x + 0.5f), int(at.y + 0.5f))));
        }

        // Without the parameter the next run's picture has none of it.
        Parameters().FDrawLongOnlyFrontier = false;
        RunOnce(*w);
        QCOMPARE(CountFrontierPixels(w->Renderer().Picture), 0);
    }

    void parameterChangesReachTheWindowThroughTheMainWindow()
    {
        FillRandomWalk(AssetGroup(), 5, 300, 8);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        QVERIFY(w->ExactLongOnlyFrontier().MaxSharpe);
        const QString before = w->ExactList()->model()->index(5, 3).data().toString();
        QVERIFY(!before.isEmpty());

        // A rate above every asset's mean return: there is no maximum-Sharpe portfolio.
        FWindow->actParamters->trigger();
        auto* parameters = qobject_cast<TfrmParameters*>(FWindow->MdiArea()->activeSubWindow()->widget());
        QVERIFY(parameters);
        parameters->edit_RiskFreeRate->setText(QStringLiteral("500"));
        QTest::mouseClick(parameters->btnOK, Qt::LeftButton);
        QCOMPARE(w->ExactLongOnlyFrontier().RiskFreeRate, DailyRiskFreeRate(Parameters()));
        QVERIFY(!w->ExactLongOnlyFrontier().MaxSharpe);
        QCOMPARE(w->ExactComparisonLabel()->text(),
                 QStringLiteral("No asset's mean return exceeds the risk-free rate, so there is no maximum-Sharpe "
                                "(tangency) portfolio.\n") +
                     NotRunYet);
        QCOMPARE(Column(*w->ExactList(), 3), QStringList(8, QString()));
        QVERIFY(!Column(*w->ExactList(), 2).contains(QString()));
    }

    // A run is compared only with the exact optimum of its own parameters; in between the tab
    // says what the run used.
    void aRunAtOtherParametersIsNotComparedUntilTheyAreBack()
    {
        FillRandomWalk(AssetGroup(), 6, 400, 12);
        Parameters().FRiskFreeRate = 3.5;
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        RunOnce(*w);
        QVERIFY(w->ExactComparisonLabel()->text().startsWith(QStringLiteral("The simulation's best Sharpe ratio")));

        const auto setRate = [this](const QString& rate) {
            FWindow->actParamters->trigger();
            auto* parameters = qobject_cast<TfrmParameters*>(FWindow->MdiArea()->activeSubWindow()->widget());
            QVERIFY(parameters);
            parameters->edit_RiskFreeRate->setText(rate);
            QTest::mouseClick(parameters->btnOK, Qt::LeftButton);
        };
        setRate(QStringLiteral("0"));
        QCOMPARE(Parameters().FRiskFreeRate, 0.0);
        QCOMPARE(w->ExactComparisonLabel()->text(),
                 QStringLiteral("The simulation's last run used a risk-free rate of 3.5% and 360 days per year, not "
                                "the 0% and 360 in force now: a new run will compare its best portfolios with the "
                                "exact ones."));
        // The table shows the exact optimum at the rate in force.
        QCOMPARE(w->ExactLongOnlyFrontier().RiskFreeRate, 0.0);

        setRate(QStringLiteral("3.5"));
        QVERIFY2(w->ExactComparisonLabel()->text().startsWith(QStringLiteral("The simulation's best Sharpe ratio")),
                 qPrintable(w->ExactComparisonLabel()->text()));
    }

    // "Draw exact long-only frontier" changed after a run draws the run's final picture again at
    // once, without the line or with it, in the window and in the drawing it saves.
    void theFrontierOptionRedrawsTheFinalPictureAtOnce()
    {
        FillRandomWalk(AssetGroup(), 8, 500, 4);
        Parameters().FColorPalette = 2;  // grey: nothing of the density comes near the frontier's colour
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        RunOnce(*w);
        const QImage withLine = w->Renderer().Picture;
        QVERIFY(CountFrontierPixels(withLine) > 100);
        const QByteArray svgWithLine = w->Renderer().PictureSvg(QStringLiteral("t"));

        const auto setOption = [this](bool on) {
            FWindow->actParamters->trigger();
            auto* parameters = qobject_cast<TfrmParameters*>(FWindow->MdiArea()->activeSubWindow()->widget());
            QVERIFY(parameters);
            parameters->chk_DrawLongOnlyFrontier->setChecked(on);
            QTest::mouseClick(parameters->btnOK, Qt::LeftButton);
        };
        setOption(false);
        QVERIFY(!Parameters().FDrawLongOnlyFrontier);
        const QImage without = w->Renderer().Picture;
        QVERIFY(!without.isNull());
        QCOMPARE(CountFrontierPixels(without), 0);
        QVERIFY(w->Renderer().PictureSvg(QStringLiteral("t")).size() < svgWithLine.size());
        // The rest of the picture is the run's: its density, marks and line are all there.
        QCOMPARE(without.size(), withLine.size());
        QVERIFY(without != w->Renderer().ChartBitmap);

        setOption(true);
        QCOMPARE(w->Renderer().Picture, withLine);
        QCOMPARE(w->Renderer().PictureSvg(QStringLiteral("t")), svgWithLine);

        // After a resize the picture is gone; the option has nothing to draw on.
        w->parentWidget()->resize(w->parentWidget()->size() + QSize(30, 20));
        QTest::qWait(10);
        QVERIFY(w->Renderer().Picture.isNull());
        setOption(false);
        QVERIFY(w->Renderer().Picture.isNull());
    }

    void dataWithoutAnExactOptimumSayWhy()
    {
        // B repeats A's prices: the covariance matrix is singular.
        FillAssetGroup(
            AssetGroup(), {"A", "B", "C"}, {40910, 40911, 40912, 40913, 40914, 40917},
            {{10, 11, 10.5, 10.8, 11.2, 11.0}, {10, 11, 10.5, 10.8, 11.2, 11.0}, {5, 5.1, 5.3, 5.2, 5.0, 5.4}});
        TMessageBoxRecorder boxes;
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        QVERIFY(boxes.Boxes().empty());
        w->Pages()->setCurrentIndex(2);
        QCOMPARE(w->ExactComparisonLabel()->text(),
                 QStringLiteral("There is no exact long-only optimum for these data.\nThe covariance matrix is "
                                "singular: assets \"A\" and \"B\" have identical returns."));
        QVERIFY(w->ExactList()->isHidden());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        w->Copycompositiontable1Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    void exactTableSortsTintsAndCopiesLikeTheResultsTable()
    {
        FillRandomWalk(AssetGroup(), 5, 300, 8);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        w->Pages()->setCurrentIndex(2);
        TReportListView& list = *w->ExactList();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        ClickHeader(list, 1);
        ClickHeader(list, 1);  // descending by name
        QCOMPARE(list.Tag(), -2);
        QCOMPARE(list.SortArrow(1), -1);
        QCOMPARE(Column(list, 1), QStringList({"Exact Sharpe ratio", "Exact mean daily return", "Exact daily std. dev.",
                                               "Asset 5", "Asset 4", "Asset 3", "Asset 2", "Asset 1"}));
        const QColor tint(0xE6, 0xEC, 0xC0);
        QCOMPARE(list.model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), tint);
        QVERIFY(!list.model()->index(0, 2).data(Qt::BackgroundRole).isValid());

        // The pop-up menu's copy command copies the table of the tab shown, in its order.
        w->Copycompositiontable1Click();
        const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 10);  // header, eight rows, and the empty text after the last line end
        QCOMPARE(lines[0], QStringLiteral("ID\tAsset\tExact Min StdDev\tExact Max Sharpe"));
        for (int r = 0; r < 8; ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << list.model()->index(r, c).data().toString();
            QCOMPARE(lines[r + 1], cells.join('\t'));
        }
        w->Pages()->setCurrentIndex(1);
        w->Copycompositiontable1Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());  // the results table before any run
    }
};

QTEST_MAIN(TestExactOptimum)
#include "tst_exact_optimum.moc"
