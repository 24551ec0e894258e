// The child windows in the main window's client area, opened by its commands and closed every
// way a user closes them: each way releases the window and its frame, and no empty frame stays.
#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

#include "app/frm_main.h"
#include "model/BasicParams.h"
#include "optimization/exact/window/frm_constraints.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "windows/frm_browsedata.h"
#include "windows/frm_parameters.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

enum class TWay {
    OkButton,
    CancelButton,
    EnterKey,
    EscapeKey,
    CloseButton,
    CloseBox,
    SystemMenuClose,
    CtrlF4,
    CtrlW,
    ClearAllData
};

// The middle of the close box in the sub-window's title bar, where the frame itself looks for it.
QPoint CloseBoxCentre(QMdiSubWindow* sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = sub->windowState();
    option.state |= QStyle::State_Active;
    option.titleBarState |= QStyle::State_Active;
    const bool border = !sub->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &option, sub);
    const int b = border ? 4 : 0;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    option.rect = QRect(b, b, sub->width() - 2 * b, height - b);
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, sub).center();
}

// The frame acts on the control the pointer hovers when the button goes down.
void ClickCloseBox(QMdiSubWindow* sub)
{
    const QPoint centre = CloseBoxCentre(sub);
    QTest::mouseMove(sub, centre);
    QTest::mouseClick(sub, Qt::LeftButton, {}, centre);
}

QAction* SystemMenuClose(QMdiSubWindow* sub)
{
    if (!sub->systemMenu())
        return nullptr;
    for (QAction* action : sub->systemMenu()->actions())
        if (action->text().section(u'\t', 0, 0).remove(u'&') == QStringLiteral("Close"))
            return action;
    return nullptr;
}

// Runs the deferred deletions that closing windows asked for.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class TStubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

Q_DECLARE_METATYPE(TWay)

class TestChildWindows : public QObject {
    Q_OBJECT
private:
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;

private slots:
    void init()
    {
        ResetProgramState();
        FillAssets(AssetGroup(), {"A", "B", "C"}, 40);
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    void cleanup() { FWindow.reset(); }

    void everyWayOfClosingReleasesTheWindowAndItsFrame_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<TWay>("way");
        const struct {
            const char* name;
            TWay way;
        } common[] = {{"close box", TWay::CloseBox},
                      {"system menu Close", TWay::SystemMenuClose},
                      {"Ctrl+F4", TWay::CtrlF4},
                      {"Ctrl+W", TWay::CtrlW},
                      {"Clear all data", TWay::ClearAllData}};
        for (const char* command :
             {"actBrowseData", "actOptimizePortfolio", "actBacktest", "actParamters", "actConstraints"})
            for (const auto& c : common)
                QTest::addRow("%s, %s", command, c.name) << QString::fromLatin1(command) << c.way;
        QTest::newRow("actParamters, OK") << "actParamters" << TWay::OkButton;
        QTest::newRow("actParamters, Cancel") << "actParamters" << TWay::CancelButton;
        QTest::newRow("actParamters, Enter") << "actParamters" << TWay::EnterKey;
        QTest::newRow("actParamters, Esc") << "actParamters" << TWay::EscapeKey;
        QTest::newRow("actConstraints, Close") << "actConstraints" << TWay::CloseButton;
    }
    void everyWayOfClosingReleasesTheWindowAndItsFrame()
    {
        QFETCH(QString, command);
        QFETCH(TWay, way);
        TMessageBoxRecorder boxes;
        FWindow->findChild<QAction*>(command)->trigger();
        QMdiArea* area = FWindow->MdiArea();
        QCOMPARE(area->subWindowList().size(), 1);
        const QPointer<QMdiSubWindow> sub = area->subWindowList().first();
        const QPointer<QWidget> content = sub->widget();
        QVERIFY(content);
        QVERIFY(sub->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(sub));
        QCOMPARE(area->activeSubWindow(), sub.data());
        auto* parameters = qobject_cast<TfrmParameters*>(content.data());

        switch (way) {
        case TWay::OkButton:
            QTest::mouseClick(parameters->btnOK, Qt::LeftButton);
            break;
        case TWay::CancelButton:
            QTest::mouseClick(parameters->btnCancel, Qt::LeftButton);
            break;
        case TWay::EnterKey:
            QTest::keyClick(parameters->edit_RiskFreeRate, Qt::Key_Return);
            break;
        case TWay::EscapeKey:
            QTest::keyClick(parameters->edit_RiskFreeRate, Qt::Key_Escape);
            break;
        case TWay::CloseButton:
            QTest::mouseClick(qobject_cast<TfrmConstraints*>(content.data())->btn_Close, Qt::LeftButton);
            break;
        case TWay::CloseBox:
            ClickCloseBox(sub);
            break;
        case TWay::SystemMenuClose: {
            QAction* close = SystemMenuClose(sub);
            QVERIFY(close);
            close->trigger();
            break;
        }
        case TWay::CtrlF4:
        case TWay::CtrlW: {
            QWidget* focus = content->focusWidget() ? content->focusWidget() : content.data();
            QTest::keyClick(focus, way == TWay::CtrlF4 ? Qt::Key_F4 : Qt::Key_W, Qt::ControlModifier);
            break;
        }
        case TWay::ClearAllData:
            boxes.AnswerNext(QMessageBox::Yes);
            FWindow->actClearAllData->trigger();
            break;
        }
        Settle();
        QVERIFY(!content);
        QVERIFY(!sub);
        QVERIFY(area->subWindowList().isEmpty());
        QVERIFY(boxes.Boxes().size() <= (way == TWay::ClearAllData ? 1u : 0u));

        // The command opens a fresh window afterwards.
        if (way == TWay::ClearAllData)
            FillAssets(AssetGroup(), {"A", "B", "C"}, 40);
        FWindow->findChild<QAction*>(command)->trigger();
        QCOMPARE(area->subWindowList().size(), 1);
        QVERIFY(area->subWindowList().first()->isVisible());
    }

