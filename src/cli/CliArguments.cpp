/*
 * Splits a command's arguments into options and positionals, reads option values as numbers, and
 * writes help, usage and failure messages. The TCliArguments constructor walks the arguments once,
 * filling FPositional and FValues. It throws only after that walk. Value, Number and Integer then
 * just look names up in FValues, and Number and Integer throw ECliUsage for a present value that
 * does not parse. ReportUsageError and ReportFailure return ExitUsage and ExitFailure, and
 * ReportFailure first passes its message through OneLine.
 */
#include "cli/CliArguments.h"

#include <cctype>
#include <cmath>
#include <iostream>
#include <optional>

#include "cli/CommandRegistry.h"
#include "model/NumberFormat.h"

namespace pelmora::cli {

namespace {

bool IsNumber(const std::string& text)
{
    double ignored = 0.0;
    return TryParseFloat(text, ignored, TFormatSettings::English());
}

// A lone "-" is too short to be an option, and "-0.5" parses as a number, so both stay positional;
// "-x" goes on to the option checks.
bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && !IsNumber(arg); }

}  // namespace

TCliArguments::TCliArguments(const std::vector<std::string>& args, const std::vector<TOptionSpec>& options,
                             std::size_t minPositional, std::size_t maxPositional)
{
    const auto find = [&](const std::string& name) -> const TOptionSpec* {
        for (const TOptionSpec& spec : options)
            if (spec.Name == name)
                return &spec;
        return nullptr;
    };
    // A request for help wins over any mistake in the other arguments, so the first mistake is
    // only reported once every argument has been looked at.
    std::optional<std::string> mistake;
    // Keeps only the first message, so with two unknown options "--a --b" the error names --a.
    const auto note = [&mistake](std::string message) {
        if (!mistake)
            mistake = std::move(message);
    };
    bool help = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Once "--" has been seen, even "--help" and "-h" count as positionals.
        if (optionsEnded || !LooksLikeOption(arg)) {
            FPositional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        // Any single-dash option other than -h is unknown here.
        if (arg.rfind("--", 0) != 0) {
            note("unknown option " + arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> value;
        // "--sheet=A=B" splits at the first '=' into name "sheet" and value "A=B"; "--x=" gives an
        // empty value, which still counts as a value.
        if (const std::size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const TOptionSpec* spec = find(name);
        if (!spec) {
            note("unknown option --" + name);
            continue;
        }
        if (spec->TakesValue) {
            if (!value) {
                if (i + 1 >= args.size()) {
                    note("--" + name + " needs a value");
                    continue;
                }
                // The next argument is taken unchanged, so "--sheet --help" makes "--help" the
                // sheet name rather than a request for help.
                value = args[++i];
            }
            // Assignment overwrites, which is why a repeated option keeps its last value.
            FValues[name] = *value;
        } else {
            if (value)
                note("--" + name + " takes no value");
            FValues[name] = std::string();
        }
    }
    if (help)
        throw ECliHelp();
    if (mistake)
        throw ECliUsage(*mistake);
    // With min = max = 1 and no positional, the message reads "one argument expected"; other
    // ranges get the generic wording.
    if (FPositional.size() < minPositional)
        throw ECliUsage(minPositional == 1 && maxPositional == 1 ? "one argument expected" : "too few arguments");
    // The size exceeds maxPositional here, so that index exists and names the first surplus
    // argument.
    if (FPositional.size() > maxPositional)
        throw ECliUsage("unexpected argument " + FPositional[maxPositional]);
}

std::optional<std::string> TCliArguments::Value(const std::string& name) const
{
    const auto it = FValues.find(name);
    if (it == FValues.end())
        return std::nullopt;
    return it->second;
}

std::optional<double> TCliArguments::Number(const std::string& name) const
{
    const std::optional<std::string> text = Value(name);
    if (!text)
        return std::nullopt;
    double value = 0.0;
    if (!TryParseFloat(*text, value, TFormatSettings::English()))
        throw ECliUsage("--" + name + " expects a number, not '" + *text + "'");
    return value;
}

std::optional<int32_t> TCliArguments::Integer(const std::string& name) const
{
    const std::optional<std::string> text = Value(name);
    if (!text)
        return std::nullopt;
    int32_t value = 0;
    if (!TryParseInteger(*text, value))
        throw ECliUsage("--" + name + " expects a whole number, not '" + *text + "'");
    return value;
}

void PrintCommandHelp(std::ostream& out, const std::string& usage, const std::string& description)
{
    out << "Usage: pelmora-cli " << usage << "\n";
    if (!description.empty())
        out << "\n      " << description << "\n";
}

int ReportUsageError(const std::string& usage, const std::string& message)
{
    std::cerr << "pelmora-cli: " << message << "\nUsage: pelmora-cli " << usage
              << "\nTry 'pelmora-cli --help' for more information.\n";
    return ExitUsage;
}

std::string OneLine(const std::string& message)
{
    std::string line;
    bool inBreak = false;
    for (char ch : message) {
        if (ch == '\r' || ch == '\n') {
            // Only the first CR or LF of a run adds a blank, so "\r\n" and "\n\n" each give one.
            if (!inBreak)
                line += ' ';
            inBreak = true;
        } else {
            // A line that ends without a stop gets one before the next, which then reads as a
            // sentence of its own.
            if (inBreak && line.size() >= 2 && std::isalnum(static_cast<unsigned char>(line[line.size() - 2]))) {
                // "Failed\nRetry" is "Failed " at 'R'. The character before the blank is 'd', so
                // the blank becomes '.' and a new blank follows, giving "Failed. Retry".
                // "Failed.\nRetry" keeps its own stop.
                line.back() = '.';
                line += ' ';
            }
            line += ch;
            inBreak = false;
        }
    }
    // A message of only breaks and blanks comes back empty; otherwise the blanks at both ends are
    // cut.
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

void ReadRateOptions(const TCliArguments& parsed, TParameters& params)
{
    if (const auto rate = parsed.Number("risk-free")) {
        if (!std::isfinite(*rate))
            throw ECliUsage("--risk-free expects a finite number");
        params.FRiskFreeRate = *rate;
    }
    // The day count is stored as given, zero or negative included; a command that divides by it
    // checks it itself.
    if (const auto days = parsed.Integer("days"))
        params.FDaysPerYear = *days;
}

int ReportFailure(const std::string& message)
{
    std::cerr << OneLine(message) << "\n";
    return ExitFailure;
}

}  // namespace pelmora::cli
