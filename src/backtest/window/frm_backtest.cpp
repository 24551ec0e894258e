/*
 * Gathers the backtest settings from the window's date, rebalancing and window controls, runs the
 * backtest on the user's thread and shows the result as a value chart, a sortable table of figures
 * with notes, and a weights chart. btn_RunClick builds its own TBacktestData and settings, turns
 * the Run button into Cancel and calls RunBacktest with ReportProgress as its callback.
 * ReportProgress pumps events while the run is going, so the same button and closeEvent can set
 * FCancelRequested. A successful result is kept in FResult. ShowResult and ShowWeights rebuild the
 * views from FResult whenever a Show box or the weights portfolio changes, without running again.
 * FRows holds the table rows, and they are sorted by FSortTag before FillTable writes them.
 */
#include "backtest/window/frm_backtest.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "backtest/core/BacktestTable.h"
#include "backtest/window/BacktestCharts.h"
#include "model/AssetGroup.h"
#include "model/CalendarDays.h"
#include "model/Parameters.h"
#include "model/Progress.h"
#include "optimization/exact/core/WeightLimitsFile.h"
#include "optimization/results/core/ListViewSort.h"
#include "optimization/results/core/ListViewText.h"
#include "widgets/DayNumbers.h"
#include "widgets/FileDialogs.h"
#include "widgets/MdiChildPlacement.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WindowConventions.h"

