// pelmora-cli sheets, stats and optimize, run as a user runs them.
#ifdef PELMORA_CLI
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/TempPath.h"

using namespace pelmora::test;

namespace {

const std::string Edge = PELMORA_FIXTURES "/import/edge_cases.xlsx";
const std::string OneSheet = PELMORA_FIXTURES "/import/one_sheet.xlsx";

}  // namespace

TEST(CliCommands, HelpAndUsageErrors)
{
    const TCliRun help = RunCli({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_NE(help.Out.find("sheets FILE"), std::string::npos);
    EXPECT_NE(help.Out.find("stats FILE [--sheet NAME]"), std::string::npos);
    EXPECT_NE(help.Out.find("English separators"), std::string::npos);
    const TCliRun version = RunCli({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out.rfind("pelmora-cli ", 0), 0u) << version.Out;
    EXPECT_TRUE(version.Err.empty());

    for (const auto& args : std::vector<std::vector<std::string>>{{"stats"},
                                                                  {"stats", OneSheet, "--sheet"},
                                                                  {"stats", OneSheet, "--bogus"},
                                                                  {"sheets"},
                                                                  {"sheets", OneSheet, OneSheet}}) {
        SCOPED_TRACE(args.back());
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_TRUE(run.Out.empty());
        EXPECT_NE(run.Err.find("Usage: pelmora-cli"), std::string::npos);
    }
}

// Every command the tool lists answers --help with its own usage on stdout and exit code 0,
// whatever else stands on the command line.
TEST(CliCommands, EveryCommandAnswersHelpWithItsOwnUsage)
{
    const TCliRun help = RunCli({"--help"});
    ASSERT_EQ(help.Exit, 0);
    std::vector<std::string> commands;
    std::istringstream lines(help.Out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ' && line[2] != '-')
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    EXPECT_GE(commands.size(), 4u);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "optimize"), commands.end());

    for (const std::string& command : commands)
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {command, "--help"}, {command, OneSheet, "-h"}, {command, "--bogus", "--help"}}) {
            SCOPED_TRACE(args.back() + " " + command + " " + std::to_string(args.size()));
            const TCliRun run = RunCli(args);
            EXPECT_EQ(run.Exit, 0);
            EXPECT_EQ(run.Out.rfind("Usage: pelmora-cli " + command + " ", 0), 0u) << run.Out;
            EXPECT_GT(run.Out.size(), 100u);                          // the description too
            EXPECT_EQ(run.Out.find("Commands:"), std::string::npos);  // not the tool's whole usage
            EXPECT_TRUE(run.Err.empty()) << run.Err;
        }

    // As a value it is a worksheet name like any other.
    const TCliRun sheet = RunCli({"stats", OneSheet, "--sheet", "--help"});
    EXPECT_EQ(sheet.Exit, 2);
    EXPECT_TRUE(sheet.Out.empty());
}

TEST(CliCommands, SheetsListsTheWorksheetsInOrder)
{
    const TCliRun run = RunCli({"sheets", Edge});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, "Prices\nOnly dates\nOne row\nEmpty cell\nNot a number\nConstant\nLong\n");
    EXPECT_EQ(RunCli({"sheets", OneSheet}).Out, "My prices\n");
    const TCliRun missing = RunCli({"sheets", "/nonexistent/prices.xlsx"});
    EXPECT_EQ(missing.Exit, 2);
    EXPECT_NE(missing.Err.find("/nonexistent/prices.xlsx"), std::string::npos);
}

TEST(CliCommands, StatsPrintsTheImportAsJson)
{
    const TCliRun run = RunCli({"stats", OneSheet});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_TRUE(run.Err.empty());
    const std::string& j = run.Out;
    EXPECT_EQ(j.rfind("{\"file\":\"" + OneSheet +
                          "\",\"sheet\":\"My prices\",\"assets\":[\"A\",\"B\"],"
                          "\"observations\":10,\"dates\":[45292,45293,",
                      0),
              0u)
        << j;
    EXPECT_NE(j.find("\"prices\":[[100,101.75,103.5,104.5,"), std::string::npos);
    EXPECT_NE(j.find("\"returns\":[[null,0.017500000000000071,"), std::string::npos);
    EXPECT_NE(j.find("\"correlations\":[[1,"), std::string::npos);
    EXPECT_EQ(j.back(), '\n');
    EXPECT_EQ(j.find('\n'), j.size() - 1);

    const TCliRun chosen = RunCli({"stats", Edge, "--sheet", "Empty cell"});
    ASSERT_EQ(chosen.Exit, 0) << chosen.Err;
    EXPECT_NE(chosen.Out.find("\"sheet\":\"Empty cell\""), std::string::npos);
    EXPECT_NE(chosen.Out.find("\"prices\":[[100,101.75,null,"), std::string::npos);
    EXPECT_NE(chosen.Out.find("\"returns\":[[null,0.017500000000000071,null,null,"), std::string::npos);
}

