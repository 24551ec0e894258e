#pragma once
// The program's command line: pelmora [FILE], where FILE is a workbook to import once the
// licence agreement is accepted (the desktop entry passes the file the user opened), and the
// usual --help and --version.
#include <QString>
#include <optional>

class QCoreApplication;

namespace pelmora {

// True when the command line asks only for --help or --version: they are answered without a
// window system, by AnswerInformation.
bool AsksForInformation(int argc, char** argv);
// Prints the help or the version with an application object of its own; the exit code.
int AnswerInformation(int argc, char** argv);

// The workbook to import: empty when none is named; std::nullopt (after a message on stderr)
// when the command line is wrong (an unknown option, more than one file).
std::optional<QString> FileToOpen(const QCoreApplication& app);

}  // namespace pelmora
