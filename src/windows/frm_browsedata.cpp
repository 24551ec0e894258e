/*
 * Builds and fills a window that browses an asset group's data on five tabbed pages: a prices
 * chart, grids of prices, returns and return correlations, and a data-health report. The
 * constructor only lays out the controls, each placed by design-size anchors; the data is read
 * once, at the first show, when FormShow takes a snapshot of the group and fills the asset list,
 * the three grid models and the health page, each step in its own try block. Choosing an asset in
 * the combo box turns that asset's prices into chart points. Context menus copy or save the chart
 * and tables; the grid menu is shared by three grids and remembers in FMenuGrid which one opened
 * it.
 */
#include "windows/frm_browsedata.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/AssetGroup.h"
#include "widgets/ControlAnchors.h"
#include "widgets/DayNumbers.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FileDialogs.h"
#include "widgets/MdiChildPlacement.h"
#include "widgets/WindowConventions.h"
#include "windows/BrowseGridModel.h"
#include "windows/BrowseGridView.h"
#include "windows/BrowseSnapshot.h"
#include "windows/DataHealthModel.h"
#include "windows/PriceChartView.h"

namespace pelmora {

namespace {
// The window's client size in design pixels; it is used for the first resize, for sizeHint, as the
// anchors' design size and again in FormShow.
constexpr QSize ClientSize(784, 512);
// The tab control's design size: placed at (8, 8) it leaves an 8-pixel margin on every side of the
// client, as 8 + 768 + 8 = 784 and 8 + 496 + 8 = 512. Each page's anchors use it as their design
// size.
constexpr QSize PagesDesignSize(768, 496);

const char* const CorrelationsNote =
    "Note: Correlations are calculated employing pairwise samples. Standard deviations are "
    "sample-adjusted, Covariances are not sample-adjusted.";

// Appends the page as the last tab, so the tabs appear in the order of the calls; the tab widget
// takes ownership of the page.
QWidget* NewPage(QTabWidget* pages, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    pages->addTab(page, caption);
    return page;
}

// The custom context menu policy makes each grid emit customContextMenuRequested, which
// BuildControls connects to the shared popup_Prices menu.
TBrowseGridView* NewGrid(const char* name, TBrowseGridModel* model)
{
    auto* grid = new TBrowseGridView;
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetGridModel(model);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

void PutTextOnClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
}  // namespace

// The group is held by reference, so it must outlive this window; WA_DeleteOnClose deletes the
// window when it is closed. No data is read here: that waits for the first show.
TfrmBrowseData::TfrmBrowseData(TAssetGroup& group, QWidget* parent) : QWidget(parent), FGroup(group)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmBrowseData"));
    setWindowTitle(QStringLiteral("Browse data"));
    setFont(WindowFont());
    SetHelpContext(this, HelpBrowseData);
    resize(ClientSize);
    BuildControls();
}

QSize TfrmBrowseData::sizeHint() const { return ClientSize; }

// Builds the four main pages in tab order, their controls and both context menus, then adds the
// data-health page as the fifth tab.
void TfrmBrowseData::BuildControls()
{
    auto* windowAnchors = new TControlAnchors(this, ClientSize);
    pagecontrol_BrowseData = new QTabWidget;
    pagecontrol_BrowseData->setObjectName(QStringLiteral("pagecontrol_BrowseData"));
    windowAnchors->Place(pagecontrol_BrowseData, {QPoint(8, 8), PagesDesignSize}, akAll);

    tab_PricesChart = NewPage(pagecontrol_BrowseData, "tab_PricesChart", QStringLiteral("Prices chart"));
    SetHelpContext(tab_PricesChart, HelpBrowseData);
    tab_PricesMatrix = NewPage(pagecontrol_BrowseData, "tab_PricesMatrix", QStringLiteral("Historical prices"));
    tab_ReturnsMatrix = NewPage(pagecontrol_BrowseData, "tab_ReturnsMatrix", QStringLiteral("Historical returns"));
    tab_Correlations = NewPage(pagecontrol_BrowseData, "tab_Correlations", QStringLiteral("Return correlations"));
    SetHelpContext(tab_Correlations, HelpBrowseCorrelations);

    // Prices chart page.
    auto* chartPage = new TControlAnchors(tab_PricesChart, pagecontrol_BrowseData, PagesDesignSize);
    chart_Prices = new TPriceChartView;
    chart_Prices->setObjectName(QStringLiteral("chart_Prices"));
    chart_Prices->SetTitle(QStringLiteral("Prices for asset [Asset]"));
    chart_Prices->setContextMenuPolicy(Qt::CustomContextMenu);
    // The rectangle is in the page's design coordinates; akAll makes the chart grow and shrink
    // with the page.
    chartPage->Place(chart_Prices, {2, 1, 755, 421}, akAll);

    Label9 = new QLabel(QStringLiteral("Asset:"));
    Label9->setObjectName(QStringLiteral("Label9"));
    list_AssetsInPrices = new QComboBox;
    list_AssetsInPrices->setObjectName(QStringLiteral("list_AssetsInPrices"));
    list_AssetsInPrices->setEditable(false);
    list_AssetsInPrices->setMaxVisibleItems(20);
    Label9->setBuddy(list_AssetsInPrices);
    // The label's width comes from its size hint; right-bottom anchoring keeps the label and combo
    // box at the page's lower right corner when the window is resized.
    chartPage->Place(Label9, {453, 442, Label9->sizeHint().width(), 13}, akRightBottom);
    chartPage->Place(list_AssetsInPrices, {493, 439, 255, 21}, akRightBottom);
    // Each change of the current item redraws the chart for that asset; FillAssetList blocks this
    // signal while it fills the list.
    connect(list_AssetsInPrices, &QComboBox::currentIndexChanged, this, &TfrmBrowseData::list_AssetsInPricesChange);

    // The three grids.
    FPricesModel = new TBrowseGridModel(TBrowseGridModel::gkPrices, this);
    FReturnsModel = new TBrowseGridModel(TBrowseGridModel::gkReturns, this);
    FCorrelationsModel = new TBrowseGridModel(TBrowseGridModel::gkCorrelations, this);
    grid_Prices = NewGrid("grid_Prices", FPricesModel);
    grid_Returns = NewGrid("grid_Returns", FReturnsModel);
    grid_Correlations = NewGrid("grid_Correlations", FCorrelationsModel);
    (new TControlAnchors(tab_PricesMatrix, pagecontrol_BrowseData, PagesDesignSize))
        ->Place(grid_Prices, {7, 8, 744, 451}, akAll);
    (new TControlAnchors(tab_ReturnsMatrix, pagecontrol_BrowseData, PagesDesignSize))
        ->Place(grid_Returns, {7, 8, 744, 451}, akAll);
    auto* correlationsPage = new TControlAnchors(tab_Correlations, pagecontrol_BrowseData, PagesDesignSize);
    correlationsPage->Place(grid_Correlations, {7, 8, 744, 433}, akAll);
    Label1 = new TWordElidedLabel(QString::fromUtf8(CorrelationsNote));
    Label1->setObjectName(QStringLiteral("Label1"));
    QPalette grey = Label1->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    Label1->setPalette(grey);
    // Anchored left, right and bottom, the note stays under the correlations grid and widens with
    // it.
    correlationsPage->Place(Label1, {11, 448, 736, 13}, akLeftRightBottom);

    // Context menus: one for the chart, one shared by the three grids.
    popup_Browse = new QMenu(this);
    popup_Browse->setObjectName(QStringLiteral("popup_Browse"));
    Copypriceschart1 = popup_Browse->addAction(QStringLiteral("Copy &prices chart"));
    Copypriceschart1->setObjectName(QStringLiteral("Copypriceschart1"));
    connect(Copypriceschart1, &QAction::triggered, this, &TfrmBrowseData::Copypriceschart1Click);
    // Undoes a zoom, as Home, Escape or a double click on the chart do.
    Showwholeseries1 = popup_Browse->addAction(QStringLiteral("Show &whole series"));
    Showwholeseries1->setObjectName(QStringLiteral("Showwholeseries1"));
    Showwholeseries1->setShortcut(QKeySequence(Qt::Key_Home));
    // With a widget shortcut, Home reaches this action only where the menu itself has focus; on
    // the chart, Home goes to the chart's own key handling.
    Showwholeseries1->setShortcutContext(Qt::WidgetShortcut);  // the chart takes Home itself
    connect(Showwholeseries1, &QAction::triggered, chart_Prices, &TPriceChartView::ResetZoom);
    // The enabled state is refreshed each time the menu opens, so the item is greyed while the
    // whole series is already shown.
    connect(popup_Browse, &QMenu::aboutToShow, this,
            [this] { Showwholeseries1->setEnabled(chart_Prices->IsZoomed()); });
    Savechartas1 = popup_Browse->addAction(QString::fromUtf8("Save chart &as\u2026"));
    Savechartas1->setObjectName(QStringLiteral("Savechartas1"));
    connect(Savechartas1, &QAction::triggered, this, &TfrmBrowseData::Savechartas1Click);
    // The position arrives in the chart's coordinates and is mapped to the screen for the popup.
    connect(chart_Prices, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_Browse->popup(chart_Prices->mapToGlobal(pos)); });

