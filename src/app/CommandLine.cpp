#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace pelmora {

namespace {

void Describe(QCommandLineParser& options)
{
    QCoreApplication::setApplicationName(QStringLiteral("Pelmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION));
    options.setApplicationDescription(
        QStringLiteral("Mean-variance analysis of long-only portfolios.\n\n"
                       "Imports FILE (an Excel workbook .xls, .xlsx or .xlsm, an OpenDocument spreadsheet .ods or a\n"
                       "text table .csv or .txt) once the licence agreement is accepted, as \"Load prices from XLS\n"
                       "file\" does. The settings live in $XDG_CONFIG_HOME/Pelmora/Pelmora.ini (~/.config/Pelmora/);\n"
                       "a portable copy (not installed) keeps them next to itself where that folder is writable.\n"
                       "\"Open help\" (F1) in the program explains the rest; pelmora-cli works on the same data from\n"
                       "a terminal."));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The workbook to import."),
                                  QStringLiteral("[FILE]"));
}

}  // namespace

bool AsksForInformation(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

int AnswerInformation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    Describe(options);
    options.process(app);  // prints and ends the program
    return 0;
}

std::optional<QString> FileToOpen(const QCoreApplication& app)
{
    QCommandLineParser options;
    Describe(options);
    if (!options.parse(app.arguments())) {
        std::fprintf(stderr, "pelmora: %s\nTry 'pelmora --help'.\n", qPrintable(options.errorText()));
        return std::nullopt;
    }
    const QStringList files = options.positionalArguments();
    if (files.size() > 1) {
        std::fputs("pelmora: give at most one FILE\nTry 'pelmora --help'.\n", stderr);
        return std::nullopt;
    }
    return files.value(0);
}

}  // namespace pelmora
