#include "optimization/window/frm_optimization.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "model/AssetGroup.h"
#include "model/DataHealth.h"
#include "model/Parameters.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/core/FastSimulation.h"
#include "optimization/exact/core/WeightLimitsFile.h"
#include "optimization/exact/window/FrontierTargetFields.h"
#include "optimization/exact/window/FrontierWeightsChart.h"
#include "optimization/exact/window/SaveFrontier.h"
#include "optimization/results/core/ResultsTable.h"
#include "optimization/results/window/ReportListView.h"
#include "optimization/window/ChartExplorer.h"
#include "optimization/window/ChartLegendStrip.h"
#include "optimization/window/OptimizationRunHost.h"
#include "optimization/window/RiskReturnImage.h"
#include "widgets/ControlAnchors.h"
#include "widgets/FileDialogs.h"
#include "widgets/HighlightedTab.h"
#include "widgets/MdiChildPlacement.h"
#include "widgets/MessageBoxes.h"
#include "widgets/SimulationGuard.h"
#include "widgets/WindowConventions.h"

namespace pelmora {

namespace {
constexpr QSize ClientSize(784, 495);
// The room the legend strip takes below the chart image.
constexpr int LegendSpacing = 2;
constexpr int LegendRoom = TChartLegendStrip::StripHeight + LegendSpacing;
constexpr QSize PagesDesignSize(768, 479);

// On the chart's bar after an import, until the next run starts.
constexpr const char* NewPricesText = "New prices were loaded; the next run will use them.";

// A filled rectangle without outline.
class TFilledShape : public QWidget {
public:
    explicit TFilledShape(const QColor& color) : FColor(color) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), FColor); }

private:
    QColor FColor;
};

QLabel* WhiteLabel(const char* name, const QString& text, bool bold)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// Marks the process as running a simulation for as long as it lives.
class TSimulationRunningScope {
public:
    TSimulationRunningScope() { SetSimulationRunning(true); }
    ~TSimulationRunningScope() { SetSimulationRunning(false); }
    TSimulationRunningScope(const TSimulationRunningScope&) = delete;
    TSimulationRunningScope& operator=(const TSimulationRunningScope&) = delete;
};
}  // namespace

