// Files in and out: a workbook named on the command line or dropped on the main window, the open
// dialog's folder and size, and "Save chart as…" and "Save table as…" with their dialog answered.
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <cstring>
#include <fstream>

#include "app/StartUp.h"
#include "app/frm_main.h"
#include "import/core/ImportProcedure.h"
#include "import/window/GuiImportHost.h"
#include "model/AssetGroup.h"
#include "model/BasicParams.h"
#include "model/NumberFormat.h"
#include "model/Parameters.h"
#include "optimization/results/core/ListViewText.h"
#include "optimization/results/core/ResultsTable.h"
#include "optimization/results/window/ReportListView.h"
#include "optimization/window/RiskReturnImage.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "widgets/FileDialogs.h"
#include "widgets/HelpSystem.h"
#include "widgets/SimulationGuard.h"
#include "windows/BrowseGridModel.h"
#include "windows/BrowseGridView.h"
#include "windows/PriceChartView.h"
#include "windows/frm_browsedata.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// Ends with a slash so fixture names can be appended directly; remembered folders are compared
// against it after a slash is appended to them.
const QString FixtureDir = QStringLiteral(PELMORA_FIXTURES "/import/");
// Expected dialog titles, compared with the list of titles the dialog script saw, in the order
// shown.
const QString AgreementTitle = QStringLiteral("Tessary :: License agreement");
const QString SheetDialogTitle = QStringLiteral("Select MS Excel worksheet");

