// The window "Constraints", opened by the main window's command: its tables and the line that
// says whether the limits can be met, "Max % for every asset", Reset, the limits remembered by
// asset name, the limits file through the save and open dialogs, and the optimisation windows
// told of every change.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/frm_main.h"
#include "model/BasicParams.h"
#include "optimization/exact/window/frm_constraints.h"
#include "optimization/window/frm_optimization.h"
#include "support/GuiTestSupport.h"
#include "support/SampleData.h"
#include "support/SimulationRuns.h"
#include "widgets/WindowConventions.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// Shown by the feasibility line whenever every asset is at 0 to 100 % and there are no groups. The
// tests expect it when the window opens and again after Reset.
const QString NoLimits = QStringLiteral("No limits: the exact frontier spans every long-only portfolio.");
// Shown when at least one limit differs from 0 to 100 % and the limits can still be met together,
// as with a single asset capped at 20 %.
const QString Feasible = QStringLiteral("Some portfolio meets these limits.");

// Types a text into a cell as the table's editor would leave it.
void Type(QTableWidget* table, int row, int column, const QString& text) { table->item(row, column)->setText(text); }

// Reads each row's text in one column, top to bottom, so that a whole column can be compared with
// a single QStringList. Rows come in table order, not sorted.
QStringList ColumnTexts(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << table->item(r, column)->text();
    return texts;
}

// The save dialog of "Save constraints as…": picks the file.
TDialogStep SaveConstraintsAs(const QString& file)
{
    // The step runs once the dialog is open. It checks the title, the save mode and the single
    // name filter, then picks the file and accepts it. The file is captured by value because the
    // step runs after this function has returned.
    return [file](QDialog& dialog) {
        auto* save = qobject_cast<QFileDialog*>(&dialog);
        QVERIFY(save);
        QCOMPARE(save->windowTitle(), QStringLiteral("Save constraints as"));
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(save->nameFilters(), QStringList{QStringLiteral("Constraints (*.csv)")});
        save->selectFile(file);
        static_cast<QDialog*>(save)->accept();
    };
}

// The frontier's colour in the picture: strong red and blue with little green. For example, (255,
// 0, 255) counts, but (200, 100, 200) does not, because its green of 100 is above 60.
bool FrontierColoured(QRgb pixel) { return qRed(pixel) >= 200 && qGreen(pixel) <= 60 && qBlue(pixel) >= 200; }

// Counts every matching pixel of the whole picture. The tests only ask whether the count is above
// zero, that is, whether a frontier is drawn at all.
int CountFrontierPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += FrontierColoured(image.pixel(x, y));
    return count;
}

}  // namespace

// Each test starts with a new main window whose settings file lies in the temporary folder, and
// with four assets named Alpha to Delta.
class TestConstraints : public QObject {
    Q_OBJECT
private:
    // Holds the settings file and the limits files written by the tests. It belongs to the test
    // object, so it lasts across all the tests.
    TTempFolder FFolder;
    // Created in init and destroyed in cleanup, so no child window or limit carries over from one
    // test to the next.
    std::unique_ptr<TfrmMain> FWindow;

    // Triggers the command and returns its child window. The first test shows that a second call
    // returns the same window.
    TfrmConstraints* OpenConstraints() { return OpenChild<TfrmConstraints>(*FWindow, FWindow->actConstraints); }
    TfrmOptimization* OpenOptimization()
    {
        return OpenChild<TfrmOptimization>(*FWindow, FWindow->actOptimizePortfolio);
    }
    // The full path of a file in the temporary folder, as a string because the dialog steps and
    // QFile take strings.
    QString File(const char* name) const { return QString::fromStdString((FFolder.Path() / name).string()); }

private slots:
    void init()
    {
        // Clears the program's global state before the window opens, so that no assets or limits
        // from an earlier test remain. The assets are filled only after the window exists.
        ResetProgramState();
        FWindow = OpenMainWindow(FFolder.Path() / "Pelmora.ini");
        QVERIFY(FWindow);
        FillAssets(AssetGroup(), {"Alpha", "Beta", "Gamma", "Delta"}, 40);
    }
    void cleanup() { FWindow.reset(); }