TfrmOptimization::TfrmOptimization(TAssetGroup& group, TParameters& params, QWidget* parent)
    : QWidget(parent), FGroup(group), FParams(params), FHost(std::make_unique<TOptimizationRunHost>(*this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmOptimization"));
    setWindowTitle(QStringLiteral("Portfolio optimization"));
    setFont(WindowFont());
    SetHelpContext(this, HelpOptimization);
    resize(OpeningSize());
    BuildControls();
    connect(this, &TfrmOptimization::SelectedPortfolioChanged, this, [this] {
        FillExactTable();
        img_RiskReturnGraph->update();
    });
}

TfrmOptimization::~TfrmOptimization() = default;

QSize TfrmOptimization::sizeHint() const { return OpeningSize(); }

QSize TfrmOptimization::OpeningSize() const { return ClientSize + QSize(0, FParams.FShowChartLegend ? LegendRoom : 0); }

void TfrmOptimization::BuildControls()
{
    pages_Portfolio = new QTabWidget;
    pages_Portfolio->setObjectName(QStringLiteral("pages_Portfolio"));
    (new TControlAnchors(this, ClientSize))->Place(pages_Portfolio, {QPoint(8, 8), PagesDesignSize}, akAll);

    tab_FeasibleArea = new QWidget;
    tab_FeasibleArea->setObjectName(QStringLiteral("tab_FeasibleArea"));
    SetHelpContext(tab_FeasibleArea, HelpOptimization);
    pages_Portfolio->addTab(tab_FeasibleArea, QStringLiteral("Feasible area chart"));
    tab_Optimization = new QWidget;
    tab_Optimization->setObjectName(QStringLiteral("tab_Optimization"));
    SetHelpContext(tab_Optimization, HelpOptimizationResults);
    pages_Portfolio->addTab(tab_Optimization, QStringLiteral("Portfolio optimization"));
    SetTabHighlighted(pages_Portfolio, tab_Optimization);
    tab_ExactOptimum = new QWidget;
    tab_ExactOptimum->setObjectName(QStringLiteral("tab_ExactOptimum"));
    SetHelpContext(tab_ExactOptimum, HelpOptimizationExact);
    pages_Portfolio->addTab(tab_ExactOptimum, QStringLiteral("Exact optimum"));
    tab_FrontierWeights = new QWidget;
    tab_FrontierWeights->setObjectName(QStringLiteral("tab_FrontierWeights"));
    SetHelpContext(tab_FrontierWeights, HelpOptimizationFrontierWeights);
    pages_Portfolio->addTab(tab_FrontierWeights, QStringLiteral("Frontier weights"));

    auto* chartPage = new TControlAnchors(tab_FeasibleArea, pages_Portfolio, PagesDesignSize);
    img_RiskReturnGraph = new TRiskReturnImage;
    img_RiskReturnGraph->setObjectName(QStringLiteral("img_RiskReturnGraph"));
    img_RiskReturnGraph->SetPicture(&FRenderer.Picture);
    img_RiskReturnGraph->setContextMenuPolicy(Qt::CustomContextMenu);
    // The image over the legend strip. The window opens taller by the strip, so that the image has
    // its design size with the strip as without it.
    auto* chartArea = new QWidget;
    chartArea->setObjectName(QStringLiteral("ChartArea"));
    auto* chartLayout = new QVBoxLayout(chartArea);
    // At the page's corner, with the image's offset as the margin, so that the image lies where it
    // would lie on the page itself.
    chartLayout->setContentsMargins(3, 3, 0, 0);
    chartLayout->setSpacing(LegendSpacing);
    chartLayout->addWidget(img_RiskReturnGraph, 1);
    strip_Legend = new TChartLegendStrip(FParams);
    chartLayout->addWidget(strip_Legend);
    strip_Legend->setVisible(FParams.FShowChartLegend);
    chartPage->Place(chartArea, {0, 0, 3 + 754, 3 + 406}, akAll);

    Shape3 = new TFilledShape(QColor(90, 123, 194));
    Shape3->setObjectName(QStringLiteral("Shape3"));
    chartPage->Place(Shape3, {3, 413, 754, 35}, akLeftRightBottom);
    Shape4 = new TFilledShape(QColor(47, 73, 128));
    Shape4->setObjectName(QStringLiteral("Shape4"));
    chartPage->Place(Shape4, {3, 413, 10, 35}, akLeftBottom);

    Label4 = WhiteLabel("Label4", QStringLiteral("Chart type:"), true);
    chartPage->Place(Label4, {21, 423, 63, 13}, akLeftBottom);
    lst_PortfolioChartType = new QComboBox;
    lst_PortfolioChartType->setObjectName(QStringLiteral("lst_PortfolioChartType"));
    lst_PortfolioChartType->setEditable(false);
    Label4->setBuddy(lst_PortfolioChartType);
    chartPage->Place(lst_PortfolioChartType, {95, 420, 179, 21}, akLeftBottom);
    btn_StartDrawing = new QPushButton(QStringLiteral("Start simulation"));
    btn_StartDrawing->setObjectName(QStringLiteral("btn_StartDrawing"));
    connect(btn_StartDrawing, &QPushButton::clicked, this, &TfrmOptimization::btn_StartDrawingClick);
    chartPage->Place(btn_StartDrawing, {283, 418, 117, 25}, akLeftBottom);
    lbl_Status = WhiteLabel("lbl_Status", QString(), false);
    lbl_Status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    chartPage->Place(lbl_Status, {411, 424, 337, 13}, akLeftRightBottom);

    listview_Results = new TReportListView;
    listview_Results->setObjectName(QStringLiteral("listview_Results"));
    listview_Results->setContextMenuPolicy(Qt::CustomContextMenu);
    (new TControlAnchors(tab_Optimization, pages_Portfolio, PagesDesignSize))
        ->Place(listview_Results, {13, 13, 731, 425}, akAll);

    // The exact optimum: its sentences, as many lines as they take, above a table that fills
    // the rest of the place the results table takes on its tab.
    auto* exactArea = new QWidget;
    exactArea->setObjectName(QStringLiteral("ExactArea"));
    (new TControlAnchors(tab_ExactOptimum, pages_Portfolio, PagesDesignSize))
        ->Place(exactArea, {13, 13, 731, 425}, akAll);
    auto* exactLayout = new QVBoxLayout(exactArea);
    exactLayout->setContentsMargins(0, 0, 0, 0);
    exactLayout->setSpacing(10);
    lbl_ExactComparison = new QLabel;
    lbl_ExactComparison->setObjectName(QStringLiteral("lbl_ExactComparison"));
    lbl_ExactComparison->setTextFormat(Qt::PlainText);
    lbl_ExactComparison->setWordWrap(true);
    lbl_ExactComparison->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_ExactComparison->setTextInteractionFlags(Qt::TextSelectableByMouse);
    exactLayout->addWidget(lbl_ExactComparison);
    listview_Exact = new TReportListView;
    listview_Exact->setObjectName(QStringLiteral("listview_Exact"));
    listview_Exact->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto choose = [this](const TFrontierPortfolio& portfolio) { SelectFrontierPortfolio(portfolio); };
    FTargets = new TFrontierTargetFields(FExactFrontier, FParams, choose);
    exactLayout->addWidget(FTargets);
    exactLayout->addWidget(listview_Exact, 1);
    exactLayout->addStretch(0);  // keeps the sentences at the top when the table is hidden

    FExplorer = new TChartExplorer(
        img_RiskReturnGraph, [this] { return ChartScene(); },
        [this]() -> const std::optional<TFrontierPortfolio>& { return FSelected; }, choose);
    FExplorer->AddTable(listview_Results);
    FExplorer->AddTable(listview_Exact);

    chart_FrontierWeights = new TFrontierWeightsChart;
    chart_FrontierWeights->setObjectName(QStringLiteral("chart_FrontierWeights"));
    (new TControlAnchors(tab_FrontierWeights, pages_Portfolio, PagesDesignSize))
        ->Place(chart_FrontierWeights, {3, 3, 754, 445}, akAll);
    connect(chart_FrontierWeights, &TFrontierWeightsChart::PortfolioClicked, this,
            &TfrmOptimization::SelectFrontierPortfolio);
    connect(this, &TfrmOptimization::SelectedPortfolioChanged, chart_FrontierWeights,
            [this] { chart_FrontierWeights->SetSelected(FSelected); });

    popupOptimization = new QMenu(this);
    popupOptimization->setObjectName(QStringLiteral("popupOptimization"));
    Copycharttoclipboard1 =
        popupOptimization->addAction(QStringLiteral("Copy feasible portfolios &chart to clipboard"));
    Copycharttoclipboard1->setObjectName(QStringLiteral("Copycharttoclipboard1"));
    Copycompositiontable1 = popupOptimization->addAction(QStringLiteral("Copy composition &table to clipboard"));
    Copycompositiontable1->setObjectName(QStringLiteral("Copycompositiontable1"));
    connect(Copycharttoclipboard1, &QAction::triggered, this, &TfrmOptimization::Copycharttoclipboard1Click);
    connect(Copycompositiontable1, &QAction::triggered, this, &TfrmOptimization::Copycompositiontable1Click);
    popupOptimization->addSeparator();
    Savechartas1 = popupOptimization->addAction(QString::fromUtf8("Save chart &as\u2026"));
    Savechartas1->setObjectName(QStringLiteral("Savechartas1"));
    Savetableas1 = popupOptimization->addAction(QString::fromUtf8("Save ta&ble as\u2026"));
    Savetableas1->setObjectName(QStringLiteral("Savetableas1"));
    connect(Savechartas1, &QAction::triggered, this, &TfrmOptimization::Savechartas1Click);
    connect(Savetableas1, &QAction::triggered, this, &TfrmOptimization::Savetableas1Click);
    Savefrontieras1 = popupOptimization->addAction(QString::fromUtf8(SaveFrontierCommand));
    Savefrontieras1->setObjectName(QStringLiteral("Savefrontieras1"));
    connect(Savefrontieras1, &QAction::triggered, this, &TfrmOptimization::Savefrontieras1Click);
    connect(img_RiskReturnGraph, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupOptimization->popup(img_RiskReturnGraph->mapToGlobal(pos)); });
    connect(listview_Results, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupOptimization->popup(listview_Results->viewport()->mapToGlobal(pos)); });
    connect(listview_Exact, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupOptimization->popup(listview_Exact->viewport()->mapToGlobal(pos)); });
}