    popup_Prices = new QMenu(this);
    popup_Prices->setObjectName(QStringLiteral("popup_Prices"));
    Copypricesmatrix1 = popup_Prices->addAction(QStringLiteral("Copy prices &matrix"));
    Copypricesmatrix1->setObjectName(QStringLiteral("Copypricesmatrix1"));
    Copyreturnsmatrix1 = popup_Prices->addAction(QStringLiteral("Copy returns matrix"));
    Copyreturnsmatrix1->setObjectName(QStringLiteral("Copyreturnsmatrix1"));
    Copyreturncorrelations1 = popup_Prices->addAction(QStringLiteral("Copy return correlations matrix"));
    Copyreturncorrelations1->setObjectName(QStringLiteral("Copyreturncorrelations1"));
    connect(Copypricesmatrix1, &QAction::triggered, this, &TfrmBrowseData::Copypricesmatrix1Click);
    connect(Copyreturnsmatrix1, &QAction::triggered, this, &TfrmBrowseData::Copyreturnsmatrix1Click);
    connect(Copyreturncorrelations1, &QAction::triggered, this, &TfrmBrowseData::Copyreturncorrelations1Click);
    popup_Prices->addSeparator();
    Savetableas1 = popup_Prices->addAction(QString::fromUtf8("Save table &as\u2026"));
    Savetableas1->setObjectName(QStringLiteral("Savetableas1"));
    connect(Savetableas1, &QAction::triggered, this, &TfrmBrowseData::Savetableas1Click);
    // A starting value, so Save table as has a grid even before any grid has opened the menu.
    FMenuGrid = grid_Prices;
    for (TBrowseGridView* grid : {grid_Prices, grid_Returns, grid_Correlations})
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& pos) {
            // Remembers which grid opened the shared menu; only Save table as reads it, while the
            // three copy actions each copy a fixed model.
            FMenuGrid = grid;
            // For a scroll area such as a table view, the requested position is in viewport
            // coordinates, so the viewport maps it to the screen.
            popup_Prices->popup(grid->viewport()->mapToGlobal(pos));
        });
    BuildDataHealthPage();
}

