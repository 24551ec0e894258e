// pelmora-cli: the command-line tool over the same core as the application.
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CommandRegistry.h"

using namespace pelmora::cli;

namespace {
// Lists every registered command with its usage line and, where there is one, its description,
// followed by the two program-wide options.
void PrintUsage(std::ostream& out)
{
    out << "Usage: pelmora-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const auto& [name, command] : Commands()) {
        out << "  " << command.Usage << "\n";
        if (!command.Description.empty())
            out << "      " << command.Description << "\n";
    }
    out << "  --help\n      Shows this text.\n";
    out << "  --version\n      Shows the program's name and release.\n";
}
}  // namespace

int main(int argc, char** argv)
{
    // argv[0], the program's own name, is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    // A call without a command is a usage error, so the text goes to stderr with ExitUsage; help
    // that is asked for goes to stdout with ExitOk.
    if (args.empty()) {
        PrintUsage(std::cerr);
        return ExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(std::cout);
        return ExitOk;
    }
    if (args[0] == "--version") {
        std::cout << "pelmora-cli " PELMORA_VERSION "\n";
        return ExitOk;
    }
    const auto it = Commands().find(args[0]);
    if (it == Commands().end()) {
        std::cerr << "Unknown command: " << args[0] << "\n\n";
        PrintUsage(std::cerr);
        return ExitUsage;
    }
    try {
        // The command gets only the arguments after its name. ECliHelp from it prints that
        // command's help and ends with ExitOk. Any other exception leaves main.
        return it->second.Run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const ECliHelp&) {
        PrintCommandHelp(std::cout, it->second.Usage, it->second.Description);
        return ExitOk;
    }
}