void TfrmOptimization::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmOptimization::FormShow()
{
    pages_Portfolio->setCurrentWidget(tab_FeasibleArea);
    SizeChildWindow(this, OpeningSize());
    PlaceChildWindow(this);
    FRunState.SimulationRunning = false;
    FRunState.ImageCopyInProgress = false;
    FRenderer.ChartBitmap = QImage();

    {
        const QSignalBlocker quiet(lst_PortfolioChartType);
        lst_PortfolioChartType->clear();
        lst_PortfolioChartType->addItem(QStringLiteral("Exhaustive combinations"));
        lst_PortfolioChartType->addItem(QStringLiteral("Random portfolios"));
        lst_PortfolioChartType->setCurrentIndex(0);
    }

    // More assets than observations make the covariance matrix singular: said at once from the
    // two counts, before any work that grows with the square of the asset count.
    if (int64_t(FGroup.FCount) > int64_t(FGroup.FDates.FRowCount))
        lbl_Status->setText(QString::fromStdString(
            Format("More assets than observations (%.0n assets, %.0n observations): the covariance matrix is singular.",
                   {double(FGroup.FCount), double(FGroup.FDates.FRowCount)})));

    // The exact optimum needs no simulation: its tab is filled at once.
    RefreshExactOptimum();
    ShowLegendStrip();

    // The empty chart with its grid and labels. Bounds that cannot be computed (one asset, or
    // all means equal) are reported; the window opens all the same, with an empty image.
    try {
        DrawEmptyChart();
    } catch (const std::exception& e) {
        ShowErrorBox(this, QString::fromStdString(e.what()));
    }
}

