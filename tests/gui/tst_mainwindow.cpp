// The main window: its command bar, the data guards, the one parameters window, Clear all data,
// the error box for commands, help and the about box.
#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

#include "app/CommandBar.h"
#include "app/frm_about.h"
#include "app/frm_main.h"
#include "model/BasicParams.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "widgets/CommandGuard.h"
#include "widgets/HelpSystem.h"
#include "widgets/SimulationGuard.h"
#include "widgets/WindowConventions.h"
#include "widgets/core/ChildPlacement.h"
#include "windows/frm_browsedata.h"
#include "windows/frm_parameters.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// A child window whose close event is always ignored, so closing it never succeeds; the Clear all
// data test relies on it being the one window left open.
class TStubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Counts the subwindows whose hosted widget is a T. Hidden subwindows are skipped because a closed
// subwindow can stay in the list until its deferred deletion runs.
template <class T>
int CountChildren(const TfrmMain& window)
{
    int count = 0;
    for (QMdiSubWindow* sub : window.MdiArea()->subWindowList())
        if (!sub->isHidden() && qobject_cast<T*>(sub->widget()))
            ++count;
    return count;
}

// Turns buttons into their default actions' texts, ampersands included, so a group's contents can
// be compared caption by caption in order.
QStringList Captions(const QList<QToolButton*>& buttons)
{
    QStringList captions;
    for (QToolButton* button : buttons)
        captions << button->defaultAction()->text();
    return captions;
}

}  // namespace

// Each test gets a fresh main window: init resets the shared program state and opens the window on
// an ini file in a temporary folder, and cleanup tears everything down again.
class TestMainWindow : public QObject {
    Q_OBJECT
private:
    // Holds the ini file the window is opened on; it lives as long as the test object, so every
    // test uses the same folder.
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;

