#pragma once
// Helpers shared by the window tests.
//
// The program shows every message box through ShowMessageBox (src/widgets/MessageBoxes.h) and runs
// every modal dialog through ExecDialog (src/widgets/DialogSeam.h). A test answers them with the
// two recorders below instead of a person:
//  - TMessageBoxRecorder records each box and answers with the next queued button, or with the
//    box's default button when nothing is queued (so a confirmation is answered No);
//  - TDialogScript hands each modal dialog that opens to the next queued step, which works the
//    real dialog (ticks, picks, presses buttons) so its own handlers run; a dialog without a
//    step is recorded and closed as with its close box.
// Both remove themselves when they go out of scope.
#include <QAction>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/MessageBoxes.h"

class QDialog;
class QWidget;

namespace pelmora {
class TAssetGroup;
class TfrmMain;
}  // namespace pelmora

namespace pelmora::test {

// Registers the resources, uses English number formats, empties the asset group, restores the
// default parameters, clears the simulation flag and removes any responder.
void ResetProgramState();

class TMessageBoxRecorder {
public:
    TMessageBoxRecorder();
    ~TMessageBoxRecorder();
    TMessageBoxRecorder(const TMessageBoxRecorder&) = delete;
    TMessageBoxRecorder& operator=(const TMessageBoxRecorder&) = delete;

    void AnswerNext(QMessageBox::StandardButton button) { FAnswers.push_back(button); }
    const std::vector<TMessageBoxRequest>& Boxes() const { return FBoxes; }
    QStringList Texts() const;
    void Clear() { FBoxes.clear(); }

private:
    std::deque<QMessageBox::StandardButton> FAnswers;
    std::vector<TMessageBoxRequest> FBoxes;
};

using TDialogStep = std::function<void(QDialog&)>;

class TDialogScript {
public:
    TDialogScript();
    ~TDialogScript();
    TDialogScript(const TDialogScript&) = delete;
    TDialogScript& operator=(const TDialogScript&) = delete;

    TDialogScript& Then(TDialogStep step)
    {
        FSteps.push_back(std::move(step));
        return *this;
    }
    // Window titles of the dialogs shown so far, in order.
    const QStringList& Shown() const { return FShown; }
    bool AllStepsUsed() const { return FSteps.empty(); }

private:
    std::deque<TDialogStep> FSteps;
    QStringList FShown;
};

// Common steps.
TDialogStep AcceptAgreement();                 // tick the box, press "Start program"
TDialogStep PressProceedWithoutTicking();      // press "Exit program"
TDialogStep ChooseFile(const QString& path);   // the open dialog: pick the file
TDialogStep CancelDialog();                    // press the dialog's Cancel (or reject it)
TDialogStep ChooseSheet(const QString& name);  // the worksheet dialog: pick and press OK

// A folder of its own under the system's temporary folder, removed at the end.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

std::string ReadTextFile(const std::filesystem::path& file);

// A main window as the window tests use it: shown at a fixed size, its settings file in a
// temporary folder; null when it could not be shown.
std::unique_ptr<TfrmMain> OpenMainWindow(const std::filesystem::path& settingsFile);

// The widget of the main window's active child window (nullptr when there is none).
QWidget* ActiveChildWidget(TfrmMain& main);
// The same as T, nullptr when it is another kind of window.
template <class T>
T* ActiveChild(TfrmMain& main)
{
    return qobject_cast<T*>(ActiveChildWidget(main));
}
// Triggers a command of the main window and returns the child window it opened, as T.
template <class T>
T* OpenChild(TfrmMain& main, QAction* command)
{
    command->trigger();
    return ActiveChild<T>(main);
}

// Imports a file through the program's open dialog, as a user does; the import must say
// "Data successfully imported".
void ImportThroughDialog(TfrmMain& main, const QString& file);

}  // namespace pelmora::test