void TfrmOptimization::DrawEmptyChart()
{
    FShownCounts.Release();
    FAssetMarksShown = false;
    FRenderer.ClearPicture();
    ShowPicture();
    LoadImageBasicParameters_Markowitz(FRunState, FGroup, img_RiskReturnGraph->width(), img_RiskReturnGraph->height());
    FRenderer.ClearImageAndDrawBasicFeatures(FRunState, FParams, img_RiskReturnGraph->size());
    FRenderer.ShowChartBitmap();
    ShowPicture();
}

void TfrmOptimization::ShowPicture() { img_RiskReturnGraph->update(); }

void TfrmOptimization::closeEvent(QCloseEvent* event)
{
    // The run executes inside this window's button handler; the window must outlive it.
    if (FRunState.SimulationRunning) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmOptimization::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (FShown && !FLegendRelayout && event->oldSize().isValid() && event->oldSize() != event->size())
        ChartImageResized();
}

void TfrmOptimization::ChartImageResized()
{
    // The picture no longer fits the image; it stays empty until the next redraw.
    FRenderer.ClearPicture();
    FFinalPicture = {};
    FShownCounts.Release();
    ShowPicture();
}

void TfrmOptimization::ShowLegendStrip()
{
    const bool show = FParams.FShowChartLegend;
    if (strip_Legend->isVisibleTo(this) == show)
        return;
    const QSize before = img_RiskReturnGraph->size();
    strip_Legend->setVisible(show);
    // A maximised window keeps its size; the image then takes or gives the strip's room.
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    if (!frame->isMaximized()) {
        FLegendRelayout = true;
        SizeChildWindow(this, size() + QSize(0, show ? LegendRoom : -LegendRoom));
        FLegendRelayout = false;
    }
    img_RiskReturnGraph->parentWidget()->layout()->activate();
    if (FShown && img_RiskReturnGraph->size() != before)
        ChartImageResized();
}

