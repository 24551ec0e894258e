// The import's windows: the open dialog, the worksheet dialog, and a whole import from the main
// window's command with the dialogs answered.
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/frm_main.h"
#include "import/window/GuiImportHost.h"
#include "import/window/frm_SelectSheet.h"
#include "model/BasicParams.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "widgets/DialogSeam.h"
#include "widgets/HelpSystem.h"
#include "widgets/WindowConventions.h"
#include "widgets/core/ChildPlacement.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {
// Adjacent string literals are joined at compile time, so PELMORA_FIXTURES must expand to a string
// literal; every workbook the tests open is looked up under its import subfolder.
const QString FixtureDir = QStringLiteral(PELMORA_FIXTURES "/import/");
// The worksheet names, in order, that the edge_cases workbooks list; importThroughTheDialogs
// compares the whole list for each format, so both count and order matter, and other slots pick
// sheets from it by name.
const QStringList EdgeSheets{"Prices", "Only dates", "One row", "Empty cell", "Not a number", "Constant", "Long"};
}  // namespace

// QtTest runs init before and cleanup after every private slot, so each test starts from reset
// program state and its own main window.
class TestImport : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so the settings file path handed to each new main window
    // stays valid across slots.
    TTempFolder FFolder;
    std::unique_ptr<TfrmMain> FWindow;
    // Dereferences without a check; it is only valid between a successful init and cleanup.
    TfrmMain& Window() { return *FWindow; }

