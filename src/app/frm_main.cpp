#include "app/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/CommandBar.h"
#include "app/SettingsAtExit.h"
#include "app/frm_about.h"
#include "backtest/window/frm_backtest.h"
#include "import/core/ImportMemory.h"
#include "import/core/ImportProcedure.h"
#include "import/core/WorkbookReader.h"
#include "import/window/GuiImportHost.h"
#include "model/BasicParams.h"
#include "model/DataHealth.h"
#include "model/SettingsFile.h"
#include "optimization/exact/window/frm_constraints.h"
#include "optimization/window/frm_optimization.h"
#include "widgets/CommandGuard.h"
#include "widgets/DialogSeam.h"
#include "widgets/FileDialogs.h"
#include "widgets/HelpSystem.h"
#include "widgets/MessageBoxes.h"
#include "widgets/SimulationGuard.h"
#include "widgets/WindowConventions.h"
#include "widgets/core/ChildPlacement.h"
#include "windows/frm_browsedata.h"
#include "windows/frm_parameters.h"

namespace pelmora {

TfrmMain::TfrmMain(std::filesystem::path settingsFile, QWidget* parent)
    : QMainWindow(parent), FSettingsFile(std::move(settingsFile))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pelmora"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    setFont(WindowFont());
    SetHelpContext(this, HelpMain);

    actClearAllData = MakeAction("actClearAllData", QStringLiteral("&Clear all data"), QStringLiteral("Data"),
                                 QStringLiteral("clear"), &TfrmMain::actClearAllDataExecute);
    act_LoadXLSData = MakeAction("act_LoadXLSData", QStringLiteral("&Load prices from XLS file"),
                                 QStringLiteral("Data"), QStringLiteral("load"), &TfrmMain::act_LoadXLSDataExecute);
    actBrowseData = MakeAction("actBrowseData", QStringLiteral("&Browse data"), QStringLiteral("Data"),
                               QStringLiteral("browse"), &TfrmMain::actBrowseDataExecute);
    actParamters = MakeAction("actParamters", QStringLiteral("&Configure parameters"), QStringLiteral("Analysis"),
                              QStringLiteral("parameters"), &TfrmMain::actParamtersExecute);
    actConstraints = MakeAction("actConstraints", QStringLiteral("Co&nstraints"), QStringLiteral("Analysis"),
                                QStringLiteral("constraints"), &TfrmMain::actConstraintsExecute);
    actOptimizePortfolio =
        MakeAction("actOptimizePortfolio", QStringLiteral("&Portfolio optimization"), QStringLiteral("Analysis"),
                   QStringLiteral("optimize"), &TfrmMain::actOptimizePortfolioExecute);
    actBacktest = MakeAction("actBacktest", QStringLiteral("Bac&ktest"), QStringLiteral("Analysis"),
                             QStringLiteral("backtest"), &TfrmMain::actBacktestExecute);
    actAbout = MakeAction("actAbout", QStringLiteral("&About the program"), QStringLiteral("Help"),
                          QStringLiteral("about"), &TfrmMain::actAboutExecute);
    actOpenHelp = MakeAction("actOpenHelp", QStringLiteral("&Open help"), QStringLiteral("Help"),
                             QStringLiteral("help"), &TfrmMain::actOpenHelpExecute);
    actExitProgram = MakeAction("actExitProgram", QStringLiteral("&Exit program"), QString(), QStringLiteral("exit"),
                                &TfrmMain::actExitProgramExecute);
    actOpenHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actOpenHelp->setShortcutContext(Qt::WindowShortcut);

    CreateCommandBar();

    FMdiArea = new QMdiArea(this);
    FMdiArea->setObjectName(QStringLiteral("mdiClient"));
    FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdiArea->setBackground(QColor(171, 190, 218));
    setCentralWidget(FMdiArea);