void TfrmOptimization::btn_StartDrawingClick()
{
    const bool stopRequest = FRunState.SimulationRunning;
    if (stopRequest) {
        // The Stop request: the running loop ends after its current turn.
        FRunState.SimulationRunning = false;
    } else {
        if (AnySimulationRunning()) {
            ShowMessage(this, QString::fromLatin1(SimulationRunningText), QString::fromLatin1(SimulationRunningCaption),
                        TBoxIcon::Warning);
            return;
        }
        lbl_Status->clear();
        FFinalPicture = {};
        try {
            const TSimulationRunningScope running;
            FeasibleArea_Markowitz_DrawingSequence();
        } catch (const std::exception& e) {
            ShowErrorBox(this, QString::fromStdString(e.what()));
            return;
        }
    }
    if (stopRequest) {
        // The run's final redraw replaces this drawing at once; the click that started the run
        // draws the frontiers over the final picture.
        if (FParams.FDrawShortSalesFrontier)
            DrawFrontier();
        return;
    }
    FFinalPicture = FRenderer.ShownPicture();
    FRunFrontier = FExactFrontier;
    FRunUnlimitedFrontier = FUnlimitedFrontier;
    ShowFinalPicture();
}

void TfrmOptimization::ShowFinalPicture()
{
    FRenderer.Show(FFinalPicture);
    FShortSalesFrontierShown = FParams.FDrawShortSalesFrontier;
    FLongOnlyFrontierShown = FParams.FDrawLongOnlyFrontier;
    if (FShortSalesFrontierShown)
        FRenderer.DrawFrontier(FRunState, FGroup);
    // Over everything else; within weight limits, the frontier without them dashed underneath,
    // so that the cost of the limits shows.
    if (FLongOnlyFrontierShown) {
        FRenderer.DrawUnlimitedExactFrontier(FRunState, FRunUnlimitedFrontier);
        FRenderer.DrawExactFrontier(FRunState, FRunFrontier);
    }
    ShowPicture();
}

void TfrmOptimization::ParametersChanged()
{
    RefreshExactOptimum();
    ShowLegendStrip();
    if (FRunState.SimulationRunning || FFinalPicture.IsNull())
        return;
    if (FShortSalesFrontierShown != FParams.FDrawShortSalesFrontier ||
        FLongOnlyFrontierShown != FParams.FDrawLongOnlyFrontier)
        ShowFinalPicture();
}

void TfrmOptimization::FeasibleArea_Markowitz_DrawingSequence()
{
    pelmora::FastFeasibleAreaSimulation(FRunState, FGroup, FParams, *FHost);
}

void TfrmOptimization::CopyDensityMatrixToImage()
{
    FRenderer.CopyDensityMatrixToImage(FRunState, FGroup, FParams, img_RiskReturnGraph->size());
    FShownCounts = FRunState.DensityMatrix;
    FAssetMarksShown = FParams.FShowIndividualAssets && !FRenderer.Picture.isNull();
    ShowPicture();
}

void TfrmOptimization::DrawFrontier()
{
    FRenderer.DrawFrontier(FRunState, FGroup);
    ShowPicture();
}

void TfrmOptimization::CopyResultsToListView()
{
    listview_Results->SetTable(ResultsTableColumns(), ResultsTableRows(FGroup));
    FSimulatedOptima =
        TSimulatedOptima{FGroup.SharpeOptimum, FGroup.StdDevOptimum, FParams.FRiskFreeRate, FParams.FDaysPerYear};
    RefreshExactOptimum();
}

void TfrmOptimization::WorkbookReplaced()
{
    FExplorer->Reset();
    ClearSelectedPortfolio();
    FSimulatedOptima.reset();
    FFinalPicture = {};
    FRunFrontier = {};
    FRunUnlimitedFrontier = {};
    listview_Results->SetTable({}, {});
    RefreshExactOptimum();
    try {
        DrawEmptyChart();
    } catch (const std::exception&) {
        // Prices whose bounds cannot be computed leave the image empty; Start reports why.
    }
    lbl_Status->setText(QString::fromUtf8(NewPricesText));
}

void TfrmOptimization::WeightLimitsChanged()
{
    ClearSelectedPortfolio();
    RefreshExactOptimum();
    if (FRunState.SimulationRunning || FFinalPicture.IsNull())
        return;
    // The last run's picture with the frontiers of the new limits over it.
    FRunFrontier = FExactFrontier;
    FRunUnlimitedFrontier = FUnlimitedFrontier;
    ShowFinalPicture();
}