namespace pelmora {

namespace {

// Serves both as the window's first size and as its sizeHint.
constexpr QSize ClientSize(900, 620);
// ReportProgress runs the event loop at most once in this interval, so the window keeps answering
// clicks without a full event pass on every progress report.
constexpr std::chrono::milliseconds ProgressPump{50};
// One button serves for both run and cancel; btn_RunClick tells the two apart by FRunning, not by
// this caption.
const QString RunCaption = QStringLiteral("&Run backtest");
const QString CancelCaption = QStringLiteral("&Cancel");

// Every one of the four date fields gets the same ISO display format and calendar pop-up.
QDateEdit* DateField(const char* name)
{
    auto* edit = new QDateEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

QCheckBox* CheckBox(const char* name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

// Turns a field's date into the day number that the settings' window bounds are given in.
double DayNumberOf(const QDate& date) { return DayNumberOfDate(date.year(), date.month(), date.day()); }

}  // namespace

// BuildControls must run before SetDefaultDates and UpdateEnabledControls, because both of them
// use the controls it creates. With WA_DeleteOnClose the window is deleted once it closes, which
// is why closeEvent refuses to close while a run is still on the stack.
TfrmBacktest::TfrmBacktest(TAssetGroup& group, TParameters& params, QWidget* parent)
    : QWidget(parent), FGroup(group), FParams(params)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmBacktest"));
    setWindowTitle(QStringLiteral("Backtest"));
    setFont(WindowFont());
    SetHelpContext(this, HelpBacktest);
    resize(ClientSize);
    BuildControls();
    SetDefaultDates();
    UpdateEnabledControls();
}

TfrmBacktest::~TfrmBacktest() = default;

QSize TfrmBacktest::sizeHint() const { return ClientSize; }

// Grid row 0 holds the four date fields, row 1 the rebalancing, estimation window and years, and
// row 2 the Show boxes, log scale and Run. Below the grid come the status row and then the three
// tabs.
void TfrmBacktest::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    edit_EstimateFrom = DateField("edit_EstimateFrom");
    edit_EstimateTo = DateField("edit_EstimateTo");
    edit_TestFrom = DateField("edit_TestFrom");
    edit_TestTo = DateField("edit_TestTo");
    auto* estimateLabel = new QLabel(QStringLiteral("&Estimate from:"));
    estimateLabel->setBuddy(edit_EstimateFrom);
    grid->addWidget(estimateLabel, 0, 0);
    grid->addWidget(edit_EstimateFrom, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("to")), 0, 2);
    grid->addWidget(edit_EstimateTo, 0, 3);
    auto* testLabel = new QLabel(QStringLiteral("&Test from:"));
    testLabel->setBuddy(edit_TestFrom);
    grid->addWidget(testLabel, 0, 4);
    grid->addWidget(edit_TestFrom, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("to")), 0, 6);
    grid->addWidget(edit_TestTo, 0, 7);

    lst_Rebalance = new QComboBox;
    lst_Rebalance->setObjectName(QStringLiteral("lst_Rebalance"));
    lst_Rebalance->addItems({QStringLiteral("None (buy and hold)"), QStringLiteral("Monthly"),
                             QStringLiteral("Quarterly"), QStringLiteral("Yearly")});
    auto* rebalanceLabel = new QLabel(QStringLiteral("Re&balancing:"));
    rebalanceLabel->setBuddy(lst_Rebalance);
    grid->addWidget(rebalanceLabel, 1, 0);
    grid->addWidget(lst_Rebalance, 1, 1, 1, 3);
    lst_EstimationWindow = new QComboBox;
    lst_EstimationWindow->setObjectName(QStringLiteral("lst_EstimationWindow"));
    lst_EstimationWindow->addItems({QStringLiteral("Rolling"), QStringLiteral("Expanding")});
    auto* windowLabel = new QLabel(QStringLiteral("Re-estimate &on:"));
    windowLabel->setBuddy(lst_EstimationWindow);
    grid->addWidget(windowLabel, 1, 4);
    grid->addWidget(lst_EstimationWindow, 1, 5);
    auto* yearsLabel = new QLabel(QStringLiteral("&years:"));
    edit_RollingYears = new QDoubleSpinBox;
    edit_RollingYears->setObjectName(QStringLiteral("edit_RollingYears"));
    // With steps of a quarter year, SettingsFromControls turns this range into 3 to 600 months;
    // the default of 3 years gives 36.
    edit_RollingYears->setRange(0.25, 50.0);
    edit_RollingYears->setSingleStep(0.25);
    edit_RollingYears->setDecimals(2);
    edit_RollingYears->setValue(3.0);
    yearsLabel->setBuddy(edit_RollingYears);
    grid->addWidget(yearsLabel, 1, 6);
    grid->addWidget(edit_RollingYears, 1, 7);

    auto* shows = new QHBoxLayout;
    shows->addWidget(new QLabel(QStringLiteral("Show:")));
    chk_MaxSharpe = CheckBox("chk_MaxSharpe", QStringLiteral("Max &Sharpe"), true);
    chk_MinVariance = CheckBox("chk_MinVariance", QStringLiteral("Min &variance"), true);
    chk_EqualWeight = CheckBox("chk_EqualWeight", QStringLiteral("E&qual weights"), true);
    chk_Selected = CheckBox("chk_Selected", QStringLiteral("Se&lected"), true);
    // Stays hidden until SetSelectedPortfolio is given weights.
    chk_Selected->setVisible(false);
    chk_LogScale = CheckBox("chk_LogScale", QStringLiteral("&Log scale"), false);
    for (QCheckBox* box : {chk_MaxSharpe, chk_MinVariance, chk_EqualWeight, chk_Selected}) {
        shows->addWidget(box);
        // A change of tick only rebuilds the chart and the table from FResult; the backtest does
        // not run again.
        connect(box, &QCheckBox::toggled, this, [this] { ShowResult(); });
    }
    shows->addSpacing(16);
    shows->addWidget(chk_LogScale);
    shows->addStretch(1);
    btn_Run = new QPushButton(RunCaption);
    btn_Run->setObjectName(QStringLiteral("btn_Run"));
    btn_Run->setMinimumWidth(117);
    shows->addWidget(btn_Run);
    grid->addLayout(shows, 2, 0, 1, 9);
    grid->setColumnStretch(8, 1);  // the fields keep their size; the room is left on the right

    auto* statusRow = new QHBoxLayout;
    lbl_Status = new QLabel;
    lbl_Status->setObjectName(QStringLiteral("lbl_Status"));
    lbl_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar_Progress = new QProgressBar;
    bar_Progress->setObjectName(QStringLiteral("bar_Progress"));
    bar_Progress->setMaximumWidth(240);
    bar_Progress->setVisible(false);
    statusRow->addWidget(lbl_Status, 1);
    statusRow->addWidget(bar_Progress);
    layout->addLayout(statusRow);

    pages_Backtest = new QTabWidget;
    pages_Backtest->setObjectName(QStringLiteral("pages_Backtest"));
    layout->addWidget(pages_Backtest, 1);

    chart_Values = new TBacktestValueChart;
    chart_Values->setObjectName(QStringLiteral("chart_Values"));
    pages_Backtest->addTab(chart_Values, QStringLiteral("Value and drawdowns"));

    auto* figures = new QWidget;
    figures->setObjectName(QStringLiteral("tab_Figures"));
    auto* figuresLayout = new QVBoxLayout(figures);
    list_Figures = new QTableWidget;
    list_Figures->setObjectName(QStringLiteral("list_Figures"));
    list_Figures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_Figures->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_Figures->verticalHeader()->setVisible(false);
    list_Figures->horizontalHeader()->setSectionsClickable(true);
    list_Figures->horizontalHeader()->setStretchLastSection(true);
    list_Figures->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_Figures->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmBacktest::SortTableByColumn);
    figuresLayout->addWidget(list_Figures, 3);
    memo_Notes = new QPlainTextEdit;
    memo_Notes->setObjectName(QStringLiteral("memo_Notes"));
    memo_Notes->setReadOnly(true);
    memo_Notes->setPlaceholderText(QStringLiteral("Notes on portfolios that could not be computed show here."));
    figuresLayout->addWidget(memo_Notes, 1);
    pages_Backtest->addTab(figures, QStringLiteral("Figures"));

    popup_Figures = new QMenu(this);
    popup_Figures->setObjectName(QStringLiteral("popup_Figures"));
    QAction* copy = popup_Figures->addAction(QStringLiteral("&Copy table to clipboard"));
    copy->setObjectName(QStringLiteral("Copytable1"));
    connect(copy, &QAction::triggered, this, &TfrmBacktest::CopyTableToClipboard);
    QAction* save = popup_Figures->addAction(QString::fromUtf8("Save table &as\u2026"));
    save->setObjectName(QStringLiteral("Savetableas1"));
    connect(save, &QAction::triggered, this, &TfrmBacktest::SaveTableAsFile);
    connect(list_Figures, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_Figures->popup(list_Figures->viewport()->mapToGlobal(at)); });

    auto* weights = new QWidget;
    weights->setObjectName(QStringLiteral("tab_Weights"));
    auto* weightsLayout = new QVBoxLayout(weights);
    auto* weightsRow = new QHBoxLayout;
    auto* portfolioLabel = new QLabel(QStringLiteral("&Portfolio:"));
    lst_WeightsPortfolio = new QComboBox;
    lst_WeightsPortfolio->setObjectName(QStringLiteral("lst_WeightsPortfolio"));
    lst_WeightsPortfolio->setMinimumWidth(160);
    portfolioLabel->setBuddy(lst_WeightsPortfolio);
    weightsRow->addWidget(portfolioLabel);
    weightsRow->addWidget(lst_WeightsPortfolio);
    weightsRow->addStretch(1);
    weightsLayout->addLayout(weightsRow);
    chart_Weights = new TBacktestWeightsChart;
    chart_Weights->setObjectName(QStringLiteral("chart_Weights"));
    weightsLayout->addWidget(chart_Weights, 1);
    pages_Backtest->addTab(weights, QStringLiteral("Weights over time"));
    // Each change of portfolio redraws the weights chart from FResult.
    connect(lst_WeightsPortfolio, &QComboBox::currentIndexChanged, this, [this] { ShowWeights(); });

    // The log scale goes straight to the chart; the table and FResult are not touched.
    connect(chk_LogScale, &QCheckBox::toggled, chart_Values, &TBacktestValueChart::SetLogScale);
    connect(btn_Run, &QPushButton::clicked, this, &TfrmBacktest::btn_RunClick);
    // Whether the estimation window and the years apply depends on these two choices, so each
    // change sets the controls' enabled state again.
    connect(lst_Rebalance, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabledControls(); });
    connect(lst_EstimationWindow, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabledControls(); });
}

