// Start-up and exit: the agreement dialog decides whether the program starts; the settings
// file is read before any window and written only when the user confirms the exit.
#include <QCheckBox>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/StartUp.h"
#include "app/frm_EULA.h"
#include "app/frm_main.h"
#include "model/BasicParams.h"
#include "support/GuiTestSupport.h"
#include "widgets/SimulationGuard.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// A child window that will not close, as an optimisation window behaves while it runs.
class TStubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

bool AnyMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmMain*>(w))
            return true;
    return false;
}

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }

    void agreementDialogLayout()
    {
        pelmora::PrepareApplication();
        TfrmEULA dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tessary :: License agreement"));
        QCOMPARE(dialog.size(), QSize(510, 381));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());  // fixed border
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(dialog.richedit_EULA->geometry(), QRect(8, 8, 494, 324));
        QVERIFY(dialog.richedit_EULA->isReadOnly());
        QCOMPARE(dialog.chkbox_AcceptEULA->pos(), QPoint(18, 348));
        QCOMPARE(dialog.chkbox_AcceptEULA->text(), QStringLiteral("I accept the terms of the license agreement"));
        QVERIFY(!dialog.chkbox_AcceptEULA->isChecked());
        QCOMPARE(dialog.btn_Proceed->geometry(), QRect(387, 344, 110, 25));

        // The agreement is shown as formatted text, not as RTF source.
        const QString text = dialog.richedit_EULA->toPlainText();
        QVERIFY(text.contains(QStringLiteral("Pelmora")));
        QVERIFY(!text.contains(QLatin1Char('\\')));
        QVERIFY(dialog.richedit_EULA->toHtml().contains(QStringLiteral("font-weight:700")));

        // The button follows the box.
        QCOMPARE(dialog.btn_Proceed->text(), QStringLiteral("Exit program"));
        dialog.chkbox_AcceptEULA->click();
        QCOMPARE(dialog.btn_Proceed->text(), QStringLiteral("Start program"));
        dialog.chkbox_AcceptEULA->click();
        QCOMPARE(dialog.btn_Proceed->text(), QStringLiteral("Exit program"));
    }

    void declinedAgreementEndsWithoutMainWindow_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Exit program button") << 0;
        QTest::newRow("close box while clear") << 1;
        QTest::newRow("ticked and cleared again, then the button") << 2;
    }
    void declinedAgreementEndsWithoutMainWindow()
    {
        QFETCH(int, way);
        TTempFolder folder;
        const auto settings = folder.Path() / "Pelmora.ini";
        TDialogScript dialogs;
        dialogs.Then([way](QDialog& dialog) {
            auto& eula = static_cast<TfrmEULA&>(dialog);
            switch (way) {
            case 0:
                QTest::mouseClick(eula.btn_Proceed, Qt::LeftButton);
                break;
            case 1:
                eula.close();
                break;
            case 2:
                eula.chkbox_AcceptEULA->click();
                eula.chkbox_AcceptEULA->click();
                QCOMPARE(eula.btn_Proceed->text(), QStringLiteral("Exit program"));
                QTest::mouseClick(eula.btn_Proceed, Qt::LeftButton);
                break;
            }
        });
        TMessageBoxRecorder boxes;
        std::unique_ptr<TfrmMain> window = pelmora::StartPelmora(settings);
        QVERIFY(!window);
        QVERIFY(!AnyMainWindow());
        QCOMPARE(dialogs.Shown(), QStringList{QStringLiteral("Tessary :: License agreement")});
        QVERIFY(!std::filesystem::exists(settings));
        QVERIFY(boxes.Boxes().empty());
    }

    void acceptedAgreementOpensMainWindow_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("Start program") << false;
        QTest::newRow("close box while ticked") << true;
    }
    void acceptedAgreementOpensMainWindow()
    {
        QFETCH(bool, byCloseBox);
        TTempFolder folder;
        const auto settings = folder.Path() / "Pelmora.ini";
        {
            std::ofstream out(settings);
            out << "[Parameters]\nDaysPerYear=0x10\nRiskFreeRatePerYear=2.5\nColorPalette=3\n";
        }
        TDialogScript dialogs;
        if (byCloseBox)
            dialogs.Then([](QDialog& dialog) {
                // The settings are read before the agreement is shown.
                QCOMPARE(Parameters().FDaysPerYear, 16);
                static_cast<TfrmEULA&>(dialog).chkbox_AcceptEULA->click();
                dialog.close();
            });
        else
            dialogs.Then(AcceptAgreement());
        std::unique_ptr<TfrmMain> window = pelmora::StartPelmora(settings);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->isMaximized());
        QCOMPARE(window->windowTitle(), QStringLiteral("Pelmora"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Pelmora"));
        QCOMPARE(window->StatusText(), QStringLiteral("No data"));
        QCOMPARE(Parameters().FDaysPerYear, 16);
        QCOMPARE(Parameters().FRiskFreeRate, 2.5);
        QCOMPARE(Parameters().FColorPalette, 3);
        QCOMPARE(AssetGroup().FCount, 0);
        QVERIFY(dialogs.AllStepsUsed());
    }

    void damagedSettingsFileKeepsDefaults()
    {
        TTempFolder folder;
        const auto settings = folder.Path() / "Pelmora.ini";
        {
            std::ofstream out(settings, std::ios::binary);
            out << "\xff\xfe[Param\0eters\n=====\n[Parameters]\nDaysPerYear=abc\nShowIndividualAssets=yes\n";
        }
        TDialogScript dialogs;
        dialogs.Then(AcceptAgreement());
        std::unique_ptr<TfrmMain> window = pelmora::StartPelmora(settings);
        QVERIFY(window);
        QCOMPARE(Parameters().FDaysPerYear, 360);
        QVERIFY(Parameters().FShowIndividualAssets);
    }

    void exitAnsweredNoKeepsRunningAndWritesNothing()
    {
        TTempFolder folder;
        const auto settings = folder.Path() / "Pelmora.ini";
        TfrmMain window(settings);
        window.show();
        TMessageBoxRecorder boxes;
        boxes.AnswerNext(QMessageBox::No);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(boxes.Boxes().size(), size_t(1));
        const TMessageBoxRequest& question = boxes.Boxes().front();
        QCOMPARE(question.Text, QStringLiteral("Do you really want to exit the program?"));
        QCOMPARE(question.Caption, QStringLiteral("Confirm"));
        QCOMPARE(question.Icon, TBoxIcon::Question);
        QCOMPARE(question.DefaultButton, QMessageBox::No);
        QVERIFY(!std::filesystem::exists(settings));
    }

    void exitAnsweredYesWritesSettings()
    {
        TTempFolder folder;
        const auto settings = folder.Path() / "sub" / "Pelmora.ini";
        TfrmMain window(settings);
        window.show();
        Parameters().FRiskFreeRate = 3.5;
        Parameters().FShowIndividualAssets = false;
        TMessageBoxRecorder boxes;
        boxes.AnswerNext(QMessageBox::Yes);
        QVERIFY(window.actExitProgram->isEnabled());
        window.actExitProgram->trigger();
        QVERIFY(!window.isVisible());
        QCOMPARE(boxes.Boxes().size(), size_t(1));
        const std::string text = ReadTextFile(settings);
        QCOMPARE(QString::fromStdString(text).remove(QLatin1Char('\r')),
                 QStringLiteral("[Parameters]\nRiskFreeRatePerYear=3.5\nDaysPerYear=360\nShowIndividualAssets=0\n"
                                "GraphRiskFreeAssetAndCAL=1\nAnnualizeReturnsAndSD=1\nDrawShortSalesFrontier=1\n"
                                "ColorPalette=1\nDrawLongOnlyFrontier=1\nCommonPeriodOnly=0\nShowChartLegend=1\n"));
    }

    void exitWithUnwritableSettingsSaysSoAndOffersTheUserFile_data()
    {
        QTest::addColumn<int>("offer");  // the answer to the offer; 0: the user file is the one that failed
        QTest::newRow("offer accepted") << int(QMessageBox::Yes);
        QTest::newRow("offer declined") << int(QMessageBox::No);
        QTest::newRow("the user's own file fails") << 0;
    }
    void exitWithUnwritableSettingsSaysSoAndOffersTheUserFile()
    {
        QFETCH(int, offer);
        TTempFolder folder;
        const auto blocker = folder.Path() / "file";
        std::ofstream(blocker) << "x";
        const auto config = offer == 0 ? blocker : folder.Path() / "config";
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
        const auto user = config / "Pelmora" / "Pelmora.ini";
        const auto settings = offer == 0 ? user : blocker / "Pelmora.ini";  // a folder that cannot exist
        TfrmMain window(settings);
        window.show();
        Parameters().FDaysPerYear = 250;
        TMessageBoxRecorder boxes;
        boxes.AnswerNext(QMessageBox::Yes);
        if (offer != 0)
            boxes.AnswerNext(QMessageBox::StandardButton(offer));
        QVERIFY(window.close());  // the program ends either way
        qunsetenv("XDG_CONFIG_HOME");

        QCOMPARE(boxes.Boxes().size(), size_t(2));
        const TMessageBoxRequest& box = boxes.Boxes()[1];
        const QString reason =
            QStringLiteral("The settings could not be saved in %1: %2.")
                .arg(QString::fromStdString(settings.string()), QString::fromUtf8(std::strerror(ENOTDIR)));
        QCOMPARE(box.Caption, QStringLiteral("Pelmora"));
        QCOMPARE(box.Icon, TBoxIcon::Warning);
        if (offer == 0) {
            QCOMPARE(box.Text, reason);
            QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            return;
        }
        QCOMPARE(box.Text, reason + QStringLiteral("\n\nDo you want to save them in your own settings file %1? "
                                                   "Pelmora reads them from there at the next start.")
                                        .arg(QString::fromStdString(user.string())));
        QCOMPARE(box.Buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(std::filesystem::exists(user), offer == QMessageBox::Yes);
        if (offer == QMessageBox::Yes)
            QVERIFY(ReadTextFile(user).find("DaysPerYear=250") != std::string::npos);
    }

    void refusingChildStopsExitBeforeTheQuestion_data()
    {
        QTest::addColumn<bool>("simulationFlag");
        QTest::newRow("child refuses to close") << false;
        QTest::newRow("a simulation runs") << true;
    }
    void refusingChildStopsExitBeforeTheQuestion()
    {
        QFETCH(bool, simulationFlag);
        TTempFolder folder;
        const auto settings = folder.Path() / "Pelmora.ini";
        TfrmMain window(settings);
        window.show();
        if (simulationFlag)
            pelmora::SetSimulationRunning(true);
        else
            window.ShowChildWindow(new TStubbornWindow);
        window.ShowChildWindow(new QWidget);
        TMessageBoxRecorder boxes;
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(boxes.Boxes().empty());
        QVERIFY(!std::filesystem::exists(settings));
        QCOMPARE(window.MdiArea()->subWindowList().size(), simulationFlag ? 1 : 2);  // nobody was closed
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
