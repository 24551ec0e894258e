#pragma once
// The program's start: the data model, the application settings, the settings file, the
// licence agreement and the main window, in that order.
#include <QApplication>
#include <QString>
#include <filesystem>
#include <memory>

namespace pelmora {

class TfrmMain;

// Application title, the format settings from the user's locale, the compiled-in resources.
void PrepareApplication();

// Runs the start-up up to the shown main window: seeds the random generator and creates the
// asset group and the parameters, reads the settings file, shows the agreement and opens the
// main window maximised. Returns null when the agreement was not accepted: then no main
// window exists and nothing was written. A workbook named in `fileToOpen` is imported once the
// event loop runs, as if it had been dropped on the window.
std::unique_ptr<TfrmMain> StartPelmora(const std::filesystem::path& settingsFile, const QString& fileToOpen = {});

// The whole program: the workbook named on the command line (app/CommandLine.h), start-up,
// event loop, exit code.
int RunPelmora(QApplication& app);

// The application object of the program. An error that escapes an event handler ends up in the
// error box and the program goes on.
class TPelmoraApplication : public QApplication {
public:
    TPelmoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace pelmora