    // The keys that close the active child window in every multiple-document program. The child
    // frame's own Close has them only in its system menu, whose shortcuts no key reaches while
    // that menu is not open; so the main window owns them, and the frames' menus only show them.
    actCloseChildWindow = new QAction(QStringLiteral("Close window"), this);
    actCloseChildWindow->setObjectName(QStringLiteral("actCloseChildWindow"));
    actCloseChildWindow->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)});
    actCloseChildWindow->setShortcutContext(Qt::WindowShortcut);
    connect(actCloseChildWindow, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* sub = FMdiArea->activeSubWindow())
            sub->close();  // a window that refuses stays open
    });
    addAction(actCloseChildWindow);

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusbar_Main"));
    FStatusPanel = new QLabel(QStringLiteral("No data"), statusBar);
    FStatusPanel->setObjectName(QStringLiteral("statusPanel"));
    FStatusPanel->setMinimumWidth(50);
    FStatusPanel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar->addWidget(FStatusPanel, 1);
    // After an import with data warnings, or over the common period only, this says so at the
    // right; a click opens the data browser on its "Data health" page.
    btn_DataHealth = new QToolButton(statusBar);
    btn_DataHealth->setObjectName(QStringLiteral("btn_DataHealth"));
    btn_DataHealth->setAutoRaise(true);
    btn_DataHealth->setCursor(Qt::PointingHandCursor);
    btn_DataHealth->hide();
    statusBar->addPermanentWidget(btn_DataHealth);
    connect(btn_DataHealth, &QToolButton::clicked, this, [this] { RunCommand(this, [this] { ShowDataHealth(); }); });
    setStatusBar(statusBar);

    FImportHost = std::make_unique<TGuiImportHost>(
        this, [this](const QString& text) { SetStatusText(text); },
        [this](const QSize& outer) {
            // The worksheet dialog is a top-level window: centred on the main window wherever that
            // is on the screen, below the ribbon as a child window would be.
            return mapToGlobal(QPoint(0, 0)) + ChildWindowPlace(outer);
        });

    FImportHost->KeepLastFolderIn(&Parameters().FLastWorkbookFolder);
    FImportHost->TakeCommonPeriodOptionFrom(&Parameters().FCommonPeriodOnly);
    setAcceptDrops(true);

    resize(784, 562);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain() = default;

QAction* TfrmMain::MakeAction(const char* name, const QString& caption, const QString& category, const QString& icon,
                              void (TfrmMain::*handler)())
{
    auto* action = new QAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)), caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", category);
    action->setIconVisibleInMenu(true);
    connect(action, &QAction::triggered, this, [this, handler] { RunCommand(this, [&] { (this->*handler)(); }); });
    addAction(action);  // keeps the shortcut alive while the command bar is hidden
    return action;
}

void TfrmMain::CreateCommandBar()
{
    ribbon_Main = new TCommandBar(QStringLiteral("Main options"), this);
    ribbon_Main->AddGroup(QStringLiteral("Data"), {actClearAllData, act_LoadXLSData, actBrowseData});
    ribbon_Main->AddGroup(QStringLiteral("Analysis"),
                          {actParamters, actConstraints, actOptimizePortfolio, actBacktest});
    ribbon_Main->AddGroup(QStringLiteral("Help"), {actAbout, actOpenHelp});
    ribbon_Main->SetApplicationMenu(
        {actClearAllData, act_LoadXLSData, actBrowseData, actOptimizePortfolio, actBacktest, actExitProgram});
    connect(ribbon_Main->HelpButton(), &QToolButton::clicked, this,
            [this] { RunCommand(this, [] { ShowHelpContents(); }); });
    ribbon_Main->HelpButton()->setIcon(actOpenHelp->icon());
    ribbon_Main->HelpButton()->setToolTip(QStringLiteral("Help (F1)"));
    setMenuWidget(ribbon_Main);

    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F), this);
    menuKey->setContext(Qt::WindowShortcut);
    connect(menuKey, &QShortcut::activated, ribbon_Main, &TCommandBar::PopUpApplicationMenu);
}

QString TfrmMain::StatusText() const { return FStatusPanel->text(); }
void TfrmMain::SetStatusText(const QString& text) { FStatusPanel->setText(text); }
int TfrmMain::RibbonHeight() const { return ribbon_Main->height(); }

QPoint TfrmMain::ChildWindowPlace(const QSize& outerSize) const
{
    const TChildPosition p =
        ChildWindowPosition(width(), height(), RibbonHeight(), outerSize.width(), outerSize.height());
    return {p.Left, p.Top};
}

