// The tab "Frontier weights", "Save frontier as…" and the legend strip of the optimisation window,
// opened by the main window's command: the tab after "Exact optimum", the weights under the
// pointer, a click that selects the portfolio there, the frontier saved through the save dialog,
// and the strip below the chart that the parameters switch off.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <cmath>
#include <functional>

#include "app/frm_main.h"
#include "model/AssetGroup.h"
#include "model/BasicParams.h"
#include "model/DelimitedText.h"
#include "model/NumberFormat.h"
#include "model/Parameters.h"
#include "optimization/exact/core/FrontierExplorer.h"
#include "optimization/exact/window/FrontierWeightsChart.h"
#include "optimization/window/ChartLegendStrip.h"
#include "optimization/window/RiskReturnImage.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "support/SimulationRuns.h"
#include "widgets/FileDialogs.h"
#include "widgets/WindowConventions.h"
#include "windows/frm_parameters.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// A save dialog: checks its title and its first file type, then picks the type and the file.
TDialogStep SaveAs(const QString& title, const QString& firstType, int type, const QString& file)
{
    return [=](QDialog& dialog) {
        auto* save = qobject_cast<QFileDialog*>(&dialog);
        QVERIFY(save);
        QCOMPARE(save->windowTitle(), title);
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(save->nameFilters().value(0), firstType);
        save->selectNameFilter(save->nameFilters().value(type));
        save->selectFile(file);
        static_cast<QDialog*>(save)->accept();
    };
}

// "Save frontier as…": CSV only.
TDialogStep SaveFrontierTo(const QString& file)
{
    return SaveAs(QStringLiteral("Save frontier as"), QString::fromUtf8(CsvFilter), 0, file);
}