// Takes the first column of the group's dates and lets SetDefaultWindows choose the windows. With
// fewer than two dates the fields keep their own defaults and no range. The fields' range is set
// to first..last only when both dates convert to valid dates.
void TfrmBacktest::SetDefaultDates()
{
    TBacktestData data;
    for (int32_t t = 0; t < FGroup.FDates.FRowCount; ++t)
        data.Dates.push_back(FGroup.FDates.FData[t][0]);
    TBacktestSettings settings;
    SetDefaultWindows(data, settings);
    if (data.Dates.size() < 2)
        return;
    const QDate first = DayNumberToDate(data.Dates.front());
    const QDate last = DayNumberToDate(data.Dates.back());
    for (QDateEdit* edit : {edit_EstimateFrom, edit_EstimateTo, edit_TestFrom, edit_TestTo})
        if (first.isValid() && last.isValid())
            edit->setDateRange(first, last);
    edit_EstimateFrom->setDate(DayNumberToDate(settings.EstimateFrom));
    edit_EstimateTo->setDate(DayNumberToDate(settings.EstimateTo));
    edit_TestFrom->setDate(DayNumberToDate(settings.TestFrom));
    edit_TestTo->setDate(DayNumberToDate(settings.TestTo));
}

// While a run is going, the dates and the rebalancing are locked. The estimation window matters
// only when something is rebalanced (index above 0, "None"), and the years only for Rolling (index
// 0). For example, Monthly with Expanding enables the window and disables the years.
void TfrmBacktest::UpdateEnabledControls()
{
    const bool idle = !FRunning;
    for (QWidget* w :
         std::initializer_list<QWidget*>{edit_EstimateFrom, edit_EstimateTo, edit_TestFrom, edit_TestTo, lst_Rebalance})
        w->setEnabled(idle);
    const bool rebalancing = lst_Rebalance->currentIndex() > 0;
    lst_EstimationWindow->setEnabled(idle && rebalancing);
    edit_RollingYears->setEnabled(idle && rebalancing && lst_EstimationWindow->currentIndex() == 0);
}