// Returns a heap-allocated QMimeData that the caller owns; callers wrap it in a unique_ptr. An
// empty list gives data that carries no URLs at all.
QMimeData* FileDrop(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Drags the data over the window and drops it there, as a file manager would; whether the
// window took the drag and the drop.
std::pair<bool, bool> DragAndDrop(QWidget& window, const QMimeData* data)
{
    // The centre keeps both events inside the window's rectangle; both events offer copy and link,
    // as a file manager would.
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // A refused drag-enter means Qt would never deliver a drop, so none is sent and both flags are
    // false; tests that expect a refusal check only the first flag.
    if (!enter.isAccepted())
        return {false, false};
    // QDropEvent takes a QPointF, while the enter event takes a QPoint.
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // For example, a workbook the window takes gives {true, true}; a refused drag gives {false,
    // false} from the early return.
    return {true, drop.isAccepted()};
}

// The save dialog: checks its title and file types, then picks the type and the file.
TDialogStep SaveAs(const QString& title, const QStringList& filters, int filter, const QString& file)
{
    // The lambda captures by value because the step runs later, when the dialog opens, after the
    // caller's arguments may be gone.
    return [=](QDialog& dialog) {
        auto* save = qobject_cast<QFileDialog*>(&dialog);
        // In a void lambda, QVERIFY and QCOMPARE return from the lambda on failure, so a wrong
        // dialog is neither filled in nor accepted.
        QVERIFY(save);
        QCOMPARE(save->windowTitle(), title);
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(save->nameFilters(), filters);
        // The filter argument indexes the given list; value() yields an empty string for an index
        // out of range. The type is chosen before the file name.
        save->selectNameFilter(filters.value(filter));
        save->selectFile(file);
        // QDialog::accept is virtual, so the file dialog's own accept handling still runs through
        // this call.
        static_cast<QDialog*>(save)->accept();
    };
}

// Index 0 is PNG and index 1 is SVG. SaveAs both compares this list with the dialog's filters and
// picks from it by that index.
const QStringList ChartTypes = {QString::fromUtf8(PngFilter), QString::fromUtf8(SvgFilter)};
// Index 0 is CSV and index 1 is tab-separated, in the same way as the chart types.
const QStringList TableTypes = {QString::fromUtf8(CsvFilter), QString::fromUtf8(TabFilter)};

// Gives an empty array when the file cannot be opened, so a missing file fails the byte
// comparisons instead of aborting the test.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// QTest creates one object of this class and calls each private slot in turn; init and cleanup run
// around every test function.
class TestFiles : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so files written by one test stay in the folder while
    // later tests run.
    TTempFolder FFolder;
    QString Temp(const QString& name) const
    {
        // Joins the name onto the folder with std::filesystem and converts the result back to a
        // QString.
        return QString::fromStdString((FFolder.Path() / name.toStdString()).string());
    }

private slots:
    // Runs before each test, so every test starts with no assets loaded and default parameters.
    void init() { ResetProgramState(); }
    void cleanup()
    {
        // Runs even after a failed test; it clears the simulation flag that the refused-drop test
        // sets, so drops in later tests are not refused.
        SetSimulationRunning(false);
        pelmora::CloseHelpWindow();
    }

    // pelmora FILE: the import runs once the agreement is accepted, through the worksheet dialog
    // and with the command's messages; a relative name counts from the working folder.
    void commandLineFileIsImportedAfterTheAgreement()
    {
        // Steps are consumed in order: accept the agreement, then pick the worksheet named Prices.
        TDialogScript dialogs;
        dialogs.Then(AcceptAgreement()).Then(ChooseSheet(QStringLiteral("Prices")));
        TMessageBoxRecorder boxes;
        // The working folder is changed only around the start call, so the relative name resolves
        // against the fixtures. Restoring it right away keeps other tests unaffected; the checks
        // below expect the absolute path.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(FixtureDir);
        std::unique_ptr<TfrmMain> window =
            StartPelmora(FFolder.Path() / "Pelmora.ini", QStringLiteral("edge_cases.ods"));
        QDir::setCurrent(previous);
        QVERIFY(window);
        QCOMPARE(AssetGroup().FCount, 0);  // not before the event loop runs
        // QTRY_COMPARE processes events while it polls, which lets the queued import run.
        QTRY_COMPARE(AssetGroup().FCount, 2);
        const QString file = FixtureDir + QStringLiteral("edge_cases.ods");
        QCOMPARE(dialogs.Shown(), (QStringList{AgreementTitle, SheetDialogTitle}));
        QCOMPARE(QString::fromStdString(AssetGroup().FReadFromFile), file);
        QCOMPARE(window->StatusText(), QStringLiteral("Assets: 2 ; Price observations: 10 ; File: ") + file);
        QCOMPARE(boxes.Texts(),
                 QStringList{QStringLiteral("Data successfully imported.\r\n10 observations for 2 assets")});
        // The open dialog proposes it next time, and its folder is remembered.
        QCOMPARE(window->ImportHost().LastFileName(), file);
        // The stored folder has no trailing slash, so one is appended before comparing it with the
        // fixture folder.
        QCOMPARE(QString::fromStdString(Parameters().FLastWorkbookFolder) + QLatin1Char('/'), FixtureDir);
    }

    // A folder named on the command line is said to be one, not "no Excel workbook".
    void commandLineFolderIsSaidToBeAFolder()
    {
        // A directory that carries a workbook extension, so the name alone cannot tell that it is
        // not a file.
        const std::filesystem::path folder = FFolder.Path() / "prices.xlsx";
        std::filesystem::create_directories(folder);
        TDialogScript dialogs;
        dialogs.Then(AcceptAgreement());
        TMessageBoxRecorder boxes;
        std::unique_ptr<TfrmMain> window =
            StartPelmora(FFolder.Path() / "Pelmora.ini", QString::fromStdString(folder.string()));
        QVERIFY(window);
        // Waits, while processing events, until the single error box has been shown.
        QTRY_COMPARE(boxes.Boxes().size(), size_t(1));
        QCOMPARE(boxes.Texts()[0],
                 QString::fromStdString(folder.string()) + QStringLiteral(" is a folder, not a workbook."));
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("Import error"));
        QCOMPARE(AssetGroup().FCount, 0);
    }

    // The save dialogs start in the workbook's folder, then where a file was saved last.
    void saveDialogsStartWhereTheLastFileWentElseInTheWorkbooksFolder()
    {
        // Both dialogs are queued before the start; the save dialogs below are appended to the
        // same script.
        TDialogScript dialogs;
        dialogs.Then(AcceptAgreement()).Then(ChooseSheet(QStringLiteral("Prices")));
        TMessageBoxRecorder boxes;
        std::unique_ptr<TfrmMain> window =
            StartPelmora(FFolder.Path() / "Pelmora.ini", FixtureDir + QStringLiteral("edge_cases.ods"));
        QVERIFY(window);
        QTRY_COMPARE(AssetGroup().FCount, 2);
        TfrmBrowseData w(AssetGroup());
        w.show();
        auto* save = w.findChild<QAction*>(QStringLiteral("Savetableas1"));
        QStringList started;
        // Records the folder each save dialog opened in, with a slash appended so it compares with
        // the fixture folder's form.
        const TDialogStep note = [&started](QDialog& dialog) {
            started << static_cast<QFileDialog&>(dialog).directory().absolutePath() + QLatin1Char('/');
        };
        // One step per trigger: cancel, save first.csv in the temp folder, cancel. The expected
        // starts show that cancelling leaves the start folder as it was and a save moves it.
        dialogs
            .Then([&](QDialog& dialog) {
                note(dialog);
                CancelDialog()(dialog);
            })
            .Then([&](QDialog& dialog) {
                note(dialog);
                SaveAs(QStringLiteral("Save table as"), TableTypes, 0, Temp(QStringLiteral("first.csv")))(dialog);
            })
            .Then([&](QDialog& dialog) {
                note(dialog);
                CancelDialog()(dialog);
            });
        save->trigger();
        save->trigger();
        save->trigger();
        QVERIFY(dialogs.AllStepsUsed());
        // absolutePath normalises the temp path in the same way as the recorded dialog folders.
        const QString temp = QDir(QString::fromStdString(FFolder.Path().string())).absolutePath() + QLatin1Char('/');
        QCOMPARE(started, (QStringList{FixtureDir, FixtureDir, temp}));
    }

    void commandLineFileIsNotImportedWhenTheAgreementIsDeclined()
    {
        TDialogScript dialogs;
        // Proceeding without ticking the box counts as declining, so the start call is expected to
        // return no window.
        dialogs.Then(PressProceedWithoutTicking());
        TMessageBoxRecorder boxes;
        QVERIFY(!StartPelmora(FFolder.Path() / "Pelmora.ini", FixtureDir + QStringLiteral("one_sheet.xlsx")));
        // Lets pending events run, so an import queued despite the refusal would show up in the
        // checks below.
        QTest::qWait(50);
        QCOMPARE(dialogs.Shown(), QStringList{AgreementTitle});
        QCOMPARE(AssetGroup().FCount, 0);
        QVERIFY(boxes.Boxes().empty());
    }

    void commandLineFileThatCannotBeOpenedIsReported()
    {
        TDialogScript dialogs;
        dialogs.Then(AcceptAgreement());
        TMessageBoxRecorder boxes;
        // A name in the temp folder that nothing creates.
        const QString missing = Temp(QStringLiteral("missing.xlsx"));
        std::unique_ptr<TfrmMain> window = StartPelmora(FFolder.Path() / "Pelmora.ini", missing);
        QVERIFY(window);
        QTRY_COMPARE(boxes.Boxes().size(), size_t(1));
        QCOMPARE(boxes.Texts(),
                 QStringList{QStringLiteral("Cannot open the file %1: No such file or directory").arg(missing)});
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("Import error"));
        QCOMPARE(window->StatusText(), QStringLiteral("No data"));
    }

    // A workbook dropped on the window is imported as the command imports it.
    void droppedWorkbookIsImported()
    {
        std::unique_ptr<TfrmMain> window = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(window);
        TMessageBoxRecorder boxes;
        const QString file = FixtureDir + QStringLiteral("one_sheet.xlsx");
        // The unique_ptr owns the data; the events only borrow the pointer.
        std::unique_ptr<QMimeData> data(FileDrop({QUrl::fromLocalFile(file)}));
        QCOMPARE(DragAndDrop(*window, data.get()), std::make_pair(true, true));
        QTRY_COMPARE(AssetGroup().FCount, 2);
        QCOMPARE(window->StatusText(), QStringLiteral("Assets: 2 ; Price observations: 10 ; File: ") + file);
        QCOMPARE(boxes.Texts(),
                 QStringList{QStringLiteral("Data successfully imported.\r\n10 observations for 2 assets")});
        QCOMPARE(window->ImportHost().LastFileName(), file);
    }

    void dropsThatCarryNoWorkbookAreNotTaken()
    {
        std::unique_ptr<TfrmMain> window = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(window);
        const QUrl xlsx = QUrl::fromLocalFile(FixtureDir + QStringLiteral("one_sheet.xlsx"));
        // Each list must be refused: two files at once, a non-workbook extension, a remote URL,
        // and no URLs at all.
        const QList<QList<QUrl>> drops = {
            {xlsx, QUrl::fromLocalFile(FixtureDir + QStringLiteral("one_sheet.xls"))},  // two files
            {QUrl::fromLocalFile(Temp(QStringLiteral("chart.png")))},
            {QUrl(QStringLiteral("https://example.org/prices.csv"))},
            {},
        };
        for (const QList<QUrl>& urls : drops) {
            std::unique_ptr<QMimeData> data(FileDrop(urls));
            // Only the first flag is checked; a refused drag-enter returns false for both.
            QCOMPARE(DragAndDrop(*window, data.get()).first, false);
        }
        // Gives any import that was queued by mistake time to run before the count is checked.
        QTest::qWait(20);
        QCOMPARE(AssetGroup().FCount, 0);
        // Upper-case extensions are workbooks too.
        const std::unique_ptr<QMimeData> upper(FileDrop({QUrl::fromLocalFile(QStringLiteral("/x/PRICES.XLSX"))}));
        // DroppedWorkbook is static; it returns the local path it accepts, here for an upper-case
        // extension.
        QCOMPARE(TfrmMain::DroppedWorkbook(upper.get()), QStringLiteral("/x/PRICES.XLSX"));
    }

    void dropWhileASimulationRunsIsRefused()
    {
        std::unique_ptr<TfrmMain> window = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(window);
        TMessageBoxRecorder boxes;
        // Set before the drop; cleanup resets it.
        SetSimulationRunning(true);
        std::unique_ptr<QMimeData> data(FileDrop({QUrl::fromLocalFile(FixtureDir + QStringLiteral("one_sheet.xlsx"))}));
        // The return value is not checked; the refusal shows as the message box below, and nothing
        // is imported.
        DragAndDrop(*window, data.get());
        QTRY_COMPARE(boxes.Boxes().size(), size_t(1));
        QCOMPARE(boxes.Texts(), QStringList{QString::fromUtf8(SimulationRunningText)});
        QCOMPARE(boxes.Boxes()[0].Caption, QString::fromUtf8(SimulationRunningCaption));
        QCOMPARE(AssetGroup().FCount, 0);
    }

    // The open dialog starts in the folder of the last workbook, also in a later session (the
    // settings file keeps it), and is large enough to show its columns.
    void openDialogStartsInTheLastFolderAndShowsItsColumns()
    {
        // The same settings file serves both sessions; the first session writes it and the second
        // reads it.
        const auto settings = FFolder.Path() / "Pelmora.ini";
        {
            std::unique_ptr<TfrmMain> window = OpenMainWindow(settings);
            QVERIFY(window);
            TDialogScript dialogs;
            dialogs.Then([](QDialog& dialog) {
                auto& open = static_cast<QFileDialog&>(dialog);
                QCOMPARE(open.objectName(), QStringLiteral("OpenDialog1"));
                // Detail mode makes the file list a tree view with a column header, whose sections
                // are measured below.
                open.setViewMode(QFileDialog::Detail);
                auto* files = open.findChild<QTreeView*>(QStringLiteral("treeView"));
                QVERIFY(files);
                // Waits until the view is shown, so the section sizes come from a laid-out dialog.
                QTRY_VERIFY(files->isVisible());
                const QHeaderView* header = files->header();
                int total = 0;
                for (int c = 0; c < header->count(); ++c) {
                    // Each column must be at least as wide as its size hint; the message names the
                    // failing column index.
                    QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(QString::number(c)));
                    total += header->sectionSize(c);
                }
                QCOMPARE(header->count(), 4);  // name, size, type, date
                // The columns together must fit in the viewport, so no column is cut off.
                QVERIFY2(total <= files->viewport()->width(), qPrintable(QString::number(total)));
                QVERIFY(header->sectionSize(0) >= 250);
                ChooseFile(FixtureDir + QStringLiteral("one_sheet.xlsx"))(dialog);
            });
            TMessageBoxRecorder boxes;
            // Choosing the file in the step imports it synchronously, so the count can be checked
            // directly.
            window->act_LoadXLSData->trigger();
            QVERIFY(dialogs.AllStepsUsed());
            QCOMPARE(AssetGroup().FCount, 2);
            // The next message box, shown while the window closes, is answered Yes.
            boxes.AnswerNext(QMessageBox::Yes);
            QVERIFY(window->close());  // writes the settings file
        }
        // The leading newline requires the key to start a line of the settings file, with the
        // absolute fixture folder as its value.
        QVERIFY(QString::fromStdString(ReadTextFile(settings))
                    .contains(QStringLiteral("\nLastWorkbookFolder=") + QDir(FixtureDir).absolutePath()));

        // The next session: the settings file is read at start.
        ResetProgramState();
        TDialogScript dialogs;
        dialogs.Then(AcceptAgreement()).Then([](QDialog& dialog) {
            auto& open = static_cast<QFileDialog&>(dialog);
            QCOMPARE(open.directory().absolutePath(), QDir(FixtureDir).absolutePath());
            // No file is preselected: the selection is empty or names a folder.
            QVERIFY(open.selectedFiles().value(0).isEmpty() || QFileInfo(open.selectedFiles().value(0)).isDir());
            CancelDialog()(dialog);
        });
        std::unique_ptr<TfrmMain> window = StartPelmora(settings);
        QVERIFY(window);
        window->act_LoadXLSData->trigger();
        QVERIFY(dialogs.AllStepsUsed());
    }

    // The optimisation window's "Save chart as…": the picture shown, as PNG or SVG.
    void optimizationChartSavedAsPngAndSvg()
    {
        TAssetGroup group;
        FillRandomWalk(group, 3, 200, 5);
        TParameters params;
        TfrmOptimization w(group, params);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* save = w.findChild<QAction*>(QStringLiteral("Savechartas1"));
        // The action must exist and be in the window's popup menu.
        QVERIFY(save && w.PopupMenu()->actions().contains(save));
        QCOMPARE(save->text(), QString::fromUtf8("Save chart &as\u2026"));
        // The picture the chart shows; the saved PNGs must match it pixel for pixel.
        const QImage& picture = w.Renderer().Picture;
        QVERIFY(!picture.isNull());

        TDialogScript dialogs;
        // Steps for three triggers: PNG as PNG, SVG as SVG, then the SVG type with a .png name,
        // which must still give a PNG.
        dialogs.Then(SaveAs(QStringLiteral("Save chart as"), ChartTypes, 0, Temp(QStringLiteral("chart.png"))))
            .Then(SaveAs(QStringLiteral("Save chart as"), ChartTypes, 1, Temp(QStringLiteral("chart.svg"))))
            // The name's extension decides over the type chosen.
            .Then(SaveAs(QStringLiteral("Save chart as"), ChartTypes, 1, Temp(QStringLiteral("named.png"))));
        TMessageBoxRecorder boxes;
        save->trigger();
        save->trigger();
        save->trigger();
        QVERIFY(dialogs.AllStepsUsed());
        // No message box means each of the three saves succeeded.
        QVERIFY(boxes.Boxes().empty());
        for (const QString& name : {QStringLiteral("chart.png"), QStringLiteral("named.png")}) {
            const QImage png(Temp(name), "PNG");
            QCOMPARE(png.size(), w.Image()->size());
            // Both images are converted to RGB32 so that a difference in pixel format alone does
            // not fail the comparison.
            QCOMPARE(png.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
        }
        // The drawing of the picture shown, its lines and text as vectors.
        const QByteArray svg = ReadFile(Temp(QStringLiteral("chart.svg")));
        // The file must equal, byte for byte, the renderer's SVG of the same picture with the
        // title Feasible portfolios.
        QCOMPARE(svg, w.Renderer().PictureSvg(QStringLiteral("Feasible portfolios")));
        // The placeholders are replaced by the shown image's width and height, so the SVG keeps
        // the picture's size.
        QVERIFY(svg.contains(QByteArrayLiteral(" width=\"%1\" height=\"%2\"")
                                 .replace("%1", QByteArray::number(w.Image()->width()))
                                 .replace("%2", QByteArray::number(w.Image()->height()))));
        // At least one text element shows that labels are written as vector text.
        QVERIFY(svg.contains("<text "));

        // No picture after a resize: nothing to save, and no dialog.
        w.resize(820, 520);
        save->trigger();
        QCOMPARE(dialogs.Shown().size(), 3);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("The chart shows no picture to save.")});
    }

    // "Save table as…" writes the results in their order, as CSV in the locale or as tab-separated
    // text; an empty table is not saved, and a file that cannot be written is reported.
    void resultsTableSavedAsCsvOrText()
    {
        // German settings write a decimal comma and use a semicolon as the CSV delimiter, as the
        // expected rows show.
        SetFormatSettings(TFormatSettings::German());
        TAssetGroup group;
        FillRandomWalk(group, 3, 200, 5);
        TParameters params;
        TfrmOptimization w(group, params);
        w.show();
        auto* save = w.findChild<QAction*>(QStringLiteral("Savetableas1"));
        QVERIFY(save && w.PopupMenu()->actions().contains(save));
        TMessageBoxRecorder boxes;
        // Before any results are copied in, the table is empty: a message is shown and no dialog
        // opens.
        save->trigger();
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("The table is empty.")});
        // Cleared so that the later count holds only the write error.
        boxes.Clear();

        // Chosen values with known texts: 0.0123 must become 0,0123 and 1234.5 must become 1234,5,
        // with no rounding or percent sign.
        group.StdDevOptimumWeights = {0.5, 0.25, 0.25};
        group.SharpeOptimumWeights = {0.125, 0.875, 0};
        group.StdDevOptimum = 0.0123;
        group.SharpeOptimum = 1234.5;
        w.CopyResultsToListView();
        // Sorting changes the row order; the rows are read after sorting, so the file must follow
        // the order shown.
        w.ResultsList()->SortListViewByColumn(3);
        const auto rows = w.ResultsList()->ListModel()->Rows();
        TDialogScript dialogs;
        dialogs.Then(SaveAs(QStringLiteral("Save table as"), TableTypes, 0, Temp(QStringLiteral("table.csv"))))
            .Then(SaveAs(QStringLiteral("Save table as"), TableTypes, 1, Temp(QStringLiteral("table.txt"))))
            .Then(SaveAs(QStringLiteral("Save table as"), TableTypes, 0, Temp(QStringLiteral("file/table.csv"))));
        save->trigger();
        save->trigger();
        std::ofstream((FFolder.Path() / "file").string()) << "a file, not a folder";
        save->trigger();
        QVERIFY(dialogs.AllStepsUsed());
        // The file holds the data in the order shown: weights and the least standard deviation as
        // fractions, the Sharpe ratio, all at full precision in the locale's decimal mark.
        const QByteArray csv = ReadFile(Temp(QStringLiteral("table.csv")));
        // The expected text comes from the same formatter with the same columns, rows and German
        // CSV format.
        QCOMPARE(csv, QByteArray::fromStdString(*ListViewDataText(
                          ResultsTableColumns(), rows, TDelimitedTextFormat::Csv(TFormatSettings::German()))));
        QVERIFY(csv.startsWith("ID;Asset;Optimum Min StdDev;Optimum Max Sharpe\r\n"));
        QVERIFY2(csv.contains("3;Optimum StdDev | Sharpe;0,0123;1234,5\r\n"), csv.constData());
        // The first weights row, 0,5 and 0,125, must appear; the ID and asset columns are matched
        // loosely.
        QVERIFY2(csv.contains("1;A;0,5;0,125\r\n") || csv.contains(";0,5;0,125\r\n"), csv.constData());
        // The file holds fractions, unlike the shown texts.
        QVERIFY(!csv.contains("%"));
        QCOMPARE(ReadFile(Temp(QStringLiteral("table.txt"))),
                 QByteArray::fromStdString(
                     *ListViewDataText(ResultsTableColumns(), rows, TDelimitedTextFormat::TabSeparated())));
        // The clipboard keeps the texts shown.
        QVERIFY(QString::fromStdString(*w.ResultsList()->TabSeparatedText()).contains(QStringLiteral("50,00%")));
        QCOMPARE(boxes.Boxes().size(), size_t(1));
        QVERIFY2(boxes.Texts()[0].startsWith(
                     QStringLiteral("Cannot write the file %1: ").arg(Temp(QStringLiteral("file/table.csv")))),
                 qPrintable(boxes.Texts()[0]));
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("Save table as"));
        QCOMPARE(boxes.Boxes()[0].Icon, TBoxIcon::Error);

        // On the tab "Exact optimum" the table shown there is saved, as it is copied.
        w.Pages()->setCurrentIndex(2);
        dialogs.Then(SaveAs(QStringLiteral("Save table as"), TableTypes, 1, Temp(QStringLiteral("exact.txt"))));
        save->trigger();
        QVERIFY(dialogs.AllStepsUsed());
        const QByteArray exact = ReadFile(Temp(QStringLiteral("exact.txt")));
        QCOMPARE(exact, QByteArray::fromStdString(*ListViewDataText(w.ExactList()->ListModel()->Columns(),
                                                                    w.ExactList()->ListModel()->Rows(),
                                                                    TDelimitedTextFormat::TabSeparated())));
        QVERIFY2(exact.startsWith("ID\tAsset\tExact Min StdDev\tExact Max Sharpe"), exact.constData());
    }

    // A prices grid saved as CSV loads back as the same data: the same prices, dates and
    // statistics, bit for bit, in a locale with a decimal comma too.
    void savedPricesGridLoadsBackToTheSameStatistics()
    {
        // The round trip is run once per locale, and the format settings are switched for both
        // saving and loading.
        for (const TFormatSettings& fs : {TFormatSettings::English(), TFormatSettings::German()}) {
            SetFormatSettings(fs);
            TAssetGroup group;
            FillRandomWalk(group, 4, 60, 11);
            TfrmBrowseData w(group);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The decimal separator in the name gives each locale its own file.
            const QString file = Temp(QStringLiteral("prices-%1.csv").arg(QString::fromStdString(fs.DecimalSeparator)));
            TDialogScript dialogs;
            dialogs.Then(SaveAs(QStringLiteral("Save table as"), TableTypes, 0, file));
            // Page 1 holds the prices grid; the context menu request is emitted so that grid
            // becomes the one the menu was opened for, and the menu is then hidden before the
            // action is triggered.
            w.PageControl()->setCurrentIndex(1);
            emit w.PricesGrid()->customContextMenuRequested(QPoint(5, 5));
            w.GridMenu()->hide();
            w.findChild<QAction*>(QStringLiteral("Savetableas1"))->trigger();
            QVERIFY(dialogs.AllStepsUsed());

            // A minimal import host: no file dialog, the first worksheet, and any message other
            // than an information message kept as Problem.
            struct THost : TImportHost {
                std::optional<std::string> ChooseFile() override { return std::nullopt; }
                std::string ChooseWorksheet(const std::vector<std::string>& names) override { return names.front(); }
                void ShowMessage(const std::string& text, const std::string&, TMessageIcon icon) override
                {
                    if (icon != TMessageIcon::Information)
                        Problem = text;
                }
                void SetStatusText(const std::string&) override {}
                std::string Problem;
            } host;
            TAssetGroup loaded;
            // Loads with the same format settings the file was written with.
            QCOMPARE(ImportPricesFromFile(host, loaded, file.toStdString(), fs), TImportResult::Imported);
            QCOMPARE(QString::fromStdString(host.Problem), QString());
            QCOMPARE(loaded.FCount, group.FCount);
            QCOMPARE(loaded.FDates.FRowCount, group.FDates.FRowCount);
            // memcmp compares the whole rows × columns block from the first row, so equality is
            // bit for bit: a NaN matches an identical NaN, unlike with ==.
            const auto same = [](const TRealMatrix& a, const TRealMatrix& b) {
                return a.FRowCount == b.FRowCount && a.FColumnCount == b.FColumnCount &&
                       std::memcmp(a.FData[0], b.FData[0],
                                   sizeof(double) * std::size_t(a.FRowCount) * std::size_t(a.FColumnCount)) == 0;
            };
            QVERIFY(same(loaded.FDates, group.FDates));
            for (int32_t i = 0; i < group.FCount; ++i) {
                QCOMPARE(loaded.Item(i).FName, group.Item(i).FName);
                QVERIFY(same(loaded.Item(i).FPrices, group.Item(i).FPrices));
                QVERIFY(same(loaded.Item(i).FReturns, group.Item(i).FReturns));
            }
            QVERIFY(same(loaded.FMeanReturns, group.FMeanReturns));
            QVERIFY(same(loaded.FCovariances, group.FCovariances));
            QVERIFY(same(loaded.FCorrelations, group.FCorrelations));
        }
    }

    // The data browser: its chart at the size shown, and the grid whose menu was opened.
    void browserChartAndGridsSaved()
    {
        TAssetGroup group;
        // Worked example: A's prices 100, 99.5, 1234.5 give returns 99.5/100−1 ≈ −0.005 and
        // 1234.5/99.5−1 ≈ 11.407; B's 10, 11, 13.2 give about 0.1 and 0.2.
        FillAssetGroup(group, {"A", "B"}, {40909, 40910, 40911}, {{100.0, 99.5, 1234.5}, {10.0, 11.0, 13.2}});
        TfrmBrowseData w(group);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* chartItem = w.findChild<QAction*>(QStringLiteral("Savechartas1"));
        auto* gridItem = w.findChild<QAction*>(QStringLiteral("Savetableas1"));
        // Each action must sit in its own menu: the chart action in the chart menu, the table
        // action in the grid menu.
        QVERIFY(chartItem && w.ChartMenu()->actions().contains(chartItem));
        QVERIFY(gridItem && w.GridMenu()->actions().contains(gridItem));

        TDialogScript dialogs;
        dialogs.Then(SaveAs(QStringLiteral("Save chart as"), ChartTypes, 0, Temp(QStringLiteral("prices.png"))))
            .Then(SaveAs(QStringLiteral("Save chart as"), ChartTypes, 1, Temp(QStringLiteral("prices.svg"))))
            .Then(SaveAs(QStringLiteral("Save table as"), TableTypes, 0, Temp(QStringLiteral("returns.csv"))))
            .Then(SaveAs(QStringLiteral("Save table as"), TableTypes, 1, Temp(QStringLiteral("correlations.tsv"))));
        TMessageBoxRecorder boxes;
        chartItem->trigger();
        chartItem->trigger();
        // Page 2 holds the returns grid and page 3 the correlations grid; each context menu
        // request picks the grid that the next table save writes.
        w.PageControl()->setCurrentIndex(2);
        emit w.ReturnsGrid()->customContextMenuRequested(QPoint(5, 5));
        w.GridMenu()->hide();
        gridItem->trigger();
        w.PageControl()->setCurrentIndex(3);
        emit w.CorrelationsGrid()->customContextMenuRequested(QPoint(5, 5));
        w.GridMenu()->hide();
        gridItem->trigger();
        QVERIFY(dialogs.AllStepsUsed());
        QVERIFY(boxes.Boxes().empty());

        // The PNG is saved at the chart widget's size.
        QCOMPARE(QImage(Temp(QStringLiteral("prices.png")), "PNG").size(), w.Chart()->size());
        const QByteArray svg = ReadFile(Temp(QStringLiteral("prices.svg")));
        QVERIFY(svg.contains("<svg"));
        // Either form is accepted, since the SVG writer may escape the apostrophes.
        QVERIFY(svg.contains("&apos;A&apos; historical prices") || svg.contains("'A' historical prices"));
        // Files hold the data: ISO dates, returns as fractions at full precision, an empty cell
        // for the first observation's missing return.
        const QByteArray returns = ReadFile(Temp(QStringLiteral("returns.csv")));
        QCOMPARE(returns, QByteArray::fromStdString(w.ReturnsModel()->DataText(TDelimitedTextFormat::Csv())));
        // The serial dates 40909 to 40911 become 2012-01-01 to 2012-01-03; the first row's returns
        // are empty, and the rest are the exact doubles traced from the prices.
        QCOMPARE(returns, QByteArray("Dates\\Returns,A,B\r\n"
                                     "2012-01-01,,\r\n"
                                     "2012-01-02,-0.0050000000000000044,0.10000000000000009\r\n"
                                     "2012-01-03,11.407035175879397,0.19999999999999996\r\n"));
        QCOMPARE(ReadFile(Temp(QStringLiteral("correlations.tsv"))),
                 QByteArray::fromStdString(w.CorrelationsModel()->DataText(TDelimitedTextFormat::TabSeparated())));
        // The correlations file starts with the asset header and A's diagonal value of 1.
        QVERIFY(ReadFile(Temp(QStringLiteral("correlations.tsv"))).startsWith("Assets\tA\tB\r\nA\t1\t"));
    }
};

// QTEST_MAIN builds the application and runs the test object; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFiles)
#include "tst_files.moc"
