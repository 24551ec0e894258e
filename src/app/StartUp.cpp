#include "app/StartUp.h"

#include <QFileInfo>
#include <QLocale>

#include "app/CommandLine.h"
#include "app/PelmoraResources.h"
#include "app/frm_EULA.h"
#include "app/frm_main.h"
#include "model/BasicParams.h"
#include "model/NumberFormat.h"
#include "model/SettingsFile.h"
#include "optimization/chart/draw/ChartLibrary.h"
#include "widgets/CommandGuard.h"

namespace pelmora {

void PrepareApplication()
{
    InitPelmoraResources();
    EnsureChartFonts();  // the stand-ins for Tahoma, Arial and Arial Narrow where they are missing
    QCoreApplication::setApplicationName(QStringLiteral("Pelmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION));
    // The desktop entry's name: the desktop shows the entry's icon and name for the windows.
    QGuiApplication::setDesktopFileName(QStringLiteral(PELMORA_APP_ID));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    const QLocale locale = QLocale::system();
    TFormatSettings format;
    format.DecimalSeparator = locale.decimalPoint().toStdString();
    format.ThousandSeparator = locale.groupSeparator().toStdString();
    SetFormatSettings(format);
}

std::unique_ptr<TfrmMain> StartPelmora(const std::filesystem::path& settingsFile, const QString& fileToOpen)
{
    InitializeBasicParams();
    PrepareApplication();
    try {
        ReadSettings(settingsFile, Parameters());
    } catch (...) {
        // a damaged settings file leaves the defaults; the program starts all the same
    }
    if (!RunAgreementDialog())
        return nullptr;
    auto window = std::make_unique<TfrmMain>(settingsFile);
    window->showMaximized();
    if (!fileToOpen.isEmpty()) {
        TfrmMain* shown = window.get();
        const QString file = QFileInfo(fileToOpen).absoluteFilePath();  // from the folder it was named in
        QMetaObject::invokeMethod(
            shown, [shown, file] { shown->OpenWorkbookFile(file); }, Qt::QueuedConnection);
    }
    return window;
}

int RunPelmora(QApplication& app)
{
    std::optional<QString> file = FileToOpen(app);
    if (!file)
        return 2;
    const std::filesystem::path settings = SettingsFilePath(QCoreApplication::applicationDirPath().toStdString());
    std::unique_ptr<TfrmMain> window = StartPelmora(settings, *file);
    if (!window)
        return 0;
    return app.exec();
}

TPelmoraApplication::TPelmoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TPelmoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowHandledError(activeWindow());
    }
    return false;
}

}  // namespace pelmora