void TfrmBrowseData::BuildDataHealthPage()
{
    tab_DataHealth = NewPage(pagecontrol_BrowseData, "tab_DataHealth", QStringLiteral("Data health"));
    auto* page = new TControlAnchors(tab_DataHealth, pagecontrol_BrowseData, PagesDesignSize);
    lbl_HealthPeriod = new QLabel;
    lbl_HealthPeriod->setObjectName(QStringLiteral("lbl_HealthPeriod"));
    lbl_HealthPeriod->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_HealthPeriod->setWordWrap(true);
    lbl_HealthPeriod->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    page->Place(lbl_HealthPeriod, {9, 6, 742, 30}, akLeft | akTop | akRight);
    memo_HealthWarnings = new QPlainTextEdit;
    memo_HealthWarnings->setObjectName(QStringLiteral("memo_HealthWarnings"));
    memo_HealthWarnings->setReadOnly(true);
    page->Place(memo_HealthWarnings, {7, 40, 744, 104}, akLeft | akTop | akRight);

    FHealthModel = new TDataHealthModel(this);
    // The proxy sorts by the model's SortRole values rather than the texts shown.
    FHealthSorted = new QSortFilterProxyModel(this);
    FHealthSorted->setSourceModel(FHealthModel);
    FHealthSorted->setSortRole(TDataHealthModel::SortRole);
    grid_Health = new QTableView;
    grid_Health->setObjectName(QStringLiteral("grid_Health"));
    grid_Health->setModel(FHealthSorted);
    grid_Health->setSortingEnabled(true);
    // Column -1 turns sorting off, leaving the rows in the source model's order.
    grid_Health->sortByColumn(-1, Qt::AscendingOrder);  // asset order until a header is clicked
    grid_Health->verticalHeader()->hide();
    grid_Health->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid_Health->setContextMenuPolicy(Qt::CustomContextMenu);
    page->Place(grid_Health, {7, 150, 744, 309}, akAll);

    popup_Health = new QMenu(this);
    popup_Health->setObjectName(QStringLiteral("popup_Health"));
    Copyhealthtable1 = popup_Health->addAction(QStringLiteral("Copy data health &table"));
    Copyhealthtable1->setObjectName(QStringLiteral("Copyhealthtable1"));
    connect(Copyhealthtable1, &QAction::triggered, this, &TfrmBrowseData::Copyhealthtable1Click);
    Savehealthtableas1 = popup_Health->addAction(QString::fromUtf8("Save table &as\u2026"));
    Savehealthtableas1->setObjectName(QStringLiteral("Savehealthtableas1"));
    connect(Savehealthtableas1, &QAction::triggered, this, &TfrmBrowseData::Savehealthtableas1Click);
    connect(grid_Health, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_Health->popup(grid_Health->viewport()->mapToGlobal(pos)); });
}