// The weights reach a run only through SettingsFromControls, so a change takes effect at the next
// run.
void TfrmBacktest::SetSelectedPortfolio(const std::vector<double>& weights)
{
    if (weights.empty())
        FSelected.reset();
    else
        FSelected = weights;
    chk_Selected->setVisible(FSelected.has_value());
}

TBacktestSettings TfrmBacktest::SettingsFromControls() const
{
    TBacktestSettings settings;
    settings.EstimateFrom = DayNumberOf(edit_EstimateFrom->date());
    settings.EstimateTo = DayNumberOf(edit_EstimateTo->date());
    settings.TestFrom = DayNumberOf(edit_TestFrom->date());
    settings.TestTo = DayNumberOf(edit_TestTo->date());
    // The items None, Monthly, Quarterly and Yearly give TRebalanceRule the values 0 to 3, and the
    // clamp keeps a missing selection (-1) at 0.
    settings.Rebalance = TRebalanceRule(std::clamp(lst_Rebalance->currentIndex(), 0, 3));
    settings.Expanding = lst_EstimationWindow->currentIndex() == 1;
    // Rounds the years to whole months: 1.5 years gives 18 and 0.25 gives 3.
    settings.RollingMonths = int32_t(std::lround(edit_RollingYears->value() * 12.0));
    settings.Parameters = FParams;
    // The exact portfolios keep to the weight limits remembered for these assets' names, as the
    // optimisation window's exact frontier does.
    std::vector<std::string> names;
    for (const auto& asset : FGroup.Items)
        names.push_back(asset->FName);
    settings.Limits = WeightLimitsFor(FParams.FWeightLimits, names);
    settings.Selected = FSelected;
    settings.KeepDailyWeights = true;
    // The prices may carry a time of day; the windows count whole days.
    settings.EstimateTo += 1.0 - 1e-9;
    settings.TestTo += 1.0 - 1e-9;
    return settings;
}

// The bar and the status text show only once the run has lasted FProgressDelay. Its range is at
// least 1, so a total of 0 does not turn the bar into a busy indicator, and the value is held at
// total or below. A false return asks the run to stop.
bool TfrmBacktest::ReportProgress(int32_t done, int32_t total)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - FRunStart >= FProgressDelay) {
        if (!bar_Progress->isVisible())
            bar_Progress->setVisible(true);
        bar_Progress->setRange(0, std::max(total, 1));
        bar_Progress->setValue(std::min(done, total));
        lbl_Status->setText(QStringLiteral("Estimating the portfolios: %1 of %2 dates").arg(done).arg(total));
    }
    // Clicks on Cancel and the window's close arrive here, inside the run; they only set flags,
    // which this function and btn_RunClick read.
    if (now - FLastPump >= ProgressPump) {
        FLastPump = now;
        QCoreApplication::processEvents();
    }
    return !FCancelRequested;
}