void TfrmOptimization::RefreshExactOptimum()
{
    std::vector<std::string> names;
    for (const auto& asset : FGroup.Items)
        names.push_back(asset->FName);
    FLimits = WeightLimitsFor(FParams.FWeightLimits, names);
    FExactFrontier = ExactFrontier(FGroup, FParams, FLimits);
    FUnlimitedFrontier = LimitsInForce() ? ExactFrontier(FGroup, FParams) : TExactFrontier();
    std::string text;
    // Doubtful input (a covariance matrix that is not positive semi-definite or ill-conditioned,
    // too few observations) is said first, with its cause and a remedy.
    if (FGroup.FHealth)
        if (const std::optional<std::string> doubt = DoubtfulInputSentence(*FGroup.FHealth))
            text = *doubt;
    for (const std::string& sentence :
         ExactOptimumSentences(FExactFrontier, FSimulatedOptima, FParams, WeightLimitsDescription(FLimits, names)))
        text += (text.empty() ? "" : "\n") + sentence;
    lbl_ExactComparison->setText(QString::fromStdString(text));
    FillExactTable();
    listview_Exact->setVisible(FExactFrontier.Ok());
    FTargets->FrontierChanged();
    FTargets->setVisible(FExactFrontier.Ok());
    chart_FrontierWeights->SetFrontier(FExactFrontier, names, FParams);
    strip_Legend->Refresh(LimitsInForce());
}

void TfrmOptimization::FillExactTable()
{
    if (!FExactFrontier.Ok())
        listview_Exact->SetTable({}, {});
    else if (FSelected)
        listview_Exact->SetTable(ExactOptimumColumnsWithSelected(),
                                 ExactOptimumRowsWithSelected(FGroup, FExactFrontier, *FSelected));
    else
        listview_Exact->SetTable(ExactOptimumColumns(), ExactOptimumRows(FGroup, FExactFrontier));
}

TChartScene TfrmOptimization::ChartScene() const
{
    TChartScene scene;
    scene.State = &FRunState;
    scene.Width = FRenderer.Picture.width();
    scene.Height = FRenderer.Picture.height();
    scene.Group = &FGroup;
    scene.Params = &FParams;
    scene.AssetMarks = FAssetMarksShown;
    scene.Density = FShownCounts.Empty() ? nullptr : &FShownCounts;
    // The exact frontier is drawn over the final picture of a run only.
    scene.Frontier = FLongOnlyFrontierShown && !FFinalPicture.IsNull() ? &FRunFrontier : nullptr;
    return scene;
}

void TfrmOptimization::SelectFrontierPortfolio(const TFrontierPortfolio& portfolio)
{
    FSelected = portfolio;
    emit SelectedPortfolioChanged();
}

void TfrmOptimization::ClearSelectedPortfolio()
{
    if (!FSelected)
        return;
    FSelected.reset();
    emit SelectedPortfolioChanged();
}

TReportListView* TfrmOptimization::ShownTable() const
{
    return pages_Portfolio->currentWidget() == tab_ExactOptimum ? listview_Exact : listview_Results;
}

void TfrmOptimization::Copycharttoclipboard1Click()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (FRenderer.Picture.isNull())
        clipboard->clear();
    else
        clipboard->setImage(FRenderer.Picture);
}

void TfrmOptimization::Savechartas1Click()
{
    SaveChartAs(this, QStringLiteral("feasible-portfolios"), FRenderer.Picture,
                [this] { return FRenderer.PictureSvg(QStringLiteral("Feasible portfolios")); });
}

void TfrmOptimization::Savetableas1Click()
{
    // The table of the page shown, as the copy command takes it.
    TReportListView* table = ShownTable();
    if (table->ListModel()->Columns().empty()) {
        // Before the first run the list has no columns: an empty table.
        SaveTableAs(this, QString(), {});
        return;
    }
    SaveTableAs(this,
                table == listview_Exact ? QStringLiteral("exact-optimum") : QStringLiteral("portfolio-composition"),
                [table](TDelimitedTextFormat format) { return table->Text(format); });
}

void TfrmOptimization::Savefrontieras1Click()
{
    // The tab "Frontier weights" holds the exact frontier with the assets' names.
    chart_FrontierWeights->SaveFrontierAs();
}

void TfrmOptimization::Copycompositiontable1Click()
{
    try {
        if (const std::optional<std::string> text = ShownTable()->TabSeparatedText())
            QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    } catch (...) {
        // A table that cannot be copied leaves the clipboard as it was.
    }
}

}  // namespace pelmora