    // Ctrl+F4 and Ctrl+W close the active child window wherever the focus is in the main window,
    // whatever keys the desktop's keyboard scheme gives the frame's own Close (under X11 it has
    // only Ctrl+W): the main window owns both, and no frame takes them as well (two owners of a
    // key would leave it to neither).
    void ctrlF4AndCtrlWCloseTheActiveChildWindow()
    {
        QCOMPARE(FWindow->actCloseChildWindow->shortcuts(),
                 QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)}));
        QMdiArea* area = FWindow->MdiArea();
        FWindow->actBrowseData->trigger();
        FWindow->actOptimizePortfolio->trigger();
        FWindow->actParamters->trigger();
        QCOMPARE(area->subWindowList().size(), 3);
        for (QMdiSubWindow* sub : area->subWindowList()) {
            QVERIFY(QTest::qWaitForWindowExposed(sub));
            for (QAction* action : sub->systemMenu()->actions())
                QVERIFY2(action->shortcuts().isEmpty(), qPrintable(action->text()));
        }
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));

        // From a control inside the active window.
        const QPointer<QMdiSubWindow> parameters = area->activeSubWindow();
        QVERIFY(qobject_cast<TfrmParameters*>(parameters->widget()));
        QTest::keyClick(qobject_cast<TfrmParameters*>(parameters->widget())->edit_RiskFreeRate, Qt::Key_W,
                        Qt::ControlModifier);
        Settle();
        QVERIFY(!parameters);
        QCOMPARE(area->subWindowList().size(), 2);

        // With the focus outside every child window, on the command bar.
        const QPointer<QMdiSubWindow> active = area->activeSubWindow();
        QVERIFY(active);
        QWidget* bar = FWindow->menuWidget();
        bar->setFocusPolicy(Qt::StrongFocus);
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_F4, Qt::ControlModifier);
        Settle();
        QVERIFY(!active);
        QCOMPARE(area->subWindowList().size(), 1);

        QMdiSubWindow* last = area->subWindowList().first();
        area->setActiveSubWindow(last);
        QTest::keyClick(last->widget(), Qt::Key_F4, Qt::ControlModifier);
        Settle();
        QVERIFY(area->subWindowList().isEmpty());
        // Nothing to close: the keys do nothing.
        QTest::keyClick(bar, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(FWindow->isVisible());
    }

    // A window that refuses to close (as an optimisation window does while it runs) keeps its
    // frame, whatever way was tried.
    void aWindowThatRefusesKeepsItsFrame()
    {
        QMdiSubWindow* sub = FWindow->ShowChildWindow(new TStubbornWindow);
        QVERIFY(QTest::qWaitForWindowExposed(sub));
        ClickCloseBox(sub);
        QTest::keyClick(sub->widget(), Qt::Key_F4, Qt::ControlModifier);
        QTest::keyClick(sub->widget(), Qt::Key_W, Qt::ControlModifier);
        SystemMenuClose(sub)->trigger();
        Settle();
        QCOMPARE(FWindow->MdiArea()->subWindowList().size(), 1);
        QVERIFY(sub->isVisible());
        QVERIFY(sub->widget());
    }
};

QTEST_MAIN(TestChildWindows)
#include "tst_childwindows.moc"