QMdiSubWindow* TfrmMain::ShowChildWindow(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A window that sets its own title-bar buttons (the parameters window) keeps them.
    const Qt::WindowFlags flags =
        window->windowFlags().testFlag(Qt::CustomizeWindowHint) ? window->windowFlags() : Qt::WindowFlags();
    QMdiSubWindow* sub = FMdiArea->addSubWindow(window, flags);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setFont(WindowFont());
    sub->setWindowIcon(window->windowIcon().isNull() ? windowIcon() : window->windowIcon());
    // The outer size is the window's own size with the frame around it.
    sub->adjustSize();
    if (window->minimumSize() == window->maximumSize())
        sub->setFixedSize(sub->size());
    sub->move(ChildWindowPlace(sub->size()));
    // The frame's Close takes whatever keys the desktop's keyboard scheme gives it (under X11
    // only Ctrl+W); the main window's command owns Ctrl+F4 and Ctrl+W instead, and the menu
    // shows the first.
    if (QMenu* menu = sub->systemMenu())
        for (QAction* action : menu->actions())
            if (!action->shortcuts().isEmpty()) {
                action->setShortcuts({});
                action->setText(action->text() + u'\t' +
                                actCloseChildWindow->shortcut().toString(QKeySequence::NativeText));
            }
    sub->show();
    FMdiArea->setActiveSubWindow(sub);
    return sub;
}

bool TfrmMain::DataGuard()
{
    if (AssetGroup().FCount >= 1)
        return true;
    ShowMessage(this, QStringLiteral("There are no assets in memory. Please load prices data first."),
                QStringLiteral("No data in memory"), TBoxIcon::Warning);
    return false;
}

// The asset group must stay as it is while a simulation reads it.
bool TfrmMain::SimulationGuard()
{
    if (!AnySimulationRunning())
        return true;
    ShowMessage(this, QString::fromUtf8(SimulationRunningText), QString::fromUtf8(SimulationRunningCaption),
                TBoxIcon::Warning);
    return false;
}

void TfrmMain::actClearAllDataExecute()
{
    if (!SimulationGuard())
        return;
    if (!Confirm(this, QStringLiteral("Do you really want to clear all internal data?")))
        return;
    for (QMdiSubWindow* sub : FMdiArea->subWindowList())
        sub->close();  // a window that refuses stays open
    AssetGroup().Clear();
    SetStatusText(QStringLiteral("No data"));
    UpdateDataHealthIndicator();
    // Once the closed windows (and the data browsers' snapshots) are gone too, the memory the data
    // took goes back to the system.
    QTimer::singleShot(0, this, [] { ReturnFreedMemory(); });
}

void TfrmMain::act_LoadXLSDataExecute()
{
    if (!SimulationGuard())
        return;
    WorkbookImported(ImportPrices(*FImportHost, AssetGroup()));
}

void TfrmMain::OpenWorkbookFile(const QString& file)
{
    RunCommand(this, [&] {
        if (!SimulationGuard())
            return;
        const QString path = QFileInfo(file).absoluteFilePath();
        FImportHost->RememberFile(path);
        WorkbookImported(ImportPricesFromFile(*FImportHost, AssetGroup(), path.toStdString()));
    });
}