private slots:
    void init()
    {
        // Reset before the window opens, so program-wide state such as AssetGroup() left by the
        // previous slot does not reach the new window.
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
    }
    // The window is destroyed first, then the help window that an F1 press may have opened is
    // closed, so neither carries over to the next slot.
    void cleanup()
    {
        FWindow.reset();
        pelmora::CloseHelpWindow();
    }

    // Checks the worksheet dialog against exact pixel rectangles and texts; minimum and maximum
    // size being equal means the user cannot resize it, and with no close button or system menu
    // only its buttons and keys close it.
    void worksheetDialogLayout()
    {
        TDialogScript dialogs;
        dialogs.Then([this](QDialog& dialog) {
            // The unchecked cast relies on the worksheet dialog being the first dialog shown while
            // the script runs.
            auto& d = static_cast<TfrmSelectSheet&>(dialog);
            QCOMPARE(d.windowTitle(), QStringLiteral("Select MS Excel worksheet"));
            QCOMPARE(d.size(), QSize(407, 244));
            QCOMPARE(d.minimumSize(), d.maximumSize());
            QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(!(d.windowFlags() & Qt::WindowSystemMenuHint));
            QCOMPARE(pelmora::HelpContextOf(&d), 4000);
            QCOMPARE(d.img_Sheet->geometry(), QRect(8, 8, 105, 182));
            QCOMPARE(d.img_Sheet->pixmap().size(), QSize(105, 182));
            QCOMPARE(d.lbl_Heading->text(), QStringLiteral("Import MS Excel data"));
            QCOMPARE(d.lbl_Heading->geometry(), QRect(131, 10, 263, 26));
            QVERIFY(d.lbl_Heading->font().bold());
            QCOMPARE(d.lbl_Heading->font().pixelSize(), 13);
            QCOMPARE(d.lbl_Text->text(),
                     QStringLiteral("Please select the worksheet where the historical prices are located:"));
            QVERIFY(d.lbl_Text->wordWrap());
            QCOMPARE(d.lbl_Text->geometry(), QRect(131, 40, 263, 26));
            QCOMPARE(d.lst_Sheets->geometry(), QRect(131, 109, 263, 21));
            QVERIFY(!d.lst_Sheets->isEditable());
            QCOMPARE(d.Bevel1->geometry(), QRect(8, 202, 391, 2));
            QCOMPARE(d.btn_Cancel->geometry(), QRect(238, 212, 75, 25));
            QCOMPARE(d.btn_Cancel->text(), QStringLiteral("&Cancel"));
            QCOMPARE(d.btn_OK->geometry(), QRect(319, 212, 75, 25));
            QCOMPARE(d.btn_OK->text(), QStringLiteral("&OK"));
            // Centred on the main window below the ribbon, like a child window, wherever the main
            // window is.
            const pelmora::TChildPosition p =
                pelmora::ChildWindowPosition(Window().width(), Window().height(), Window().RibbonHeight(),
                                             d.frameGeometry().width(), d.frameGeometry().height());
            // The expected place comes from the main window's size, its ribbon height and the
            // dialog's frame size, offset from the main window's global origin rather than the
            // screen's.
            QCOMPARE(d.pos(), Window().mapToGlobal(QPoint(0, 0)) + QPoint(p.Left, p.Top));
            // The window was moved away from the screen corner, so a dialog placed relative to the
            // screen instead of the main window cannot pass by coincidence.
            QVERIFY(Window().mapToGlobal(QPoint(0, 0)) != QPoint(0, 0));
            // F1 shows the worksheet topic.
            QApplication::setActiveWindow(&d);
            QTest::keyClick(d.lst_Sheets, Qt::Key_F1);
            QVERIFY(pelmora::OpenHelpWindow());
            // The page must be the topic for context 4000, the same context checked on the dialog
            // itself.
            QCOMPARE(pelmora::OpenHelpWindow()->CurrentPage(), pelmora::HelpTopicUrl(4000));
            // The step closes the dialog itself; the returned name is not checked in this slot.
            d.btn_Cancel->click();
        });
        Window().move(Window().pos() + QPoint(150, 90));  // not at the screen's corner
        // Called directly with two names, so no file dialog comes before the worksheet dialog.
        Window().ImportHost().ChooseWorksheet({"One", "Two"});
        QVERIFY(dialogs.AllStepsUsed());
    }

    // Each "how" code selects a case in the switch below; an empty answer means the dialog ended
    // without a choice.
    void worksheetDialogAnswers_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("answer");
        QTest::newRow("OK on the preselected first entry") << 0 << "First sheet";
        QTest::newRow("another entry, OK") << 1 << "My prices";
        QTest::newRow("Enter") << 2 << "First sheet";
        QTest::newRow("Cancel") << 3 << "";
        QTest::newRow("Escape") << 4 << "";
        QTest::newRow("Enter while Cancel has the focus") << 5 << "";
        QTest::newRow("closed another way") << 6 << "";
    }
    // Whatever way the dialog ends, the first entry starts preselected and SelectedItem starts
    // empty. Row 5 shows that Return presses the focused Cancel button instead of confirming the
    // choice.
    void worksheetDialogAnswers()
    {
        QFETCH(int, how);
        QFETCH(QString, answer);
        TDialogScript dialogs;
        dialogs.Then([how](QDialog& dialog) {
            auto& d = static_cast<TfrmSelectSheet&>(dialog);
            QCOMPARE(d.lst_Sheets->count(), 3);
            QCOMPARE(d.lst_Sheets->currentIndex(), 0);
            QVERIFY(d.SelectedItem.isEmpty());
            switch (how) {
            case 0:
                QTest::mouseClick(d.btn_OK, Qt::LeftButton);
                break;
            case 1:
                d.lst_Sheets->setCurrentIndex(1);
                QTest::mouseClick(d.btn_OK, Qt::LeftButton);
                break;
            case 2:
                QTest::keyClick(d.lst_Sheets, Qt::Key_Return);
                break;
            case 3:
                QTest::mouseClick(d.btn_Cancel, Qt::LeftButton);
                break;
            case 4:
                QTest::keyClick(d.lst_Sheets, Qt::Key_Escape);
                break;
            case 5:
                d.btn_Cancel->setFocus();
                QTest::keyClick(d.btn_Cancel, Qt::Key_Return);
                break;
            case 6:
                d.close();
                break;
            }
            // Every way of answering must have hidden the dialog before the step returns.
            QVERIFY(!d.isVisible());
        });
        // Each way of cancelling yields an empty string instead of a name.
        const std::string chosen = Window().ImportHost().ChooseWorksheet({"First sheet", "My prices", "Third"});
        QCOMPARE(QString::fromStdString(chosen), answer);
        QVERIFY(dialogs.AllStepsUsed());
    }

    // Two ChooseFile calls: the first accepts a fixture, the second checks that this file is
    // proposed again and cancels.
    void openDialogSettingsAndRememberedFile()
    {
        const QString file = FixtureDir + QStringLiteral("one_sheet.xlsx");
        TDialogScript dialogs;
        dialogs.Then([&](QDialog& dialog) {
            auto& open = static_cast<QFileDialog&>(dialog);
            QCOMPARE(open.windowTitle(), QStringLiteral("Load historical prices from Excel file"));
            // Every file Pelmora reads is offered first, the Excel workbooks next.
            QCOMPARE(open.nameFilters(), (QStringList{QStringLiteral("All supported files (*.xls* *.ods *.csv *.txt)"),
                                                      QStringLiteral("Excel documents (*.xls*)"),
                                                      QStringLiteral("OpenDocument spreadsheets (*.ods)"),
                                                      QStringLiteral("Text tables (*.csv *.txt)")}));
            QCOMPARE(open.selectedNameFilter(), open.nameFilters().front());
            // The default suffix applies when a typed name has none.
            QCOMPARE(open.defaultSuffix(), QStringLiteral("xls"));
            QCOMPARE(open.fileMode(), QFileDialog::ExistingFile);
            ChooseFile(file)(dialog);
        });
        dialogs.Then([&](QDialog& dialog) {
            // The file chosen last time is proposed again.
            auto& open = static_cast<QFileDialog&>(dialog);
            QCOMPARE(open.directory().absolutePath(), QFileInfo(file).absolutePath());
            QCOMPARE(open.selectedFiles().value(0), file);
            CancelDialog()(dialog);
        });
        std::optional<std::string> first = Window().ImportHost().ChooseFile();
        QVERIFY(first);
        QCOMPARE(QString::fromStdString(*first), file);
        // A cancelled open dialog yields an empty optional.
        QVERIFY(!Window().ImportHost().ChooseFile());
        // The remembered name still holds the first file after the cancel.
        QCOMPARE(Window().ImportHost().LastFileName(), file);
        QVERIFY(dialogs.AllStepsUsed());
    }

    // The same edge_cases workbook in three formats; every row expects identical results.
    void importThroughTheDialogs_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("xls") << "xls";
        QTest::newRow("ods") << "ods";
    }
    void importThroughTheDialogs()
    {
        QFETCH(QString, extension);
        const QString file = FixtureDir + QStringLiteral("edge_cases.") + extension;
        TDialogScript dialogs;
        QStringList listed;
        dialogs.Then(ChooseFile(file)).Then([&](QDialog& dialog) {
            // Found by object name, so this step depends on the combo box being called lst_Sheets.
            auto* list = dialog.findChild<QComboBox*>(QStringLiteral("lst_Sheets"));
            for (int i = 0; i < list->count(); ++i)
                listed << list->itemText(i);
            ChooseSheet(QStringLiteral("Prices"))(dialog);
        });
        TMessageBoxRecorder boxes;
        Window().act_LoadXLSData->trigger();
        // Shown() records the titles of the dialogs in the order they appeared.
        QCOMPARE(dialogs.Shown(), (QStringList{"Load historical prices from Excel file", "Select MS Excel worksheet"}));
        QCOMPARE(listed, EdgeSheets);
        QCOMPARE(AssetGroup().FCount, 2);
        QCOMPARE(QString::fromStdString(AssetGroup().Item(0).FName), QStringLiteral("A"));
        QCOMPARE(QString::fromStdString(AssetGroup().FReadFromFile), file);
        // The status bar and the success box report the same counts: 2 assets and 10 observations
        // for the Prices sheet.
        QCOMPARE(Window().StatusText(), QStringLiteral("Assets: 2 ; Price observations: 10 ; File: ") + file);
        QCOMPARE(boxes.Texts(),
                 QStringList{QStringLiteral("Data successfully imported.\r\n10 observations for 2 assets")});
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("Data import"));

        // Now the data commands open their windows.
        Window().actBrowseData->trigger();
        // Still one box: opening the data browser after an import adds no message, only a child
        // window.
        QCOMPARE(boxes.Boxes().size(), size_t(1));
        QCOMPARE(Window().MdiArea()->subWindowList().size(), 1);
    }

    // With a single worksheet, the worksheet step is skipped; the one box is the success message.
    void oneWorksheetNeedsNoWorksheetDialog()
    {
        TDialogScript dialogs;
        dialogs.Then(ChooseFile(FixtureDir + QStringLiteral("one_sheet.xlsx")));
        TMessageBoxRecorder boxes;
        Window().act_LoadXLSData->trigger();
        QCOMPARE(dialogs.Shown(), QStringList{QStringLiteral("Load historical prices from Excel file")});
        QCOMPARE(AssetGroup().FCount, 2);
        QCOMPARE(boxes.Boxes().size(), size_t(1));
    }

    // An empty sheet cancels the worksheet dialog; an empty message means no box is expected. The
    // two failures use different captions: "Import error" for a bad number, "Data import" for too
    // few columns.
    void cancelledOrFailedImportKeepsTheData_data()
    {
        QTest::addColumn<QString>("sheet");  // empty: the worksheet dialog is cancelled
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::newRow("worksheet dialog cancelled") << ""
                                                    << ""
                                                    << "";
        QTest::newRow("text in a price column") << "Not a number"
                                                << "'n/a' is not a valid floating point value"
                                                << "Import error";
        QTest::newRow("only a date column") << "Only dates"
                                            << "Error: At least two data columns expected, please check your data"
                                            << "Data import";
    }
    void cancelledOrFailedImportKeepsTheData()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        FillAssets(AssetGroup(), {"X", "Y", "Z"}, 15);
        // Set by hand, so the slot can see that a cancelled or failed import leaves the status bar
        // untouched.
        Window().SetStatusText(QStringLiteral("Assets: 3"));
        TDialogScript dialogs;
        dialogs.Then(ChooseFile(FixtureDir + QStringLiteral("edge_cases.xlsx")))
            .Then(sheet.isEmpty() ? CancelDialog() : ChooseSheet(sheet));
        TMessageBoxRecorder boxes;
        Window().act_LoadXLSData->trigger();
        QCOMPARE(boxes.Texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        // The caption is checked only when a box is expected, since Boxes()[0] does not exist
        // otherwise.
        if (!caption.isEmpty())
            QCOMPARE(boxes.Boxes()[0].Caption, caption);
        QCOMPARE(AssetGroup().FCount, 3);
        QCOMPARE(Window().StatusText(), QStringLiteral("Assets: 3"));
    }

    void longImportShowsItsProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("left to run") << false;
        QTest::newRow("cancelled") << true;
    }
    void longImportShowsItsProgress()
    {
        // The progress shows at once here; the user presses its Cancel button, or lets it run.
        QFETCH(bool, cancel);
        FillAssets(AssetGroup(), {"X", "Y", "Z"}, 15);
        AssetGroup().FReadFromFile = "/data/earlier.xlsx";
        Window().SetStatusText(QStringLiteral("Assets: 3"));
        // A zero delay makes the progress dialog appear at once, even for a workbook that loads
        // quickly.
        Window().ImportHost().SetProgressDelay(std::chrono::milliseconds(0));
        QStringList progress;
        // The responder is called for each dialog shown; here only progress dialogs are expected.
        // With cancel set, it presses their Cancel button as soon as they appear.
        pelmora::SetShownDialogResponder([&](QDialog& dialog) {
            auto* shown = qobject_cast<QProgressDialog*>(&dialog);
            QVERIFY(shown);
            QVERIFY(shown->isVisible());
            QCOMPARE(shown->windowModality(), Qt::ApplicationModal);
            progress << shown->windowTitle();
            if (cancel) {
                auto* button = shown->findChild<QPushButton*>();
                QVERIFY(button);
                QCOMPARE(button->text(), QStringLiteral("&Cancel"));
                button->click();
            }
        });
        const QString file = FixtureDir + QStringLiteral("edge_cases.xlsx");
        TDialogScript dialogs;
        dialogs.Then(ChooseFile(file)).Then(ChooseSheet(QStringLiteral("Long")));
        TMessageBoxRecorder boxes;
        Window().act_LoadXLSData->trigger();
        // Cleared at once, so the responder cannot act on dialogs shown later.
        pelmora::SetShownDialogResponder({});

        // Each phase shows its progress: listing the worksheets, then reading the one chosen; a
        // cancel in the first ends the import there.
        const QString title = QStringLiteral("Data import");
        // The first phase lists the worksheets and the second reads the chosen one; a cancel in
        // the first phase ends the import before the second, so one title instead of two.
        const QStringList expected = cancel ? QStringList{title} : QStringList{title, title};
        QCOMPARE(progress, expected);
        // In both cases the progress dialog is gone once the import returns, both from the host
        // and from the window's children.
        QVERIFY(!Window().ImportHost().ProgressDialog());
        QVERIFY(!Window().findChild<QProgressDialog*>());
        if (cancel) {
            QVERIFY(boxes.Boxes().empty());
            QCOMPARE(AssetGroup().FCount, 3);
            QCOMPARE(AssetGroup().Item(0).FName, std::string("X"));
            // A cancel keeps even the earlier file name, which is only compared here and need not
            // exist.
            QCOMPARE(AssetGroup().FReadFromFile, std::string("/data/earlier.xlsx"));
            QCOMPARE(Window().StatusText(), QStringLiteral("Assets: 3"));
        } else {
            QCOMPARE(boxes.Texts(),
                     QStringList{QStringLiteral("Data successfully imported.\r\n1,500 observations for 2 assets")});
            QCOMPARE(AssetGroup().FDates.FRowCount, 1500);
            QCOMPARE(QString::fromStdString(AssetGroup().FReadFromFile), file);
        }
    }

    void openDialogCancelledDoesNothing()
    {
        TDialogScript dialogs;
        dialogs.Then(CancelDialog());
        TMessageBoxRecorder boxes;
        Window().act_LoadXLSData->trigger();
        QCOMPARE(dialogs.Shown().size(), 1);
        QVERIFY(boxes.Boxes().empty());
        // The status keeps the text the fresh window starts with.
        QCOMPARE(Window().StatusText(), QStringLiteral("No data"));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the .moc include is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