// A second click arrives through processEvents while the first call is still on the stack. So
// while running it only asks for cancellation and returns.
void TfrmBacktest::btn_RunClick()
{
    if (FRunning) {
        FCancelRequested = true;
        return;
    }
    // Data and settings are taken before FRunning is set, so later edits to the group or the
    // controls do not reach this run.
    const TBacktestData data = BacktestDataFrom(FGroup);
    const TBacktestSettings settings = SettingsFromControls();
    FRunning = true;
    FCancelRequested = false;
    FRunStart = FLastPump = std::chrono::steady_clock::now();
    btn_Run->setText(CancelCaption);
    UpdateEnabledControls();
    lbl_Status->clear();

    // Stays empty when the run ends with an exception.
    std::optional<TBacktestResult> result;
    QString failure;
    bool cancelled = false;
    try {
        result =
            RunBacktest(data, settings, [this](int32_t done, int32_t total) { return ReportProgress(done, total); });
    } catch (const EOperationCancelled&) {
        cancelled = true;
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    // The idle state comes back before any of the early returns below, so the controls are enabled
    // again after a cancel or a failure too.
    FRunning = false;
    btn_Run->setText(RunCaption);
    bar_Progress->setVisible(false);
    UpdateEnabledControls();
    if (FCloseWhenStopped) {
        // The close is put off to the event loop, so the window, which deletes itself on close,
        // goes only after this function has returned.
        QTimer::singleShot(0, this, [this] { CloseChildWindow(this); });
        return;
    }
    // On a cancel, failure or error the views keep showing the previous FResult.
    if (cancelled) {
        lbl_Status->setText(QStringLiteral("The backtest was cancelled."));
        return;
    }
    if (!failure.isEmpty()) {
        lbl_Status->clear();
        ShowErrorBox(this, failure);
        return;
    }
    // Reached only when no exception was thrown, so result holds a value here.
    if (!result->Ok()) {
        lbl_Status->clear();
        ShowMessage(this, QString::fromStdString(result->Error), QStringLiteral("Backtest"), TBoxIcon::Warning);
        return;
    }
    FResult = std::move(result);
    // The first date is the purchase, so the test has one date fewer than Dates holds: 253 dates
    // read as "252 dates".
    lbl_Status->setText(QStringLiteral("Bought on %1, tested to %2: %3 dates, %4 estimations%5.")
                            .arg(QString::fromStdString(IsoDateText(FResult->Dates.front())),
                                 QString::fromStdString(IsoDateText(FResult->Dates.back())))
                            .arg(FResult->Dates.size() - 1)
                            .arg(FResult->Estimations)
                            .arg(FResult->Notes.empty()
                                     ? QString()
                                     : QStringLiteral(", %1 notes on the tab \"Figures\"").arg(FResult->Notes.size())));
    QStringList notes;
    for (const std::string& note : FResult->Notes)
        notes << QString::fromStdString(note);
    memo_Notes->setPlainText(notes.join(QLatin1Char('\n')));
    // Without the blocker, clear and addItem would call ShowWeights against a half-filled list; it
    // is called once below instead.
    const QSignalBlocker block(lst_WeightsPortfolio);
    lst_WeightsPortfolio->clear();
    for (const TBacktestPortfolio& p : FResult->Portfolios)
        lst_WeightsPortfolio->addItem(QString::fromLatin1(BacktestPortfolioCaption(p.Kind)));
    lst_WeightsPortfolio->setCurrentIndex(0);
    ShowResult();
    ShowWeights();
}

// Gives, in the order of FResult's portfolios, the indices whose kind has its box ticked. For
// example, with Max Sharpe, Min variance and Equal weights and only Min variance unticked, it
// gives {0, 2}. Without a result it gives nothing.
std::vector<std::size_t> TfrmBacktest::ShownPortfolios() const
{
    std::vector<std::size_t> shown;
    if (!FResult)
        return shown;
    for (std::size_t k = 0; k < FResult->Portfolios.size(); ++k) {
        const QCheckBox* box = nullptr;
        switch (FResult->Portfolios[k].Kind) {
        case TBacktestPortfolioKind::MaxSharpe:
            box = chk_MaxSharpe;
            break;
        case TBacktestPortfolioKind::MinVariance:
            box = chk_MinVariance;
            break;
        case TBacktestPortfolioKind::EqualWeight:
            box = chk_EqualWeight;
            break;
        case TBacktestPortfolioKind::Selected:
            box = chk_Selected;
            break;
        }
        if (box && box->isChecked())
            shown.push_back(k);
    }
    return shown;
}

void TfrmBacktest::ShowResult()
{
    if (!FResult) {
        chart_Values->Clear();
        return;
    }
    // The table rows are rebuilt and then sorted by the current FSortTag, so a chosen sort
    // survives a change of ticks.
    chart_Values->SetResult(*FResult, ShownPortfolios());
    FRows = BacktestTableRows(*FResult, ShownPortfolios());
    SortAndFillTable();
}

// Column 0 shows the row's Caption and column c shows SubItems[c - 1], so each row needs one
// sub-item for each column after the first. The sign of FSortTag gives the direction and its size
// the column plus one: -3 sorts column 2 descending, and 0 leaves the table unsorted with no
// indicator.
void TfrmBacktest::FillTable()
{
    const std::vector<TListColumn> columns = BacktestTableColumns();
    list_Figures->clear();
    list_Figures->setColumnCount(int(columns.size()));
    list_Figures->setRowCount(int(FRows.size()));
    QStringList captions;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        captions << QString::fromStdString(columns[c].Caption);
        list_Figures->setColumnWidth(int(c), columns[c].Width);
    }
    list_Figures->setHorizontalHeaderLabels(captions);
    for (std::size_t r = 0; r < FRows.size(); ++r)
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string& text = c == 0 ? FRows[r].Caption : FRows[r].SubItems[c - 1];
            auto* item = new QTableWidgetItem(QString::fromStdString(text));
            const TListAlignment a = columns[c].Alignment;
            const Qt::Alignment horizontal = a == TListAlignment::Right    ? Qt::AlignRight
                                             : a == TListAlignment::Center ? Qt::AlignHCenter
                                                                           : Qt::AlignLeft;
            item->setTextAlignment(horizontal | Qt::AlignVCenter);
            list_Figures->setItem(int(r), int(c), item);
        }
    const int sorted = std::abs(FSortTag) - 1;
    list_Figures->horizontalHeader()->setSortIndicatorShown(FSortTag != 0);
    if (FSortTag != 0)
        list_Figures->horizontalHeader()->setSortIndicator(sorted,
                                                           FSortTag > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TfrmBacktest::SortTableByColumn(int column)
{
    // One is added to the column because a tag of 0 means unsorted.
    FSortTag = SortListViewByColumn(FSortTag, column + 1);
    SortAndFillTable();
}

void TfrmBacktest::SortAndFillTable()
{
    // The columns' tags go to SortListRows together with FSortTag, which sorts FRows in place
    // before they are shown.
    std::vector<int32_t> tags;
    for (const TListColumn& c : BacktestTableColumns())
        tags.push_back(c.Tag);
    SortListRows(FRows, tags, FSortTag);
    FillTable();
}

// Each combo index is the same index into FResult's portfolios, since btn_RunClick fills the combo
// in that order. Every portfolio can be picked here, ticked or not.
void TfrmBacktest::ShowWeights()
{
    const int k = lst_WeightsPortfolio->currentIndex();
    if (!FResult || k < 0 || std::size_t(k) >= FResult->Portfolios.size()) {
        chart_Weights->Clear();
        return;
    }
    const TBacktestPortfolio& p = FResult->Portfolios[std::size_t(k)];
    chart_Weights->SetWeights(FResult->Dates, p.DailyWeights, FResult->Names,
                              QStringLiteral("%1: the weights after each day's close")
                                  .arg(QString::fromLatin1(BacktestPortfolioCaption(p.Kind))));
}

std::optional<std::string> TfrmBacktest::TableText(TDelimitedTextFormat format) const
{
    // With no result there is nothing to copy, so the copy command does nothing.
    if (!FResult)
        return std::nullopt;
    return ListViewText(BacktestTableColumns(), FRows, format);
}

void TfrmBacktest::CopyTableToClipboard()
{
    if (const std::optional<std::string> text = TableText(TDelimitedTextFormat::TabSeparated()))
        QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
}

void TfrmBacktest::SaveTableAsFile()
{
    if (!FResult) {
        SaveTableAs(this, QString(), {});
        return;
    }
    // The callback renders the table as text in the format that SaveTableAs passes it.
    SaveTableAs(this, QStringLiteral("backtest"), [this](TDelimitedTextFormat format) { return TableText(format); });
}

void TfrmBacktest::closeEvent(QCloseEvent* event)
{
    if (FRunning) {
        // The run is on the stack below this event: it stops at its next progress report, and
        // the window closes once it has.
        FCancelRequested = true;
        FCloseWhenStopped = true;
        // Ignoring the close keeps the window, and with it this object, alive while btn_RunClick
        // is still running on it.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace pelmora