    void opensOnceWithTheAssetsLoaded()
    {
        TMessageBoxRecorder boxes;
        TfrmConstraints* w = OpenConstraints();
        QVERIFY(w);
        QCOMPARE(OpenConstraints(), w);  // brought to the front, not opened twice
        QCOMPARE(FWindow->MdiArea()->subWindowList().size(), 1);
        QVERIFY(boxes.Boxes().empty());
        QCOMPARE(w->windowTitle(), QStringLiteral("Constraints"));
        // The table is tied to the help page for constraints, and the window uses the program's
        // Tahoma font.
        QCOMPARE(HelpContextOf(w->grid_Assets), int(HelpConstraints));
        QCOMPARE(w->font().family(), QStringLiteral("Tahoma"));

        QStringList captions;
        for (int c = 0; c < w->grid_Assets->columnCount(); ++c)
            captions << w->grid_Assets->horizontalHeaderItem(c)->text();
        QCOMPARE(captions, QStringList({"ID", "Asset", "Min %", "Max %", "Group"}));
        captions.clear();
        for (int c = 0; c < w->grid_Groups->columnCount(); ++c)
            captions << w->grid_Groups->horizontalHeaderItem(c)->text();
        QCOMPARE(captions, QStringList({"Group", "Min %", "Max %"}));
        // IDs count from 1, and the assets keep the order in which they were filled.
        QCOMPARE(ColumnTexts(w->grid_Assets, TfrmConstraints::colID), QStringList({"1", "2", "3", "4"}));
        QCOMPARE(ColumnTexts(w->grid_Assets, TfrmConstraints::colAsset),
                 QStringList({"Alpha", "Beta", "Gamma", "Delta"}));
        // Each asset starts with a maximum of 100. Names cannot be edited, but the limits can.
        QCOMPARE(ColumnTexts(w->grid_Assets, TfrmConstraints::colMax), QStringList({"100", "100", "100", "100"}));
        QVERIFY(!(w->grid_Assets->item(0, TfrmConstraints::colAsset)->flags() & Qt::ItemIsEditable));
        QVERIFY(w->grid_Assets->item(0, TfrmConstraints::colMax)->flags() & Qt::ItemIsEditable);
        QCOMPARE(w->grid_Groups->rowCount(), 0);
        QCOMPARE(w->lbl_Feasibility->text(), NoLimits);
    }