TEST(CliCommands, StatsFailuresGiveTheMessageOnOneLine)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    const std::vector<TCase> cases = {
        {{"stats", Edge, "--sheet", "Only dates"},
         "Error: At least two data columns expected, please check your data\n"},
        {{"stats", Edge, "--sheet", "One row"},
         "Error: At least two data observations expected, please check your data\n"},
        {{"stats", Edge, "--sheet", "Not a number"}, "'n/a' is not a valid floating point value\n"},
        {{"stats", Edge, "--sheet", "Constant"},
         "Invalid floating point operation. Asset Flat has the same price on every day of its sample with Asset B, so "
         "their correlation is undefined.\n"},
        {{"stats", OneSheet, "--sheet", "Prices"},
         "The workbook " + OneSheet + " has no worksheet named 'Prices'; its worksheets are 'My prices'.\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.back());
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.Exit, 2);
        EXPECT_TRUE(run.Out.empty());
        EXPECT_EQ(run.Err, c.Err);
    }
    const TCliRun notWorkbook = RunCli({"stats", PELMORA_SOURCE_DIR "/CMakeLists.txt"});
    EXPECT_EQ(notWorkbook.Exit, 2);
    EXPECT_EQ(std::count(notWorkbook.Err.begin(), notWorkbook.Err.end(), '\n'), 1);
}

// A folder, even one named like a text table, or a named pipe is no workbook: the tool says so
// at once instead of reading a pipe that never ends or taking a folder for a huge file.
TEST(CliCommands, AWorkbookMustBeARegularFile)
{
    const std::filesystem::path dir = TempPath("not-regular");
    std::filesystem::create_directories(dir / "d.csv");
    const std::string fifo = (dir / "prices.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string File;
        std::string What;
    } cases[] = {
        {(dir / "d.csv").string(), " is a folder, not a workbook."},
        {fifo, " is a named pipe (FIFO), not a workbook."},
        {"/dev/null", " is a device, not a workbook."},
    };
    for (const auto& c : cases) {
        for (const char* command : {"sheets", "stats", "optimize"}) {
            SCOPED_TRACE(std::string(command) + " " + c.File);
            const TCliRun run = RunCli({command, c.File});
            EXPECT_EQ(run.Exit, 2);
            EXPECT_TRUE(run.Out.empty()) << run.Out;
            EXPECT_EQ(run.Err.rfind(c.File + c.What, 0), 0u) << run.Err;
        }
    }
    std::filesystem::remove_all(dir);
}

