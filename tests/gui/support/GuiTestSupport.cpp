#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/PelmoraResources.h"
#include "app/frm_main.h"
#include "model/BasicParams.h"
#include "model/NumberFormat.h"
#include "widgets/DialogSeam.h"
#include "widgets/FileDialogs.h"
#include "widgets/SimulationGuard.h"

using namespace pelmora;

namespace pelmora::test {

void ResetProgramState()
{
    InitPelmoraResources();
    QApplication::setQuitOnLastWindowClosed(false);  // tests close main windows without an event loop
    SetFormatSettings(TFormatSettings::English());
    AssetGroup().Clear();
    AssetGroup().FReadFromFile.clear();
    Parameters() = TParameters{};
    SetSimulationRunning(false);
    SetMessageBoxResponder({});
    SetDialogResponder({});
    SetShownDialogResponder({});
    ResetSaveFolders();
}

TMessageBoxRecorder::TMessageBoxRecorder()
{
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
        FBoxes.push_back(request);
        if (!FAnswers.empty()) {
            const QMessageBox::StandardButton answer = FAnswers.front();
            FAnswers.pop_front();
            return answer;
        }
        return request.DefaultButton;
    });
}

TMessageBoxRecorder::~TMessageBoxRecorder() { SetMessageBoxResponder({}); }

QStringList TMessageBoxRecorder::Texts() const
{
    QStringList texts;
    for (const TMessageBoxRequest& box : FBoxes)
        texts << box.Text;
    return texts;
}

TDialogScript::TDialogScript()
{
    SetDialogResponder([this](QDialog& dialog) {
        FShown << dialog.windowTitle();
        if (FSteps.empty())
            return;
        TDialogStep step = std::move(FSteps.front());
        FSteps.pop_front();
        step(dialog);
    });
}

TDialogScript::~TDialogScript() { SetDialogResponder({}); }

namespace {
QPushButton* Button(QDialog& dialog, const char* name)
{
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    if (!button)
        qWarning("dialog %s has no button %s", qPrintable(dialog.objectName()), name);
    return button;
}
}  // namespace

TDialogStep AcceptAgreement()
{
    return [](QDialog& dialog) {
        if (auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("chkbox_AcceptEULA")))
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        if (QPushButton* proceed = Button(dialog, "btn_Proceed"))
            QTest::mouseClick(proceed, Qt::LeftButton);
    };
}

TDialogStep PressProceedWithoutTicking()
{
    return [](QDialog& dialog) {
        if (QPushButton* proceed = Button(dialog, "btn_Proceed"))
            QTest::mouseClick(proceed, Qt::LeftButton);
    };
}

TDialogStep ChooseFile(const QString& path)
{
    return [path](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files) {
            qWarning("expected the open dialog, got %s", qPrintable(dialog.windowTitle()));
            return;
        }
        files->selectFile(path);
        static_cast<QDialog*>(files)->accept();  // the open dialog checks the file as for a click on Open
    };
}

TDialogStep CancelDialog()
{
    return [](QDialog& dialog) {
        if (auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("btn_Cancel")))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            dialog.reject();
    };
}

TDialogStep ChooseSheet(const QString& name)
{
    return [name](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("lst_Sheets"));
        if (!list) {
            qWarning("expected the worksheet dialog, got %s", qPrintable(dialog.windowTitle()));
            return;
        }
        list->setCurrentIndex(list->findText(name));
        if (QPushButton* ok = Button(dialog, "btn_OK"))
            QTest::mouseClick(ok, Qt::LeftButton);
    };
}

TTempFolder::TTempFolder()
{
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    FPath = dir.path().toStdString();
}

TTempFolder::~TTempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

std::string ReadTextFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::unique_ptr<TfrmMain> OpenMainWindow(const std::filesystem::path& settingsFile)
{
    auto window = std::make_unique<TfrmMain>(settingsFile);
    window->resize(1200, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

QWidget* ActiveChildWidget(TfrmMain& main)
{
    QMdiSubWindow* sub = main.MdiArea()->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

void ImportThroughDialog(TfrmMain& main, const QString& file)
{
    TDialogScript dialogs;
    dialogs.Then(ChooseFile(file));
    TMessageBoxRecorder boxes;
    main.act_LoadXLSData->trigger();
    QVERIFY2(!boxes.Texts().isEmpty() && boxes.Texts().first().startsWith("Data successfully imported"),
             qPrintable(boxes.Texts().join(u'\n')));
}

}  // namespace pelmora::test