QAction* ActionNamed(QMenu* menu, const char* name)
{
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

// The cells of a saved table, split at the separator (the frontier's cells hold no quotes).
QList<QStringList> ReadTable(const std::string& text, QChar separator)
{
    QList<QStringList> rows;
    for (const QString& line : QString::fromStdString(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows << line.split(separator);
    return rows;
}

}  // namespace

class TestFrontierWeights : public QObject {
    Q_OBJECT
private:
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;

    TfrmOptimization* OpenOptimization()
    {
        return OpenChild<TfrmOptimization>(*FWindow, FWindow->actOptimizePortfolio);
    }

    // The window on the tab "Frontier weights", its chart shown.
    TFrontierWeightsChart* ShowWeightsTab(TfrmOptimization& w)
    {
        w.Pages()->setCurrentIndex(3);
        TFrontierWeightsChart* chart = w.FrontierWeightsChart();
        if (!QTest::qWaitForWindowExposed(chart->window()) || !chart->isVisible())
            return nullptr;
        return chart;
    }

    // Changes the parameters through their window and its OK button.
    void SetParameters(const std::function<void(TfrmParameters&)>& change)
    {
        FWindow->actParamters->trigger();
        auto* parameters = qobject_cast<TfrmParameters*>(FWindow->MdiArea()->activeSubWindow()->widget());
        QVERIFY(parameters);
        change(*parameters);
        QTest::mouseClick(parameters->btnOK, Qt::LeftButton);
    }
    void SetLegendOption(bool on)
    {
        SetParameters([on](TfrmParameters& p) { p.chk_ShowChartLegend->setChecked(on); });
    }

private slots:
    void init()
    {
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    void cleanup() { FWindow.reset(); }

    void theTabFollowsExactOptimumAndStacksTheWeights()
    {
        FillRandomWalk(AssetGroup(), 7, 400, 21);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        QCOMPARE(w->Pages()->count(), 4);
        QCOMPARE(w->Pages()->tabText(2), QStringLiteral("Exact optimum"));
        QCOMPARE(w->Pages()->tabText(3), QStringLiteral("Frontier weights"));
        QCOMPARE(HelpContextOf(w->Pages()->widget(3)), int(HelpOptimizationFrontierWeights));
        QCOMPARE(w->Pages()->currentIndex(), 0);
        TFrontierWeightsChart* chart = ShowWeightsTab(*w);
        QVERIFY(chart);
        QVERIFY(w->Pages()->widget(3)->isAncestorOf(chart));

        const TExactFrontier& frontier = w->ExactLongOnlyFrontier();
        QVERIFY(frontier.Ok());
        const TFrontierWeightsGeometry& g = chart->Geometry();
        QVERIFY(!g.Empty());
        QCOMPARE(g.TurningX.size(), frontier.TurningPoints.size());
        // Annualised axes: the std. dev. in percent a year.
        QCOMPARE(g.MaxX, frontier.TurningPoints.front().StdDev * 100 * std::sqrt(360.0));
        QVERIFY(chart->PlotArea().width() > 300 && chart->PlotArea().height() > 200);

        // The daily axes of the parameters make the chart's axis daily.
        SetParameters([](TfrmParameters& p) { p.chk_AnnualizeRetAndSD->setChecked(false); });
        QCOMPARE(chart->Geometry().MaxX, frontier.TurningPoints.front().StdDev * 100);
    }

    void hoverShowsTheWeightsAndAClickSelects()
    {
        FillRandomWalk(AssetGroup(), 6, 500, 4);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        TFrontierWeightsChart* chart = ShowWeightsTab(*w);
        QVERIFY(chart);
        const TFrontierWeightsGeometry& g = chart->Geometry();
        QVERIFY(g.TurningX.size() >= 2);
        const QRectF plot = chart->PlotArea();

        // Halfway along the frontier: the tooltip names that portfolio's weights.
        const double x = 0.5 * (g.MinX + g.MaxX);
        const QPoint at(int(std::lround(chart->PixelOfX(x))), int(plot.center().y()));
        const std::optional<TFrontierPortfolio> under = chart->PortfolioAt(at);
        QVERIFY(under);
        // Within a pixel of the std. dev. asked for.
        const double perPixel = (g.MaxX - g.MinX) / plot.width();
        QVERIFY(std::abs(under->StdDev * g.AxisScale - x) <= perPixel);
        QTest::mouseMove(chart, at);
        QTRY_VERIFY(QToolTip::isVisible());
        const QString tip = QToolTip::text();
        QCOMPARE(tip, chart->TooltipAt(at));
        QVERIFY2(tip.startsWith(QStringLiteral("Std. dev. ")), qPrintable(tip));
        std::size_t largest = 0;
        for (std::size_t i = 0; i < under->Weights.size(); ++i)
            if (under->Weights[i] > under->Weights[largest])
                largest = i;
        QVERIFY2(tip.split('\n').value(2).startsWith(QString::fromStdString(AssetGroup().Items[largest]->FName) + ':'),
                 qPrintable(tip));
        // Outside the plot nothing is shown.
        QVERIFY(chart->TooltipAt(QPoint(2, 2)).isEmpty());

        // A click selects that portfolio for the whole window.
        QVERIFY(!w->SelectedPortfolio());
        QSignalSpy changed(w, &TfrmOptimization::SelectedPortfolioChanged);
        QTest::mouseClick(chart, Qt::LeftButton, {}, at);
        QCOMPARE(changed.count(), 1);
        QVERIFY(w->SelectedPortfolio());
        QCOMPARE(w->SelectedPortfolio()->Weights, under->Weights);
        QCOMPARE(w->SelectedPortfolio()->StdDev, under->StdDev);

        // At the left edge, the minimum-variance portfolio.
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(int(plot.left()) + 1, int(plot.center().y())));
        QCOMPARE(changed.count(), 2);
        const double leftX = g.MinX + perPixel * (int(plot.left()) + 1 - plot.left());
        QVERIFY(std::abs(w->SelectedPortfolio()->StdDev * g.AxisScale - leftX) <= perPixel);
        // A click outside the plot changes nothing.
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(changed.count(), 2);
    }

    void saveFrontierAsWritesATableThatLoadsBack()
    {
        FillRandomWalk(AssetGroup(), 5, 400, 9);
        SetFormatSettings(TFormatSettings::German());
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        const TExactFrontier frontier = w->ExactLongOnlyFrontier();
        QVERIFY(frontier.Ok());
        const QString fromChart = QString::fromStdString((FFolder.Path() / "chart-menu.csv").string());
        const QString fromTab = QString::fromStdString((FFolder.Path() / "tab-menu.csv").string());
        QAction* chartCommand = ActionNamed(w->PopupMenu(), "Savefrontieras1");
        QVERIFY(chartCommand);
        QCOMPARE(chartCommand->text(), QString::fromUtf8("Save &frontier as\u2026"));
        QVERIFY(ShowWeightsTab(*w));
        QAction* tabCommand = ActionNamed(w->FrontierWeightsChart()->PopupMenu(), "SaveFrontierFromWeights");
        QVERIFY(tabCommand);
        {
            TDialogScript dialogs;
            TMessageBoxRecorder boxes;
            dialogs.Then(SaveFrontierTo(fromChart)).Then(SaveFrontierTo(fromTab));
            chartCommand->trigger();
            tabCommand->trigger();
            QVERIFY(dialogs.AllStepsUsed());
            QVERIFY(boxes.Boxes().empty());
        }
        const std::string saved = ReadTextFile(fromChart.toStdString());
        QCOMPARE(ReadTextFile(fromTab.toStdString()), saved);

        // The locale's separator and decimal mark; every number reads back to the portfolio's.
        const QList<QStringList> rows = ReadTable(saved, ';');
        const std::vector<TFrontierPortfolio> sample = SampleFrontier(frontier, 100);
        QCOMPARE(rows.size(), qsizetype(sample.size() + 1));
        const std::size_t n = AssetGroup().Items.size();
        QCOMPARE(rows[0].value(0), QStringLiteral("Daily return"));
        QCOMPARE(rows[0].value(5), QString::fromStdString(AssetGroup().Items[0]->FName));
        for (std::size_t j = 0; j < sample.size(); ++j) {
            const QStringList& row = rows[qsizetype(j + 1)];
            QCOMPARE(row.size(), qsizetype(5 + n));
            const auto value = [&](int column) {
                double v = std::nan("");
                TryParseFloat(row[column].toStdString(), v, TFormatSettings::German());
                return v;
            };
            QCOMPARE(value(0), sample[j].Return);
            QCOMPARE(value(1), sample[j].Return * 360);
            QCOMPARE(value(2), sample[j].StdDev);
            for (std::size_t i = 0; i < n; ++i)
                QCOMPARE(value(int(5 + i)), sample[j].Weights[i]);
        }
    }

    // "Save chart as…" writes the chart at its size shown, as a PNG picture or an SVG drawing, and
    // the copy command puts the same picture on the clipboard.
    void theChartIsSavedAndCopiedAsShown()
    {
        FillRandomWalk(AssetGroup(), 5, 300, 3);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        TFrontierWeightsChart* chart = ShowWeightsTab(*w);
        QVERIFY(chart);
        const QString png = QString::fromStdString((FFolder.Path() / "weights.png").string());
        const QString svg = QString::fromStdString((FFolder.Path() / "weights.svg").string());
        const auto saveAs = [](const QString& file, int type) {
            return SaveAs(QStringLiteral("Save chart as"), QString::fromUtf8(PngFilter), type, file);
        };
        QAction* command = ActionNamed(chart->PopupMenu(), "SaveFrontierWeightsChart");
        QVERIFY(command);
        {
            TDialogScript dialogs;
            dialogs.Then(saveAs(png, 0)).Then(saveAs(svg, 1));
            command->trigger();
            command->trigger();
            QVERIFY(dialogs.AllStepsUsed());
        }
        const QImage saved(png);
        QCOMPARE(saved.size(), chart->size());
        const QString drawing = QString::fromStdString(ReadTextFile(svg.toStdString()));
        QVERIFY2(drawing.contains(QStringLiteral("width=\"%1\"").arg(chart->width())), qPrintable(drawing.left(400)));
        QVERIFY(drawing.contains(QStringLiteral("Weights along the exact frontier")));

        QAction* copy = ActionNamed(chart->PopupMenu(), "CopyFrontierWeightsChart");
        QVERIFY(copy);
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), chart->size());
    }

    // The strip lies below the image, which keeps its design size: the window is taller by the
    // strip while it is shown, and shrinks or grows by it when the option changes, so that the
    // picture of the chart stays.
    void theLegendStripIsBelowTheImageAndTheWindowFollowsTheOption()
    {
        FillRandomWalk(AssetGroup(), 6, 400, 12);
        TfrmOptimization* w = OpenOptimization();
        QVERIFY(w);
        TChartLegendStrip* strip = w->LegendStrip();
        auto* image = static_cast<TRiskReturnImage*>(w->Image());
        QVERIFY(strip->isVisible());
        QCOMPARE(image->size(), QSize(754, 406));
        const int room = strip->height() + 2;
        QCOMPARE(w->size(), QSize(784, 495 + room));
        QCOMPARE(strip->geometry().top(), image->geometry().bottom() + 3);
        QCOMPARE(strip->width(), image->width());
        QVERIFY(strip->mapTo(w, strip->rect().bottomLeft()).y() < w->StartButton()->mapTo(w, QPoint(0, 0)).y());
        // What the chart draws with the default parameters, in the order of the strip.
        QList<TChartLegendSymbol> symbols;
        for (const TChartLegendItem& item : strip->Items()) {
            symbols << item.Symbol;
            QVERIFY(!item.Meaning.isEmpty());
        }
        QCOMPARE(symbols, QList<TChartLegendSymbol>({TChartLegendSymbol::Density, TChartLegendSymbol::Asset,
                                                     TChartLegendSymbol::AllocationLine, TChartLegendSymbol::ShortSales,
                                                     TChartLegendSymbol::Exact, TChartLegendSymbol::Diamond,
                                                     TChartLegendSymbol::Star}));
        strip->repaint();
        QVERIFY(!strip->Items().front().Place.isEmpty());
        QVERIFY(image->HasPicture());
        const QImage before = w->Renderer().Picture;

        // Off: the strip goes, the window is as the chart was laid out, the picture stays.
        SetLegendOption(false);
        QVERIFY(!Parameters().FShowChartLegend);
        QVERIFY(!strip->isVisible());
        QCOMPARE(w->size(), QSize(784, 495));
        QCOMPARE(image->size(), QSize(754, 406));
        QVERIFY(image->HasPicture());
        QCOMPARE(w->Renderer().Picture, before);

        // A new window opens without it; on again, both windows show it and grow by it.
        TfrmOptimization* second = OpenOptimization();
        QVERIFY(second && second != w);
        QVERIFY(!second->LegendStrip()->isVisible());
        QCOMPARE(second->size(), QSize(784, 495));
        QCOMPARE(second->Image()->size(), QSize(754, 406));
        SetLegendOption(true);
        QVERIFY(strip->isVisibleTo(w) && second->LegendStrip()->isVisibleTo(second));
        QCOMPARE(w->size(), QSize(784, 495 + room));
        QCOMPARE(image->size(), QSize(754, 406));
        QCOMPARE(w->Renderer().Picture, before);

        // A window the user has made larger keeps the image's size too.
        w->parentWidget()->resize(w->parentWidget()->size() + QSize(60, 40));
        const QSize larger = image->size();
        SetLegendOption(false);
        QCOMPARE(image->size(), larger);

        // The options of the chart decide the items: no exact frontier, no diamond or star.
        Parameters().FDrawLongOnlyFrontier = false;
        w->ParametersChanged();
        for (const TChartLegendItem& item : strip->Items())
            QVERIFY(item.Symbol != TChartLegendSymbol::Exact && item.Symbol != TChartLegendSymbol::Star);
    }
};

QTEST_MAIN(TestFrontierWeights)
#include "tst_frontier_weights.moc"
