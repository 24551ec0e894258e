#pragma once
// The commands of pelmora-cli. Each command lives in its own file and registers itself with a
// static TCommandRegistration, so adding a command touches no other file.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pelmora::cli {

// Exit codes: 0 success, 1 usage error, 2 error of the operation.
inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 1;
inline constexpr int ExitFailure = 2;

struct TCommand {
    std::string Usage;                                             // one line, such as "stats FILE [--sheet NAME]"
    std::string Description;                                       // a few lines for --help
    std::function<int(const std::vector<std::string>& args)> Run;  // args after the command name
};

inline std::map<std::string, TCommand>& Commands()
{
    static std::map<std::string, TCommand> commands;
    return commands;
}

struct TCommandRegistration {
    TCommandRegistration(const std::string& name, TCommand command) { Commands()[name] = std::move(command); }
};

}  // namespace pelmora::cli