void TfrmBrowseData::FillDataHealth(const std::shared_ptr<const TDataHealthReport>& report)
{
    // The table is refilled before the null check, so a null report also empties the table.
    FHealthModel->Fill(report);
    if (!report) {
        lbl_HealthPeriod->setText(QStringLiteral("There is no data-health report: the data was not imported."));
        memo_HealthWarnings->clear();
        return;
    }
    lbl_HealthPeriod->setText(QString::fromStdString(PeriodUsedSentence(*report) + "\n" + StatisticsSentence(*report)));
    QString warnings;
    // One warning per line; the trailing newline after the last one is removed by trimmed below.
    for (const std::string& warning : report->Warnings)
        warnings += QString::fromStdString(warning) + QLatin1Char('\n');
    if (warnings.isEmpty())
        warnings = QStringLiteral("No findings that could distort the statistics.");
    memo_HealthWarnings->setPlainText(warnings.trimmed());
}

void TfrmBrowseData::ShowDataHealthPage() { pagecontrol_BrowseData->setCurrentWidget(tab_DataHealth); }

// Copies the table through the sorting proxy, so the clipboard gets the rows in the order shown;
// saving instead takes its text from the source model.
void TfrmBrowseData::Copyhealthtable1Click() { PutTextOnClipboard(ShownTableText(*FHealthSorted)); }

void TfrmBrowseData::Savehealthtableas1Click()
{
    SaveTableAs(this, QStringLiteral("data-health"),
                [this](TDelimitedTextFormat format) { return FHealthModel->FileText(format); });
}

void TfrmBrowseData::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FShown makes FormShow run only at the first show; later shows keep the data already loaded.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmBrowseData::FormShow()
{
    pagecontrol_BrowseData->setCurrentWidget(tab_PricesChart);
    SizeChildWindow(this, ClientSize);
    PlaceChildWindow(this);

    // The data as it is now; later imports or Clear all data do not reach this window.
    try {
        // The window works on this snapshot from here on. If taking it fails, an empty snapshot
        // keeps FData non-null for the steps below.
        FData = TakeBrowseSnapshot(FGroup);
    } catch (...) {
        FData = std::make_shared<TBrowseSnapshot>();
    }
    // Each step fills what it can; a failure ends that step only and the next one runs.
    try {
        FillAssetList();
    } catch (...) {
    }
    for (TBrowseGridModel* model : {FPricesModel, FReturnsModel, FCorrelationsModel}) {
        try {
            model->Fill(FData);
        } catch (...) {
        }
    }
    try {
        // The health report is read from the group itself, not from the snapshot.
        FillDataHealth(FGroup.FHealth);
    } catch (...) {
    }
}