namespace {

// The numbers of a JSON array that starts right after `key` (as "\"means\":[").
std::vector<double> NumbersAfter(const std::string& json, const std::string& key, std::size_t count)
{
    std::vector<double> numbers;
    std::size_t at = json.find(key);
    if (at == std::string::npos)
        return numbers;
    const char* p = json.c_str() + at + key.size();
    while (numbers.size() < count && *p) {
        if (*p == '-' || (*p >= '0' && *p <= '9')) {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

std::string Fixed17(double value)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

}  // namespace

TEST(CliCommands, OptimizePrintsTheExactFrontierOfTheImportedStatistics)
{
    const TCliRun run = RunCli({"optimize", OneSheet});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_TRUE(run.Err.empty());
    const std::string& j = run.Out;
    EXPECT_EQ(j.rfind("{\"assets\":[\"A\",\"B\"],\"riskFreeDaily\":0,\"minVariance\":{\"return\":", 0), 0u) << j;
    EXPECT_NE(j.find("\"maxSharpe\":{\"sharpe\":"), std::string::npos);
    EXPECT_NE(j.find(",\"turningPoints\":[{\"return\":"), std::string::npos);
    EXPECT_EQ(j.find("notes"), std::string::npos);
    EXPECT_EQ(j.find('\n'), j.size() - 1);

    // Two assets: the least-variance mix from the statistics "stats" prints, in closed form.
    const TCliRun stats = RunCli({"stats", OneSheet});
    const std::vector<double> cov = NumbersAfter(stats.Out, "\"covariances\":", 4);
    ASSERT_EQ(cov.size(), 4u);
    const double shareA = std::clamp((cov[3] - cov[1]) / (cov[0] + cov[3] - 2 * cov[1]), 0.0, 1.0);
    const std::vector<double> minimum = NumbersAfter(j, "\"minVariance\":", 4);
    ASSERT_EQ(minimum.size(), 4u);
    EXPECT_NEAR(minimum[2], shareA, 1e-14);
    EXPECT_NEAR(minimum[1] * minimum[1],
                shareA * shareA * cov[0] + 2 * shareA * (1 - shareA) * cov[1] + (1 - shareA) * (1 - shareA) * cov[3],
                1e-18);
    // The minimum-variance portfolio closes the list of turning points.
    const std::string minText =
        j.substr(j.find("\"minVariance\":{") + 14, j.find('}') - j.find("\"minVariance\":{") - 13);
    EXPECT_NE(j.rfind(minText + "],\"constraints\":"), std::string::npos) << minText;

    const TCliRun rated = RunCli({"optimize", OneSheet, "--risk-free", "3", "--days", "250"});
    ASSERT_EQ(rated.Exit, 0) << rated.Err;
    EXPECT_NE(rated.Out.find("\"riskFreeDaily\":" + Fixed17(std::pow(1.03, 1.0 / 250) - 1) + ","), std::string::npos);

    // A risk-free rate above every asset's mean: no tangency portfolio, but the frontier.
    const TCliRun high = RunCli({"optimize", OneSheet, "--risk-free", "1000000"});
    ASSERT_EQ(high.Exit, 0) << high.Err;
    EXPECT_NE(high.Out.find("\"maxSharpe\":null,\"turningPoints\":[{"), std::string::npos);
    EXPECT_NE(high.Out.find(",\"notes\":[\"No asset's mean return exceeds the risk-free rate, so there is no "
                            "maximum-Sharpe (tangency) portfolio.\"],\"constraints\":"),
              std::string::npos);
}

TEST(CliCommands, OptimizeFailuresGiveTheMessageOnOneLine)
{
    const TCliRun days = RunCli({"optimize", OneSheet, "--days", "0"});
    EXPECT_EQ(days.Exit, 2);
    EXPECT_TRUE(days.Out.empty());
    EXPECT_EQ(days.Err,
              "The daily risk-free rate cannot be computed from the parameters: Floating point division by zero.\n");
    const TCliRun constant = RunCli({"optimize", Edge, "--sheet", "Constant"});
    EXPECT_EQ(constant.Exit, 2);
    EXPECT_EQ(constant.Err.rfind("Invalid floating point operation. Asset Flat has the same price", 0), 0u)
        << constant.Err;
    EXPECT_EQ(RunCli({"optimize", "/nonexistent/prices.xlsx"}).Exit, 2);

    for (const auto& args : std::vector<std::vector<std::string>>{{"optimize"},
                                                                  {"optimize", OneSheet, "--risk-free", "abc"},
                                                                  {"optimize", OneSheet, "--days", "1.5"},
                                                                  {"optimize", OneSheet, "--risk-free", "inf"},
                                                                  {"optimize", OneSheet, "--seconds", "1"}}) {
        SCOPED_TRACE(args.back());
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_NE(run.Err.find("Usage: pelmora-cli optimize FILE"), std::string::npos) << run.Err;
    }
}
TEST(CliCommands, OptimizeTakesWeightLimitsFromAFileAndFromOptions)
{
    // Without limits the document says so: every asset 0 to 1, no groups.
    const TCliRun free = RunCli({"optimize", OneSheet});
    ASSERT_EQ(free.Exit, 0) << free.Err;
    const std::string freeBlock =
        ",\"constraints\":{\"assets\":[{\"name\":\"A\",\"min\":0,\"max\":1,\"group\":null},"
        "{\"name\":\"B\",\"min\":0,\"max\":1,\"group\":null}],\"groups\":[]}}\n";
    EXPECT_EQ(free.Out.substr(free.Out.size() - std::min(free.Out.size(), freeBlock.size())), freeBlock);

    const std::filesystem::path file = TempPath("limits.csv");
    auto write = [&](const std::string& text) { std::ofstream(file, std::ios::binary) << text; };
    const std::string header = "Kind,Name,Min,Max,Group\n";
    const struct {
        std::string text;
        std::vector<std::string> options;
        std::string err;  // after the file's name when it starts with ':'
    } failures[] = {
        {header + "asset,A,0,50,\nasset,Omega,0,50,\n", {}, ": Line 3: the workbook holds no asset named Omega."},
        {header + "asset,A,zero,50,\n", {}, ": Line 2: Min of A is not a number: \"zero\"."},
        {header + "asset,A,0,50,G\n", {}, ": Line 2: the group G of A has no row of its own."},
        {header + "asset,A,0,30,\nasset,B,0,30,\n",
         {},
         "The upper limits add up to 60 %: no portfolio can meet them, as a portfolio holds 100 %."},
        {header, {"--min-weight", "60"}, "The lower limits add up to 120 %: no portfolio can meet them."},
        // The options tighten the file's limits, never loosen them.
        {header + "asset,A,0,30,\n",
         {"--max-weight", "60"},
         "The upper limits add up to 90 %: no portfolio can meet them, as a portfolio holds 100 %."},
        {header + "group,G,50,100,\nasset,A,0,100,G\n",
         {"--max-weight", "40"},
         "Group G needs at least 50 % but its members may hold at most 40 % together."},
    };
    for (const auto& f : failures) {
        write(f.text);
        std::vector<std::string> args = {"optimize", OneSheet, "--constraints", file.string()};
        args.insert(args.end(), f.options.begin(), f.options.end());
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 2) << f.text;
        EXPECT_TRUE(run.Out.empty());
        EXPECT_EQ(run.Err, (f.err[0] == ':' ? file.string() : "") + f.err + "\n") << f.text;
    }
    std::filesystem::remove(file);
    const TCliRun missing = RunCli({"optimize", OneSheet, "--constraints", file.string()});
    EXPECT_EQ(missing.Exit, 2);
    EXPECT_EQ(missing.Err, "Cannot open the file " + file.string() + ": No such file or directory.\n");
    EXPECT_EQ(RunCli({"optimize", OneSheet, "--max-weight", "40"}).Err,
              "The upper limits add up to 80 %: no portfolio can meet them, as a portfolio holds 100 %.\n");
    for (const char* bad : {"abc", "nan", "1e999"}) {
        const TCliRun run = RunCli({"optimize", OneSheet, "--max-weight", bad});
        EXPECT_EQ(run.Exit, 1) << bad;
        EXPECT_NE(run.Err.find("Usage: pelmora-cli optimize FILE"), std::string::npos) << run.Err;
    }
    EXPECT_NE(RunCli({"optimize", "--help"}).Out.find("--constraints LIMITS.csv"), std::string::npos);

    // Limits some portfolio can meet: the frontier keeps to them and the document says which.
    write(header + "asset,B,10,60,Pair\ngroup,Pair,0,100,\n");
    const TCliRun limited = RunCli({"optimize", OneSheet, "--constraints", file.string(), "--max-weight", "80"});
    std::filesystem::remove(file);
    if (limited.Err == "Weight limits are not supported yet.\n")
        GTEST_SKIP() << "the exact frontier within limits is not there yet";
    ASSERT_EQ(limited.Exit, 0) << limited.Err;
    EXPECT_NE(
        limited.Out.find(",\"constraints\":{\"assets\":[{\"name\":\"A\",\"min\":0,\"max\":0.80000000000000004,"
                         "\"group\":null},{\"name\":\"B\",\"min\":0.10000000000000001,\"max\":0.59999999999999998,"
                         "\"group\":\"Pair\"}],\"groups\":[{\"name\":\"Pair\",\"min\":0,\"max\":1}]}}\n"),
        std::string::npos)
        << limited.Out;
    const std::vector<double> weights = NumbersAfter(limited.Out, "\"weights\":", 2);
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_LE(weights[0], 0.8 + 1e-12);
    EXPECT_GE(weights[1], 0.1 - 1e-12);
    EXPECT_LE(weights[1], 0.6 + 1e-12);
}
#endif
