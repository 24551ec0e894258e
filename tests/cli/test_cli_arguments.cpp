// Option parsing shared by the pelmora-cli commands.
#include <gtest/gtest.h>

#include "cli/CliArguments.h"

using namespace pelmora;

using namespace pelmora::cli;

namespace {
const std::vector<TOptionSpec> Options = {{"sheet", true}, {"rate", true}, {"seed", true}, {"quiet", false}};
}  // namespace

TEST(CliArguments, ValuesFlagsAndPositionals)
{
    const TCliArguments a({"file.xlsx", "--sheet", "My prices", "--rate=-2.5", "--quiet", "-7", "-"}, Options);
    EXPECT_EQ(a.Positional(), (std::vector<std::string>{"file.xlsx", "-7", "-"}));
    EXPECT_EQ(a.Value("sheet"), "My prices");
    EXPECT_EQ(a.Number("rate"), -2.5);
    EXPECT_TRUE(a.Has("quiet"));
    EXPECT_FALSE(a.Has("seed"));
    EXPECT_EQ(a.Integer("seed"), std::nullopt);
}

TEST(CliArguments, TheArgumentAfterAnOptionIsItsValue)
{
    // A negative number, a text with dashes and an empty text are values, not options.
    const TCliArguments a({"--rate", "-0.5", "--sheet", "--odd name", "--seed", "-12"}, Options);
    EXPECT_EQ(a.Number("rate"), -0.5);
    EXPECT_EQ(a.Value("sheet"), "--odd name");
    EXPECT_EQ(a.Integer("seed"), -12);
    EXPECT_EQ(TCliArguments({"--sheet", ""}, Options).Value("sheet"), "");
    // The last of a repeated option counts; "--" ends the options.
    const TCliArguments b({"--seed", "1", "--seed", "2", "--", "--quiet"}, Options);
    EXPECT_EQ(b.Integer("seed"), 2);
    EXPECT_FALSE(b.Has("quiet"));
    EXPECT_EQ(b.Positional(), std::vector<std::string>{"--quiet"});
}

TEST(CliArguments, UsageErrors)
{
    struct TCase {
        std::vector<std::string> Args;
        std::size_t Min, Max;
        const char* Message;
    };
    const TCase cases[] = {
        {{"--nope"}, 0, 9, "unknown option --nope"},  {{"-x"}, 0, 9, "unknown option -x"},
        {{"--sheet"}, 0, 9, "--sheet needs a value"}, {{"--quiet=yes"}, 0, 9, "--quiet takes no value"},
        {{}, 1, 1, "one argument expected"},          {{"a", "b"}, 1, 1, "unexpected argument b"},
        {{"a"}, 2, 3, "too few arguments"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            TCliArguments(c.Args, Options, c.Min, c.Max);
            ADD_FAILURE() << "no usage error";
        } catch (const ECliUsage& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    const TCliArguments bad({"--rate", "1,5", "--seed", "3000000000"}, Options);
    EXPECT_THROW(bad.Number("rate"), ECliUsage);
    EXPECT_THROW(bad.Integer("seed"), ECliUsage);
}

TEST(CliArguments, HelpWinsOverEverythingButAValueOrTheEndOfOptions)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                                      {"-h"},
                                                                                      {"file", "--help"},
                                                                                      {"--nope", "--help"},
                                                                                      {"--help", "--sheet"},
                                                                                      {"a", "b", "c", "-h"}}) {
        SCOPED_TRACE(args.front());
        EXPECT_THROW(TCliArguments(args, Options, 1, 1), ECliHelp);
    }
    // As an option's value or after "--" it is an argument like any other.
    EXPECT_EQ(TCliArguments({"f", "--sheet", "--help"}, Options, 1, 1).Value("sheet"), "--help");
    EXPECT_EQ(TCliArguments({"--", "--help"}, Options, 1, 1).Positional(), std::vector<std::string>{"--help"});
}

TEST(CliArguments, OneLineMessages)
{
    EXPECT_EQ(OneLine("Data successfully imported.\r\n10 observations for 2 assets"),
              "Data successfully imported. 10 observations for 2 assets");
    EXPECT_EQ(OneLine("\nsingle\n"), "single");
    // A line without a stop gets one before the next.
    EXPECT_EQ(OneLine("a\n\nb"), "a. b");
    EXPECT_EQ(OneLine("Invalid floating point operation\nAsset A has the same price."),
              "Invalid floating point operation. Asset A has the same price.");
    EXPECT_EQ(OneLine("Ends with a colon:\nthen more"), "Ends with a colon: then more");
}