    void editsShowAtOnceWhetherTheLimitsCanBeMet()
    {
        TfrmConstraints* w = OpenConstraints();
        QVERIFY(w);
        QTableWidget* assets = w->grid_Assets;
        // Typing sets the limit at once, stored as a fraction: 20 becomes 0.2. Only Beta differs
        // from 0 to 100 %, so the parameters remember one asset, by name.
        Type(assets, 1, TfrmConstraints::colMax, QStringLiteral("20"));
        QCOMPARE(w->lbl_Feasibility->text(), Feasible);
        QCOMPARE(w->Limits().Max[1], 0.2);
        QCOMPARE(Parameters().FWeightLimits.Assets.size(), size_t(1));
        QCOMPARE(Parameters().FWeightLimits.Assets[0].Name, std::string("Beta"));

        // "Max % for every asset" fills the column.
        w->edit_MaxForEvery->setText(QStringLiteral("20"));
        QTest::mouseClick(w->btn_FillMax, Qt::LeftButton);
        QCOMPARE(ColumnTexts(assets, TfrmConstraints::colMax), QStringList({"20", "20", "20", "20"}));
        // Four assets at 20 % each add up to 80 %, which is short of the 100 % a portfolio holds,
        // so the line says why no portfolio fits.
        QCOMPARE(w->lbl_Feasibility->text(),
                 QStringLiteral("The upper limits add up to 80 %: no portfolio can meet them, as a portfolio holds "
                                "100 %."));
        // Enter in the field acts like the button. Four times 30 % is 120 %, which is enough for a
        // portfolio.
        w->edit_MaxForEvery->setText(QStringLiteral("30"));
        QTest::keyClick(w->edit_MaxForEvery, Qt::Key_Return);
        QCOMPARE(w->lbl_Feasibility->text(), Feasible);
        {
            TMessageBoxRecorder boxes;
            // Text that is not a number gives a message box and leaves the column unchanged: Alpha
            // keeps the 30 % from the step before.
            w->edit_MaxForEvery->setText(QStringLiteral("lots"));
            QTest::mouseClick(w->btn_FillMax, Qt::LeftButton);
            QCOMPARE(boxes.Texts(), QStringList{"Invalid percentage. Please check your input."});
            QCOMPARE(w->Limits().Max[0], 0.3);
        }

        // A cell that holds no number is named and changes nothing until it is mended.
        Type(assets, 0, TfrmConstraints::colMin, QStringLiteral("abc"));
        QCOMPARE(w->lbl_Feasibility->text(), QStringLiteral("Min % of Alpha is not a percentage: \"abc\"."));
        QCOMPARE(w->Limits().Min[0], 0.0);
        Type(assets, 0, TfrmConstraints::colMin, QStringLiteral("40"));
        // A minimum above the same asset's maximum is named with both numbers (40 against 30).
        QCOMPARE(w->lbl_Feasibility->text(), QStringLiteral("Alpha needs at least 40 % but may hold at most 30 %."));
        Type(assets, 0, TfrmConstraints::colMin, QStringLiteral("10"));

        // A group typed into an asset's row appears in the group table.
        Type(assets, 0, TfrmConstraints::colGroup, QStringLiteral("Bonds"));
        Type(assets, 2, TfrmConstraints::colGroup, QStringLiteral("Bonds"));
        QCOMPARE(ColumnTexts(w->grid_Groups, TfrmConstraints::colGroupName), QStringList{"Bonds"});
        // The group index of each asset, where -1 means no group. Alpha and Gamma share group 0,
        // the first row of the group table.
        QCOMPARE(w->Limits().Group, (std::vector<int32_t>{0, -1, 0, -1}));
        Type(w->grid_Groups, 0, TfrmConstraints::colGroupMin, QStringLiteral("70"));
        // Alpha and Gamma may hold at most 30 % each, 60 % together, which is less than the
        // group's minimum of 70 %.
        QCOMPARE(w->lbl_Feasibility->text(),
                 QStringLiteral("Group Bonds needs at least 70 % but its members may hold at most 60 % together."));
        // 50 % fits within the members' 60 %, so the limits can be met again.
        Type(w->grid_Groups, 0, TfrmConstraints::colGroupMin, QStringLiteral("50"));
        QCOMPARE(w->lbl_Feasibility->text(), Feasible);
        // A group renamed in its table is renamed in its members' rows.
        Type(w->grid_Groups, 0, TfrmConstraints::colGroupName, QStringLiteral("Fixed income"));
        QCOMPARE(assets->item(2, TfrmConstraints::colGroup)->text(), QStringLiteral("Fixed income"));
        // Removing it frees its members.
        w->grid_Groups->setCurrentCell(0, 0);
        QTest::mouseClick(w->btn_RemoveGroup, Qt::LeftButton);
        QCOMPARE(w->grid_Groups->rowCount(), 0);
        QCOMPARE(assets->item(0, TfrmConstraints::colGroup)->text(), QString());
        QCOMPARE(w->Limits().Group, (std::vector<int32_t>{-1, -1, -1, -1}));

        // Reset: every asset 0 to 100 %, no groups, nothing remembered for these names.
        QTest::mouseClick(w->btn_AddGroup, Qt::LeftButton);
        QCOMPARE(ColumnTexts(w->grid_Groups, TfrmConstraints::colGroupName), QStringList{"Group 1"});
        QTest::mouseClick(w->btn_Reset, Qt::LeftButton);
        QVERIFY(w->Limits().Unlimited());
        QCOMPARE(ColumnTexts(assets, TfrmConstraints::colMin), QStringList({"0", "0", "0", "0"}));
        QCOMPARE(ColumnTexts(assets, TfrmConstraints::colMax), QStringList({"100", "100", "100", "100"}));
        QCOMPARE(w->grid_Groups->rowCount(), 0);
        QCOMPARE(w->lbl_Feasibility->text(), NoLimits);
        // Reset also drops everything the parameters remembered for these asset names.
        QVERIFY(Parameters().FWeightLimits.Empty());
    }