QString TfrmMain::DroppedWorkbook(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().front();
    if (!url.isLocalFile())
        return {};
    const QString file = url.toLocalFile();
    if (!IsWorkbookName(file.toStdString()))
        return {};
    return file;
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedWorkbook(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedWorkbook(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    const QString file = DroppedWorkbook(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // The import shows modal dialogs; it runs once the drop has ended, so that the program the
    // file came from is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, file] { OpenWorkbookFile(file); }, Qt::QueuedConnection);
}

void TfrmMain::actBrowseDataExecute()
{
    if (!DataGuard())
        return;
    ShowChildWindow(new TfrmBrowseData(AssetGroup()));
}

namespace {

// Brings the open window of that class to the front; false when there is none. For the windows
// of which one is open at a time.
template <class TWindow>
bool BringOpenWindowToFront(QMdiArea* area)
{
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (sub->isHidden() || !qobject_cast<TWindow*>(sub->widget()))
            continue;
        if (sub->isMinimized())
            sub->showNormal();
        area->setActiveSubWindow(sub);
        sub->raise();
        sub->widget()->setFocus();
        return true;
    }
    return false;
}

}  // namespace

void TfrmMain::actParamtersExecute()
{
    if (BringOpenWindowToFront<TfrmParameters>(FMdiArea))
        return;
    auto* parameters = new TfrmParameters(Parameters());
    connect(parameters, &TfrmParameters::ParametersChanged, this, &TfrmMain::ParametersChanged);
    ShowChildWindow(parameters);
}

void TfrmMain::actConstraintsExecute()
{
    if (!DataGuard())
        return;
    // One window for the limits of the assets loaded, as there is one parameters window.
    if (BringOpenWindowToFront<TfrmConstraints>(FMdiArea))
        return;
    auto* constraints = new TfrmConstraints(AssetGroup(), Parameters());
    connect(constraints, &TfrmConstraints::WeightLimitsChanged, this, &TfrmMain::WeightLimitsChanged);
    ShowChildWindow(constraints);
}

void TfrmMain::WeightLimitsChanged()
{
    for (QMdiSubWindow* sub : FMdiArea->subWindowList())
        if (auto* optimization = qobject_cast<TfrmOptimization*>(sub->widget()))
            optimization->WeightLimitsChanged();
}

void TfrmMain::ParametersChanged()
{
    for (QMdiSubWindow* sub : FMdiArea->subWindowList())
        if (auto* optimization = qobject_cast<TfrmOptimization*>(sub->widget()))
            optimization->ParametersChanged();
}

void TfrmMain::UpdateDataHealthIndicator()
{
    const std::shared_ptr<const TDataHealthReport> health = AssetGroup().FHealth;
    const QString text = health ? QString::fromStdString(HealthIndicatorText(*health)) : QString();
    btn_DataHealth->setText(text);
    btn_DataHealth->setToolTip(health ? QString::fromStdString(PeriodUsedSentence(*health)) : QString());
    btn_DataHealth->setVisible(!text.isEmpty());
}

void TfrmMain::ShowDataHealth()
{
    if (!DataGuard())
        return;
    auto* browser = new TfrmBrowseData(AssetGroup());
    ShowChildWindow(browser);
    browser->ShowDataHealthPage();
}

void TfrmMain::WorkbookImported(TImportResult result)
{
    if (result != TImportResult::Imported)
        return;
    UpdateDataHealthIndicator();
    SetWorkbookFolder(QFileInfo(QString::fromStdString(AssetGroup().FReadFromFile)).absolutePath());
    for (QMdiSubWindow* sub : FMdiArea->subWindowList()) {
        if (auto* optimization = qobject_cast<TfrmOptimization*>(sub->widget()))
            optimization->WorkbookReplaced();
        if (auto* constraints = qobject_cast<TfrmConstraints*>(sub->widget()))
            constraints->WorkbookReplaced();
    }
}

void TfrmMain::actOptimizePortfolioExecute()
{
    if (!DataGuard())
        return;
    auto* optimization = new TfrmOptimization(AssetGroup(), Parameters());
    // The efficient portfolio chosen on its frontier is tested in every open backtest window.
    connect(optimization, &TfrmOptimization::SelectedPortfolioChanged, this, [this, optimization] {
        const std::optional<TFrontierPortfolio>& selected = optimization->SelectedPortfolio();
        for (QMdiSubWindow* sub : FMdiArea->subWindowList())
            if (auto* backtest = qobject_cast<TfrmBacktest*>(sub->widget()))
                backtest->SetSelectedPortfolio(selected ? selected->Weights : std::vector<double>());
    });
    ShowChildWindow(optimization);
}

void TfrmMain::actBacktestExecute()
{
    if (!DataGuard())
        return;
    auto* backtest = new TfrmBacktest(AssetGroup(), Parameters());
    // The selection of the optimisation window nearest the top, if one has made one.
    const QList<QMdiSubWindow*> windows = FMdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto sub = windows.rbegin(); sub != windows.rend(); ++sub)
        if (auto* optimization = qobject_cast<TfrmOptimization*>((*sub)->widget()))
            if (const std::optional<TFrontierPortfolio>& selected = optimization->SelectedPortfolio()) {
                backtest->SetSelectedPortfolio(selected->Weights);
                break;
            }
    ShowChildWindow(backtest);
}

void TfrmMain::actAboutExecute()
{
    TfrmAbout about(this);
    ExecDialog(about);
}

void TfrmMain::actOpenHelpExecute() { ShowHelpContents(); }

void TfrmMain::actExitProgramExecute() { close(); }

// Each child window is asked with a close event of its own, which tells whether it would
// close without closing it: a window whose simulation runs refuses.
bool TfrmMain::ChildWindowsMayClose()
{
    for (QMdiSubWindow* sub : FMdiArea->subWindowList()) {
        QWidget* window = sub->widget();
        if (!window || sub->isHidden())
            continue;
        QCloseEvent query;
        QCoreApplication::sendEvent(window, &query);
        if (!query.isAccepted())
            return false;
    }
    return !AnySimulationRunning();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!ChildWindowsMayClose()) {
        event->ignore();
        return;
    }
    if (!Confirm(this, QStringLiteral("Do you really want to exit the program?"))) {
        event->ignore();
        return;
    }
    try {
        SaveSettingsAtExit(this, FSettingsFile);
    } catch (...) {
        // the program ends all the same
    }
    CloseHelpWindow();
    event->accept();
}

}  // namespace pelmora