// Each item's data holds the asset's index into FData, so the current item leads back to that
// asset's name and prices.
void TfrmBrowseData::FillAssetList()
{
    {
        // Without the blocker, adding the first item to the empty combo box would make it current
        // and redraw the chart in the middle of the fill.
        const QSignalBlocker quiet(list_AssetsInPrices);
        list_AssetsInPrices->clear();
        for (int32_t i = 0; i < FData->AssetCount(); ++i)
            list_AssetsInPrices->addItem(QString::fromStdString(FData->Names[std::size_t(i)]), i);
    }
    if (list_AssetsInPrices->count() > 0) {
        const QSignalBlocker quiet(list_AssetsInPrices);
        // Selected quietly as well; the explicit call below then draws the chart exactly once for
        // the first asset. With no assets the chart keeps its placeholder title and points.
        list_AssetsInPrices->setCurrentIndex(0);
    }
    if (list_AssetsInPrices->count() > 0)
        list_AssetsInPricesChange();
}

void TfrmBrowseData::list_AssetsInPricesChange()
{
    const QVariant entry = list_AssetsInPrices->currentData();
    // No item is current, for example when the list is empty.
    if (!entry.isValid())
        return;
    const int i = entry.toInt();
    if (!FData || i < 0 || i >= FData->AssetCount())
        return;
    chart_Prices->SetTitle(QStringLiteral("'") + QString::fromStdString(FData->Names[std::size_t(i)]) +
                           QStringLiteral("' historical prices"));

    const std::vector<double>& prices = FData->Prices[std::size_t(i)];
    // The shorter of the two lists decides: 250 dates and 248 prices give at most 248 points, and
    // surplus entries in either list are ignored.
    const std::size_t count = std::min(FData->Dates.size(), prices.size());
    QList<QPointF> points;
    points.reserve(qsizetype(count));
    for (std::size_t t = 0; t < count; ++t) {
        const double price = prices[t];
        const QDateTime when = DayNumberToDateTime(FData->Dates[t]);
        // A missing date has no place on the chart; a missing price leaves a gap in the line.
        if (!when.isValid())
            continue;
        // x is milliseconds since the epoch; any non-finite price, NaN or infinite, becomes NaN,
        // which SetPoints shows as a gap.
        points.append(QPointF(double(when.toMSecsSinceEpoch()),
                              std::isfinite(price) ? price : std::numeric_limits<double>::quiet_NaN()));
    }
    // SetPoints needs ascending dates; the stable sort keeps points with equal dates in their data
    // order.
    std::stable_sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    chart_Prices->SetPoints(points);
}

void TfrmBrowseData::Copypriceschart1Click()
{
    // The clipboard offers both a bitmap and an SVG drawing of the chart at its current size;
    // setMimeData takes ownership of the data.
    auto* data = new QMimeData;
    data->setImageData(chart_Prices->ChartImage());
    data->setData(QStringLiteral("image/svg+xml"), chart_Prices->ChartSvg());
    QGuiApplication::clipboard()->setMimeData(data);
}

void TfrmBrowseData::Savechartas1Click()
{
    SaveChartAs(this, QStringLiteral("prices-chart"), chart_Prices->ChartImage(),
                [this] { return chart_Prices->ChartSvg(); });
}

void TfrmBrowseData::Savetableas1Click()
{
    // Picks the model of the grid that last opened the menu; any other grid, or none yet, falls
    // back to the prices model.
    const TBrowseGridModel* model = FMenuGrid == grid_Returns        ? FReturnsModel
                                    : FMenuGrid == grid_Correlations ? FCorrelationsModel
                                                                     : FPricesModel;
    const QString name = model == FReturnsModel        ? QStringLiteral("returns")
                         : model == FCorrelationsModel ? QStringLiteral("correlations")
                                                       : QStringLiteral("prices");
    // The file holds the data (full precision, ISO dates), the clipboard the texts shown.
    SaveTableAs(this, name, [model](TDelimitedTextFormat format) { return model->DataText(format); });
}

// Each copy action always copies its own grid's model, whichever grid opened the menu.
void TfrmBrowseData::Copypricesmatrix1Click() { PutTextOnClipboard(FPricesModel->GridText()); }
void TfrmBrowseData::Copyreturnsmatrix1Click() { PutTextOnClipboard(FReturnsModel->GridText()); }
void TfrmBrowseData::Copyreturncorrelations1Click() { PutTextOnClipboard(FCorrelationsModel->GridText()); }

}  // namespace pelmora