    void aWorkbookWithTheSameNamesGetsItsLimitsBack()
    {
        TfrmConstraints* w = OpenConstraints();
        QVERIFY(w);
        // Typing a group into Delta's row creates "Tech" as row 0 of the group table, which the
        // next line limits to 40 %.
        Type(w->grid_Assets, 1, TfrmConstraints::colMax, QStringLiteral("20"));
        Type(w->grid_Assets, 3, TfrmConstraints::colGroup, QStringLiteral("Tech"));
        Type(w->grid_Groups, 0, TfrmConstraints::colGroupMax, QStringLiteral("40"));

        // The same names in another order, and one more: the window shows each asset's limits.
        TMessageBoxRecorder boxes;
        boxes.AnswerNext(QMessageBox::Yes);
        // Clearing all data closes every child window. QTRY_VERIFY waits because closing is
        // finished by later events.
        FWindow->actClearAllData->trigger();
        QTRY_VERIFY(FWindow->MdiArea()->subWindowList().isEmpty());
        // Limits follow names, not positions: Delta gets Tech and Beta its 20 %, while Epsilon,
        // never named before, keeps 0 to 100 %.
        FillAssets(AssetGroup(), {"Delta", "Epsilon", "Beta"}, 40);
        w = OpenConstraints();
        QVERIFY(w);
        QCOMPARE(ColumnTexts(w->grid_Assets, TfrmConstraints::colMax), QStringList({"100", "100", "20"}));
        QCOMPARE(ColumnTexts(w->grid_Assets, TfrmConstraints::colGroup), QStringList({"Tech", "", ""}));
        QCOMPARE(ColumnTexts(w->grid_Groups, TfrmConstraints::colGroupMax), QStringList{"40"});

        // The settings file keeps them when the program ends.
        boxes.AnswerNext(QMessageBox::Yes);
        FWindow->close();
        const std::string settings = ReadTextFile(FFolder.Path() / "Pelmora.ini");
        QVERIFY2(settings.find("[Constraints]") != std::string::npos, settings.c_str());
        // The settings hold one line per remembered entry: kind, name, minimum, maximum, group.
        QVERIFY2(settings.find("=asset,Beta,0,20,") != std::string::npos, settings.c_str());
        QVERIFY2(settings.find("=group,Tech,0,40,") != std::string::npos, settings.c_str());
    }