    // Dereferences without a check, so it is valid only between init and cleanup.
    TfrmMain& Window() { return *FWindow; }

private slots:
    void init()
    {
        // State is shared across tests, such as the asset group filled by FillAssets, so it is
        // reset before the window opens and no earlier test leaves data behind.
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    void cleanup()
    {
        // Cleared first, so a test that set the flag and failed before clearing it does not leave
        // the next test's commands blocked.
        pelmora::SetSimulationRunning(false);
        FWindow.reset();  // destroyed without the exit question
        // The help window is reached globally through OpenHelpWindow rather than owned by the main
        // window, so it is closed here explicitly.
        pelmora::CloseHelpWindow();
    }

    void commandBarHasTheCommandsInOrder()
    {
        TCommandBar* ribbon = Window().Ribbon();
        QCOMPARE(ribbon->TabCaption(), QStringLiteral("Main options"));
        QCOMPARE(ribbon->GroupCaptions(), (QStringList{"Data", "Analysis", "Help"}));
        QCOMPARE(Captions(ribbon->GroupButtons("Data")),
                 (QStringList{"&Clear all data", "&Load prices from XLS file", "&Browse data"}));
        QCOMPARE(Captions(ribbon->GroupButtons("Analysis")),
                 (QStringList{"&Configure parameters", "Co&nstraints", "&Portfolio optimization", "Bac&ktest"}));
        QCOMPARE(Captions(ribbon->GroupButtons("Help")), (QStringList{"&About the program", "&Open help"}));
        // Every button of every group must be a large button with a 32 pixel, non-null icon, and
        // its action's category property must name the group the ribbon shows it in.
        for (const QString& group : ribbon->GroupCaptions())
            for (QToolButton* button : ribbon->GroupButtons(group)) {
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);  // large buttons
                QCOMPARE(button->iconSize(), QSize(32, 32));
                QVERIFY(!button->icon().isNull());
                QCOMPARE(button->defaultAction()->property("category").toString(), group);
            }

        // The application menu lists only the data and run commands. Configure parameters,
        // Constraints and the help commands are left out, and Exit program comes last.
        QStringList menu;
        for (QAction* action : ribbon->ApplicationMenu()->actions())
            menu << action->text();
        QCOMPARE(menu, (QStringList{"&Clear all data", "&Load prices from XLS file", "&Browse data",
                                    "&Portfolio optimization", "Bac&ktest", "&Exit program"}));
        QCOMPARE(Window().actOpenHelp->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(Window().StatusText(), QStringLiteral("No data"));
        QCOMPARE(pelmora::HelpContextOf(&Window()), 1000);
        // This height is also what ChildWindowPosition receives in parametersWindowIsOneAndPlaced,
        // so a ribbon of zero height would hide a placement error there.
        QVERIFY(Window().RibbonHeight() > 60);

        // Alt+F opens the application menu.
        QTimer::singleShot(0, [ribbon] {
            QVERIFY(ribbon->ApplicationMenu()->isVisible());
            ribbon->ApplicationMenu()->close();
        });
        // The check is queued on a zero timer before the key press, so it runs from inside the
        // event processing while the menu is open; it then closes the menu so keyClick can return.
        QTest::keyClick(&Window(), Qt::Key_F, Qt::AltModifier);
    }

    // Each row names a QAction by its object name, found with findChild, for a command that needs
    // loaded assets.
    void dataGuardsRefuseWithoutAssets_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Browse data") << "actBrowseData";
        QTest::newRow("Portfolio optimization") << "actOptimizePortfolio";
        QTest::newRow("Backtest") << "actBacktest";
        QTest::newRow("Constraints") << "actConstraints";
    }
    // With no assets, each command shows exactly one warning with only an OK button and opens no
    // subwindow.
    void dataGuardsRefuseWithoutAssets()
    {
        QFETCH(QString, command);
        // Collects the message boxes raised during the test so their text, caption, icon and
        // buttons can be checked.
        TMessageBoxRecorder boxes;
        Window().findChild<QAction*>(command)->trigger();
        QCOMPARE(boxes.Boxes().size(), size_t(1));
        QCOMPARE(boxes.Boxes()[0].Text,
                 QStringLiteral("There are no assets in memory. Please load prices data first."));
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("No data in memory"));
        QCOMPARE(boxes.Boxes()[0].Icon, TBoxIcon::Warning);
        QCOMPARE(boxes.Boxes()[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(Window().MdiArea()->subWindowList().isEmpty());
    }

    // With assets loaded no guard box appears, and Browse data opens another window on each
    // trigger rather than reusing one: two browse windows, one optimization window.
    void commandsOpenANewWindowEachTimeWithData()
    {
        FillAssets(AssetGroup(), {"A", "B"}, 30);
        TMessageBoxRecorder boxes;
        Window().actBrowseData->trigger();
        Window().actBrowseData->trigger();
        Window().actOptimizePortfolio->trigger();
        QVERIFY(boxes.Boxes().empty());
        QCOMPARE(CountChildren<TfrmBrowseData>(Window()), 2);
        QCOMPARE(CountChildren<TfrmOptimization>(Window()), 1);
        // Each child carries the help context of its kind. The optimization window's 5000 matches
        // opensOnTheEmptyChart, so 2000 is left for the browse windows.
        for (QMdiSubWindow* sub : Window().MdiArea()->subWindowList()) {
            const int topic = pelmora::HelpContextOf(sub->widget());
            QVERIFY(topic == 2000 || topic == 5000);
        }
    }

    void parametersWindowIsOneAndPlaced()
    {
        TMessageBoxRecorder boxes;
        // No assets are loaded yet, and no box is recorded by the end, so this command has no data
        // guard.
        Window().actParamters->trigger();
        QCOMPARE(CountChildren<TfrmParameters>(Window()), 1);
        QMdiSubWindow* parameters = Window().MdiArea()->activeSubWindow();
        QVERIFY(parameters);
        // With the long-only frontier, common-period and legend options.
        QCOMPARE(parameters->widget()->size(), QSize(413, 342 + 3 * 23));
        // Centred in the client area below the command bar, from its outer size.
        const pelmora::TChildPosition place = pelmora::ChildWindowPosition(
            Window().width(), Window().height(), Window().RibbonHeight(), parameters->width(), parameters->height());
        // The expected place comes from the same ChildWindowPosition call, so the check holds for
        // any main window size. It compares the subwindow's position, not the inner widget's.
        QCOMPARE(parameters->pos(), QPoint(place.Left, place.Top));
        QVERIFY(!(parameters->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(parameters->windowFlags() & Qt::WindowMinimizeButtonHint));

        // Another window in front; the command brings the one parameters window back.
        FillAssets(AssetGroup(), {"A", "B"}, 30);
        Window().actBrowseData->trigger();
        // Browse data must take activation, or the check that the command brings the parameters
        // window back would pass without doing anything.
        QVERIFY(Window().MdiArea()->activeSubWindow() != parameters);
        Window().actParamters->trigger();
        QCOMPARE(CountChildren<TfrmParameters>(Window()), 1);
        // The same subwindow pointer is active again, which proves the command reactivated the
        // existing window instead of making a new one.
        QCOMPARE(Window().MdiArea()->activeSubWindow(), parameters);
        QVERIFY(boxes.Boxes().empty());

        // Once closed, the command opens a new one.
        parameters->close();
        // Closing only schedules deletion. qWait(0) lets the close finish and sendPostedEvents
        // runs the deferred delete, so the count drops to zero before the command is tried again.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(CountChildren<TfrmParameters>(Window()), 0);
        Window().actParamters->trigger();
        QCOMPARE(CountChildren<TfrmParameters>(Window()), 1);
    }

    // Answering No leaves everything as it was: three assets, the custom status text, and both the
    // browse and parameters windows.
    void clearAllDataAnsweredNoChangesNothing()
    {
        FillAssets(AssetGroup(), {"A", "B", "C"}, 20);
        Window().SetStatusText(QStringLiteral("Assets: 3"));
        Window().actBrowseData->trigger();
        Window().actParamters->trigger();
        TMessageBoxRecorder boxes;  // the default answer of the confirmation is No
        Window().actClearAllData->trigger();
        QCOMPARE(boxes.Boxes().size(), size_t(1));
        QCOMPARE(boxes.Boxes()[0].Text, QStringLiteral("Do you really want to clear all internal data?"));
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("Confirm"));
        QCOMPARE(boxes.Boxes()[0].Icon, TBoxIcon::Question);
        QCOMPARE(boxes.Boxes()[0].DefaultButton, QMessageBox::No);
        QCOMPARE(AssetGroup().FCount, 3);
        QCOMPARE(Window().StatusText(), QStringLiteral("Assets: 3"));
        QCOMPARE(Window().MdiArea()->subWindowList().size(), 2);
    }

    // Answering Yes empties the asset group and its dates, resets the status text and closes every
    // child window that accepts closing.
    void clearAllDataAnsweredYesClosesWindowsAndEmptiesTheGroup()
    {
        FillAssets(AssetGroup(), {"A", "B", "C"}, 20);
        Window().SetStatusText(QStringLiteral("Assets: 3"));
        Window().actBrowseData->trigger();
        Window().actParamters->trigger();
        // This window ignores its close event, so after the clear it must be the only visible
        // subwindow.
        Window().ShowChildWindow(new TStubbornWindow);
        TMessageBoxRecorder boxes;
        boxes.AnswerNext(QMessageBox::Yes);
        Window().actClearAllData->trigger();
        // Closed windows are deleted later, so deferred deletes are flushed before counting; the
        // loop below also skips hidden ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(AssetGroup().FCount, 0);
        QCOMPARE(AssetGroup().FDates.FRowCount, 0);
        QCOMPARE(Window().StatusText(), QStringLiteral("No data"));
        int open = 0;
        for (QMdiSubWindow* sub : Window().MdiArea()->subWindowList())
            open += sub->isHidden() ? 0 : 1;
        QCOMPARE(open, 1);  // only the window that refused stays

        // Yes with nothing loaded and no window: just the status text.
        boxes.AnswerNext(QMessageBox::Yes);
        // A different status text is set first, so the second clear is seen to reset it to No data
        // again.
        Window().SetStatusText(QStringLiteral("something"));
        Window().actClearAllData->trigger();
        QCOMPARE(Window().StatusText(), QStringLiteral("No data"));
    }

    // Rows are the two commands that change loaded data.
    void runningSimulationBlocksDataCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Clear all data") << "actClearAllData";
        QTest::newRow("Load prices") << "act_LoadXLSData";
    }
    // While a simulation is flagged as running, both commands refuse with one warning before any
    // dialog opens, and the two loaded assets stay.
    void runningSimulationBlocksDataCommands()
    {
        QFETCH(QString, command);
        FillAssets(AssetGroup(), {"A", "B"}, 20);
        // The flag is set directly, with no optimization window running; cleanup clears it.
        pelmora::SetSimulationRunning(true);
        TMessageBoxRecorder boxes;
        TDialogScript dialogs;
        Window().findChild<QAction*>(command)->trigger();
        QCOMPARE(boxes.Boxes().size(), size_t(1));
        QCOMPARE(boxes.Boxes()[0].Text, QStringLiteral("A simulation is running. Please stop it first."));
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("Simulation running"));
        QCOMPARE(boxes.Boxes()[0].Icon, TBoxIcon::Warning);
        QVERIFY(dialogs.Shown().isEmpty());  // no open dialog
        QCOMPARE(AssetGroup().FCount, 2);
    }

    // The error box ends a message with a full stop after a letter or a digit. A message already
    // ending in a full stop or a closing bracket is shown unchanged.
    void unhandledErrorsGoToTheErrorBox_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter at the end") << "Floating point division by zero"
                                           << "Floating point division by zero.";
        QTest::newRow("full stop kept") << "Disk full."
                                        << "Disk full.";
        QTest::newRow("closing bracket") << "Bad value (x)"
                                         << "Bad value (x)";
        QTest::newRow("digit") << "Row 12"
                               << "Row 12.";
    }
    void unhandledErrorsGoToTheErrorBox()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        TMessageBoxRecorder boxes;
        bool after = false;
        // RunCommand catches the exception and shows it in an error box captioned Pelmora;
        // reaching the next line proves the exception did not escape.
        pelmora::RunCommand(&Window(), [&] { throw std::runtime_error(message.toStdString()); });
        after = true;
        QVERIFY(after);
        QCOMPARE(boxes.Boxes().size(), size_t(1));
        QCOMPARE(boxes.Boxes()[0].Text, shown);
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("Pelmora"));
        QCOMPARE(boxes.Boxes()[0].Icon, TBoxIcon::Error);
    }

    // F1 in the main window and in a child both open the contents page, and so does the ribbon's
    // help button. Each listed topic must open a page of its own with real text.
    void helpShowsContentsAndTopics()
    {
        // Used here as a query: it returns null until help has been shown.
        QVERIFY(!pelmora::OpenHelpWindow());
        QTest::keyClick(&Window(), Qt::Key_F1);
        QVERIFY(pelmora::OpenHelpWindow());
        QCOMPARE(pelmora::OpenHelpWindow()->CurrentPage(), pelmora::HelpContentsUrl());
        QVERIFY(pelmora::OpenHelpWindow()->Browser()->toPlainText().contains(QStringLiteral("Parameters")));
        pelmora::CloseHelpWindow();

        // F1 in a child window shows the contents too.
        Window().actParamters->trigger();
        QWidget* parameters = Window().MdiArea()->activeSubWindow()->widget();
        // The key goes to the focused widget when there is one, so F1 takes the same path as a
        // real key press in the child.
        QTest::keyClick(parameters->focusWidget() ? parameters->focusWidget() : parameters, Qt::Key_F1);
        QVERIFY(pelmora::OpenHelpWindow());
        QCOMPARE(pelmora::OpenHelpWindow()->CurrentPage(), pelmora::HelpContentsUrl());
        pelmora::CloseHelpWindow();

        // The help button at the right of the tab row.
        QTest::mouseClick(Window().Ribbon()->HelpButton(), Qt::LeftButton);
        QVERIFY(pelmora::OpenHelpWindow());

        // Every topic number has a page with text.
        for (int topic : {1000, 2000, 2100, 3000, 4000, 5000, 5100, 6000}) {
            pelmora::ShowHelpTopic(topic);
            QVERIFY2(pelmora::OpenHelpWindow()->CurrentPage() != pelmora::HelpContentsUrl(),
                     qPrintable(QString::number(topic)));
            QVERIFY(pelmora::OpenHelpWindow()->Browser()->toPlainText().size() > 100);
        }
    }

    void aboutBoxLayoutAndKeys()
    {
        TDialogScript dialogs;
        int result = -1;
        // The about box runs modally inside trigger, so its checks are a scripted step that
        // TDialogScript runs while the dialog is open.
        dialogs.Then([&](QDialog& dialog) {
            auto& about = static_cast<TfrmAbout&>(dialog);
            QCOMPARE(about.size(), QSize(500, 402));
            QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
            QCOMPARE(about.lbl_Release->text(), QStringLiteral("Release 2012.01.27"));
            QCOMPARE(about.lbl_Release->pos(), QPoint(29, 371));
            QCOMPARE(about.lbl_Release->font().family(), QStringLiteral("Tahoma"));
            QCOMPARE(about.lbl_Release->font().pointSize(), 8);
            QCOMPARE(about.btn_OK->geometry(), QRect(410, 363, 75, 25));
            QCOMPARE(about.btn_OK->text(), QStringLiteral("&OK"));
            QVERIFY(!about.img_Splash->pixmap().isNull());
            QCOMPARE(about.img_Splash->pixmap().size(), QSize(500, 402));
            QCOMPARE(pelmora::HelpContextOf(&about), 6000);
            // F1 shows the about topic while the box is open.
            QApplication::setActiveWindow(&about);
            QTest::keyClick(&about, Qt::Key_F1);
            QVERIFY(pelmora::OpenHelpWindow());
            QCOMPARE(pelmora::OpenHelpWindow()->CurrentPage(), pelmora::HelpTopicUrl(6000));
            // The result read afterwards must be Accepted, so closing with Escape counts as
            // accepting the box here.
            QTest::keyClick(&about, Qt::Key_Escape);
            QVERIFY(!about.isVisible());
            result = about.result();
        });
        Window().actAbout->trigger();
        QCOMPARE(dialogs.Shown(), QStringList{QStringLiteral("About Pelmora")});
        QCOMPARE(result, int(QDialog::Accepted));

        // A second step closes the box with Return. AllStepsUsed then confirms that both scripted
        // steps ran, so neither trigger returned without showing the box.
        dialogs.Then([](QDialog& dialog) {
            QTest::keyClick(&dialog, Qt::Key_Return);
            QVERIFY(!dialog.isVisible());
        });
        Window().actAbout->trigger();
        QVERIFY(dialogs.AllStepsUsed());
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, with init before
// it and cleanup after it.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
