#pragma once
// Options and positional arguments of one pelmora-cli command.
//
//   --name VALUE, --name=VALUE   an option that takes a value; the next argument is its value
//                                whatever it looks like, so "--rate -0.5" works
//   --flag                       an option without a value
//   --                           everything after it is positional
//   -0.5, -                      a negative number or a lone dash is positional, not an option
//   --help, -h                   asks for the command's usage (ECliHelp), whatever else is given
//
// An option given twice keeps its last value. Unknown options, a missing value, a value given to
// a flag and a wrong number of positional arguments are usage errors (ECliUsage).
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Parameters.h"

namespace pelmora::cli {

class ECliUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments ask for the command's usage; the tool prints it on stdout and exits with 0.
class ECliHelp : public std::exception {
public:
    const char* what() const noexcept override { return "help requested"; }
};

struct TOptionSpec {
    std::string Name;  // without the dashes, such as "sheet"
    bool TakesValue = true;
};

class TCliArguments {
public:
    // Throws ECliHelp when --help or -h stands where an option may, else ECliUsage when the
    // arguments do not fit the options or the count of positionals lies outside
    // [minPositional, maxPositional].
    TCliArguments(const std::vector<std::string>& args, const std::vector<TOptionSpec>& options,
                  std::size_t minPositional = 0, std::size_t maxPositional = SIZE_MAX);

    const std::vector<std::string>& Positional() const { return FPositional; }
    bool Has(const std::string& name) const { return FValues.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
    // The option's value read as a number with a decimal point ("." whatever the locale);
    // ECliUsage when it is no number.
    std::optional<double> Number(const std::string& name) const;
    // The option's value as a 32-bit integer; ECliUsage when it is none.
    std::optional<int32_t> Integer(const std::string& name) const;

private:
    std::vector<std::string> FPositional;
    std::map<std::string, std::string> FValues;  // flags have an empty value
};

// --risk-free R (the annual rate in percent, finite) and --days D (periods per year) into the
// parameters, where given; ECliUsage for a value that is no such number.
void ReadRateOptions(const TCliArguments& parsed, TParameters& params);

// Writes a command's usage line and description, as --help shows them.
void PrintCommandHelp(std::ostream& out, const std::string& usage, const std::string& description);

// Writes "pelmora-cli: <message>" and the command's usage line to stderr; returns ExitUsage.
int ReportUsageError(const std::string& usage, const std::string& message);

// Writes the message of a failed operation to stderr as one line (line breaks become blanks),
// exactly as the application would show it; returns ExitFailure.
int ReportFailure(const std::string& message);

// A message as one line: each run of CR and LF becomes one blank, blanks at the ends go.
std::string OneLine(const std::string& message);

}  // namespace pelmora::cli