    void limitsAreSavedAndLoadedThroughTheDialogs()
    {
        TfrmConstraints* w = OpenConstraints();
        QVERIFY(w);
        Type(w->grid_Assets, 0, TfrmConstraints::colMin, QStringLiteral("5"));
        Type(w->grid_Assets, 1, TfrmConstraints::colMax, QStringLiteral("12.5"));
        Type(w->grid_Assets, 1, TfrmConstraints::colGroup, QStringLiteral("Tech"));
        const TWeightLimits saved = w->Limits();

        TMessageBoxRecorder boxes;
        {
            TDialogScript dialogs;
            dialogs.Then(SaveConstraintsAs(File("limits")));  // the extension comes with the kind
            QTest::mouseClick(w->btn_Save, Qt::LeftButton);
            QVERIFY(dialogs.AllStepsUsed());
        }
        QVERIFY(boxes.Boxes().empty());
        // The file has a header, then one line per asset in table order, then the groups. Lines
        // end in CRLF and the percentages are written as typed.
        QCOMPARE(QString::fromStdString(ReadTextFile(FFolder.Path() / "limits.csv")),
                 QStringLiteral("Kind,Name,Min,Max,Group\r\nasset,Alpha,5,100,\r\nasset,Beta,0,12.5,Tech\r\n"
                                "asset,Gamma,0,100,\r\nasset,Delta,0,100,\r\ngroup,Tech,0,100,\r\n"));

        // After Reset, a cancelled open dialog must leave the limits unlimited, which the next
        // check confirms.
        QTest::mouseClick(w->btn_Reset, Qt::LeftButton);
        {
            TDialogScript dialogs;
            dialogs.Then(CancelDialog());
            QTest::mouseClick(w->btn_Load, Qt::LeftButton);
            QVERIFY(w->Limits().Unlimited());
            dialogs.Then(ChooseFile(File("limits.csv")));
            QTest::mouseClick(w->btn_Load, Qt::LeftButton);
            QVERIFY(dialogs.AllStepsUsed());
        }
        QVERIFY(boxes.Boxes().empty());
        QCOMPARE(w->Limits().Min, saved.Min);
        QCOMPARE(w->Limits().Max, saved.Max);
        QCOMPARE(w->Limits().Group, saved.Group);
        QCOMPARE(ColumnTexts(w->grid_Assets, TfrmConstraints::colMax), QStringList({"100", "12.5", "100", "100"}));
        // Two assets differ from the defaults: Alpha with a minimum of 5 and Beta with a maximum
        // of 12.5.
        QCOMPARE(Parameters().FWeightLimits.Assets.size(), size_t(2));

        // A file that names an asset the workbook does not hold: its sentence, nothing changed.
        {
            // The file is closed at the end of this block, before the window reads it.
            QFile bad(File("bad.csv"));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("Kind,Name,Min,Max,Group\nasset,Alpha,0,50,\nasset,Omega,0,50,\n");
        }
        TDialogScript dialogs;
        dialogs.Then(ChooseFile(File("bad.csv")));
        QTest::mouseClick(w->btn_Load, Qt::LeftButton);
        QCOMPARE(boxes.Texts(), QStringList{"Line 3: the workbook holds no asset named Omega."});
        QCOMPARE(boxes.Boxes()[0].Caption, QStringLiteral("Load constraints"));
        QCOMPARE(boxes.Boxes()[0].Icon, TBoxIcon::Error);
        QCOMPARE(w->Limits().Max, saved.Max);
    }

    void optimisationWindowsFollowTheLimits()
    {
        // Six assets make a frontier worth drawing. The picture is copied so that later redraws of
        // the renderer cannot change it.
        FillRandomWalk(AssetGroup(), 6, 400, 21);
        TfrmOptimization* optimization = OpenOptimization();
        QVERIFY(optimization);
        QVERIFY(!optimization->LimitsInForce());
        optimization->ChartTypeList()->setCurrentIndex(1);
        RunSimulationFor(*optimization, 0);
        const QImage unlimitedPicture = optimization->Renderer().Picture.copy();
        QVERIFY(CountFrontierPixels(unlimitedPicture) > 0);

        TfrmConstraints* w = OpenConstraints();
        QVERIFY(w);
        w->edit_MaxForEvery->setText(QStringLiteral("50"));
        // 50 % for each of six assets allows 300 % in total, so the limits are feasible and the
        // optimisation window takes them at once.
        QTest::mouseClick(w->btn_FillMax, Qt::LeftButton);
        QVERIFY(optimization->LimitsInForce());
        // The frontier without limits is kept next to the limited one, and the comparison tab
        // starts with a sentence about the limits.
        QVERIFY(optimization->UnlimitedExactFrontier().Ok());
        QVERIFY(optimization->ExactComparisonLabel()->text().startsWith(
            QStringLiteral("Limits: at most 50 % per asset.\n")));
        // The picture of the run is drawn anew: the frontier without limits, dashed, is on it
        // whatever becomes of the limited one.
        const QImage limitedPicture = optimization->Renderer().Picture.copy();
        QVERIFY(limitedPicture != unlimitedPicture);
        QVERIFY(CountFrontierPixels(limitedPicture) > 0);

        // Back to no limits: the tab and the picture as they were.
        QTest::mouseClick(w->btn_Reset, Qt::LeftButton);
        QVERIFY(!optimization->LimitsInForce());
        QVERIFY(!optimization->ExactComparisonLabel()->text().startsWith(QStringLiteral("Limits:")));
        QVERIFY(optimization->Renderer().Picture == unlimitedPicture);
    }
};

// Creates the application and runs each private slot as a test, with init before it and cleanup
// after it.
QTEST_MAIN(TestConstraints)
#include "tst_constraints.moc"
