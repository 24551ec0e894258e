// Weight limits: the sentence that says why no portfolio can meet them, the short description of
// the tab "Exact optimum", the limits file (CSV) and the limits remembered by asset name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimization/exact/core/WeightLimits.h"
#include "optimization/exact/core/WeightLimitsFile.h"

using namespace pelmora;

namespace {

const TFormatSettings English = TFormatSettings::English();
// Slot i of every limit vector goes with Names[i], so a fault at index 1 is reported for Beta and
// one at index 3 for Delta.
const std::vector<std::string> Names = {"Alpha", "Beta", "Gamma", "Delta"};

// Limits for the four assets: min and max in percent, a group index per asset, and groups.
TWeightLimits Limits(std::vector<double> minPercent, std::vector<double> maxPercent, std::vector<int32_t> group = {},
                     std::vector<TWeightGroup> groups = {})
{
    TWeightLimits limits;
    // Percent in, fraction out: 12.5 becomes 0.125, the form TWeightLimits holds, which is why the
    // groups passed below already give their limits as fractions such as 0.3 and 1.0.
    for (double& v : minPercent)
        v /= 100;
    for (double& v : maxPercent)
        v /= 100;
    limits.Min = std::move(minPercent);
    limits.Max = std::move(maxPercent);
    // No group list means every asset is outside any group (-1). The list is sized from Min, so a
    // one-asset Limits({0}, {100}) gets a single -1.
    limits.Group = group.empty() ? std::vector<int32_t>(limits.Min.size(), -1) : std::move(group);
    limits.Groups = std::move(groups);
    return limits;
}

}  // namespace

TEST(WeightLimitsProblem, NamesTheCauseInOneSentence)
{
    // Each case expects exactly one sentence, or the empty string when some portfolio can meet the
    // limits.
    const struct {
        const char* what;
        TWeightLimits limits;
        const char* sentence;
    } cases[] = {
        {"no limits", UnlimitedWeights(4), ""},
        {"empty limits", TWeightLimits{}, ""},
        {"lower limits add up to exactly 100 %", Limits({25, 25, 25, 25}, {100, 100, 100, 100}), ""},
        {"ten times 10 % is 100 % although the binary sum is not", Limits({10, 10, 10, 10}, {10, 10, 10, 70}), ""},
        {"lower limits above 100 %", Limits({30, 30, 30, 30}, {100, 100, 100, 100}),
         "The lower limits add up to 120 %: no portfolio can meet them."},
        {"lower limits just above 100 % say by how much", Limits({25, 25, 25, 25.001}, {100, 100, 100, 100}),
         "The lower limits add up to 100.001 %: no portfolio can meet them."},
        {"upper limits below 100 %", Limits({0, 0, 0, 0}, {20, 20, 20, 20}),
         "The upper limits add up to 80 %: no portfolio can meet them, as a portfolio holds 100 %."},
        {"an asset's min above its max", Limits({0, 30, 0, 0}, {100, 20, 100, 100}),
         "Beta needs at least 30 % but may hold at most 20 %."},
        {"a negative limit", Limits({0, 0, -5, 0}, {100, 100, 100, 100}),
         "The lower limit of Gamma, -5 %, is not between 0 % and 100 %."},
        {"an upper limit above 100 %", Limits({0, 0, 0, 0}, {100, 100, 100, 120}),
         "The upper limit of Delta, 120 %, is not between 0 % and 100 %."},
        {"a group needs more than its members may hold",
         Limits({0, 0, 0, 0}, {100, 10, 10, 100}, {-1, 0, 0, -1}, {{"Bonds", 0.3, 1.0}}),
         "Group Bonds needs at least 30 % but its members may hold at most 20 % together."},
        {"a group may hold less than its members need",
         Limits({0, 25, 25, 0}, {100, 100, 100, 100}, {-1, 0, 0, -1}, {{"Technology", 0.0, 0.4}}),
         "Group Technology may hold at most 40 % but its members need at least 50 % together."},
        {"a group's own min above its max",
         Limits({0, 0, 0, 0}, {100, 100, 100, 100}, {0, 0, -1, -1}, {{"Bonds", 0.5, 0.4}}),
         "Group Bonds needs at least 50 % but may hold at most 40 %."},
        {"a group without members that needs weight",
         Limits({0, 0, 0, 0}, {100, 100, 100, 100}, {-1, -1, -1, -1}, {{"Cash", 0.05, 1.0}}),
         "Group Cash needs at least 5 % but has no members."},
        {"groups' lower limits add up beyond 100 %",
         Limits({0, 0, 0, 0}, {100, 100, 100, 100}, {0, 0, 1, 1}, {{"A", 0.6, 1.0}, {"B", 0.6, 1.0}}),
         "The lower limits add up to 120 %: no portfolio can meet them."},
        {"groups' upper limits and free assets fall short of 100 %",
         Limits({0, 0, 0, 0}, {100, 100, 30, 100}, {0, 0, -1, 1}, {{"A", 0.0, 0.3}, {"B", 0.0, 0.3}}),
         "The upper limits add up to 90 %: no portfolio can meet them, as a portfolio holds 100 %."},
        {"groups that sum to exactly 100 %",
         Limits({0, 0, 0, 0}, {100, 100, 100, 100}, {0, 0, 1, 1}, {{"A", 0.4, 0.4}, {"B", 0.6, 0.6}}), ""},
        {"min = max for one asset", Limits({0, 40, 0, 0}, {100, 40, 100, 100}), ""},
        {"a group index that names no group", Limits({0, 0, 0, 0}, {100, 100, 100, 100}, {-1, 3, -1, -1}),
         "Beta belongs to a group that the limits do not define."},
        {"two groups of one name",
         Limits({0, 0, 0, 0}, {100, 100, 100, 100}, {0, 1, -1, -1}, {{"A", 0.0, 1.0}, {"A", 0.0, 1.0}}),
         "There are two groups named A."},
    };
    // The empty limits get an empty name list, so there are as many names as limits (zero) and
    // that case is judged on the limits alone.
    for (const auto& c : cases)
        EXPECT_EQ(WeightLimitsProblem(c.limits, c.limits.Min.empty() ? std::vector<std::string>{} : Names, English),
                  c.sentence)
            << c.what;

    // Unnamed assets are numbered; the numbers follow the locale.
    EXPECT_EQ(WeightLimitsProblem(Limits({0, 0}, {100, 12.5}), {}, English).substr(0, 0), "");
    // With no names, an asset is called by its 1-based position: index 1 becomes asset 2. The
    // German locale writes the 0.125 maximum as 12,5.
    EXPECT_EQ(WeightLimitsProblem(Limits({0, 30}, {100, 12.5}), {}, TFormatSettings::German()),
              "asset 2 needs at least 30 % but may hold at most 12,5 %.");
    // One limit against four names gives the count sentence before any limit is looked at.
    EXPECT_EQ(WeightLimitsProblem(Limits({0}, {100}), Names, English), "The limits are for 1 assets, but there are 4.");
}

TEST(WeightLimitsDescription, SaysTheLimitsInForceInAFewWords)
{
    // Each case gives the whole one-line description that WeightLimitsDescription must return,
    // empty when nothing is limited.
    const struct {
        TWeightLimits limits;
        const char* text;
    } cases[] = {
        {UnlimitedWeights(4), ""},
        {Limits({0, 0, 0, 0}, {25, 25, 25, 25}), "Limits: at most 25 % per asset"},
        {Limits({0, 0, 0, 0}, {25, 25, 25, 25}, {-1, 0, 0, -1}, {{"Technology", 0.0, 0.4}}),
         "Limits: at most 25 % per asset; Technology at most 40 %"},
        {Limits({5, 5, 5, 5}, {30, 30, 30, 30}), "Limits: 5 % to 30 % per asset"},
        {Limits({0, 0, 0, 10}, {25, 25, 25, 10}), "Limits: at most 25 % per asset; Delta exactly 10 %"},
        {Limits({0, 2.5, 0, 0}, {100, 100, 100, 100}, {0, -1, -1, -1}, {{"Bonds", 0.05, 1.0}}),
         "Limits: Beta at least 2.5 %; Bonds at least 5 %"},
        {Limits({0, 0, 0, 0}, {100, 100, 100, 100}, {0, -1, -1, -1}, {{"Bonds", 0.0, 1.0}}),
         "Limits: groups without limits of their own"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeightLimitsDescription(c.limits, Names, English), c.text);

    // Many assets with limits of their own: the first few by name, the rest counted.
    TWeightLimits many = UnlimitedWeights(7);
    // Max runs from 0.2 for i = 0 to 0.8 for i = 6, so all seven assets have a maximum below 100 %
    // and a limit of their own. The description names the first four and counts the other three.
    for (std::size_t i = 0; i < 7; ++i)
        many.Max[i] = 0.1 * double(i + 2);
    EXPECT_EQ(WeightLimitsDescription(many, {"A", "B", "C", "D", "E", "F", "G"}, English),
              "Limits: A at most 20 %; B at most 30 %; C at most 40 %; D at most 50 %; 3 more assets with limits of "
              "their own");
}

TEST(WeightLimitsFile, WritesEveryAssetAndGroupAndReadsBackTheSameFractions)
{
    // Fractions that have no short decimal percentage of their own, and names that need quotes
    // or look like numbers and dates.
    const std::vector<std::string> names = {"7203", "Bonds, long", "say \"hi\"", "2024-01-31"};
    // Group indices {0, 0, -1, 1}: 7203 and "Bonds, long" are in Japan, whose maximum of one third
    // has no short decimal, the third asset is free, and 2024-01-31 is in Other.
    TWeightLimits limits =
        Limits({0, 7, 0, 0}, {100, 25, 100, 100}, {0, 0, -1, 1}, {{"Japan", 0.05, 1.0 / 3}, {"Other", 0.0, 0.4}});
    // This double is not 0.3, so the file must write it as 30.000000000000004 % for the read at
    // the end to give back the same bits.
    limits.Min[2] = 0.1 + 0.2;  // 0.30000000000000004
    limits.Max[3] = 2.0 / 3;

    // The limits are paired with the asset names first; the CSV rows carry names, not positions.
    const std::string csv = WeightLimitsCsv(NamedWeightLimits(limits, names));
    // Rows end in CR LF, the header included.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n") + 2), "Kind,Name,Min,Max,Group\r\n");
    // A name that looks like a number is written without quotes. The limits are written in
    // percent, 0 and 100.
    EXPECT_NE(csv.find("asset,7203,0,100,Japan\r\n"), std::string::npos) << csv;
    // A comma inside the name forces quotes, so the row still has five fields.
    EXPECT_NE(csv.find("asset,\"Bonds, long\",7,25,Japan\r\n"), std::string::npos) << csv;
    // Quotes inside a name are doubled within the quoted field. A free asset leaves the Group
    // field empty.
    EXPECT_NE(csv.find("asset,\"say \"\"hi\"\"\",30.000000000000004,100,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("group,Other,0,40,\r\n"), std::string::npos) << csv;

    TWeightLimits read;
    // The empty string is the success result of the reader; any other result is the sentence that
    // names the fault.
    ASSERT_EQ(ReadWeightLimitsCsv(csv, names, read), "");
    EXPECT_EQ(read.Min, limits.Min);  // bit for bit
    EXPECT_EQ(read.Max, limits.Max);
    EXPECT_EQ(read.Group, limits.Group);
    // The groups must come back with the same names, limits and order as those written.
    EXPECT_EQ(read.Groups, limits.Groups);
}

TEST(WeightLimitsFile, ReadsWhatSpreadsheetsWriteAndKeepsAssetsWithoutARowFree)
{
    TWeightLimits read;
    // Semicolons and decimal commas, a percent sign, an empty Min, a blank line, a group row
    // after the asset that names it, kinds and header in other cases.
    const std::string text =
        "\xEF\xBB\xBFkind;NAME;Min;Max;Group\r\n"
        "Asset;Beta;;12,5;Tech\n"
        "\n"
        "GROUP;Tech;5 %;40;\n";
    // Only Beta has a row. Alpha, Gamma and Delta get no row and keep 0 to 100 % with no group.
    ASSERT_EQ(ReadWeightLimitsCsv(text, Names, read), "");
    // The empty Min reads as 0, "12,5" reads as 12.5 %, and "5 %" as 5 %. Beta's index 0 points to
    // Tech, although Tech's row comes after Beta's.
    const TWeightLimits expected = Limits({0, 0, 0, 0}, {100, 12.5, 100, 100}, {-1, 0, -1, -1}, {{"Tech", 0.05, 0.4}});
    EXPECT_EQ(read.Min, expected.Min);
    EXPECT_EQ(read.Max, expected.Max);
    EXPECT_EQ(read.Group, expected.Group);
    EXPECT_EQ(read.Groups, expected.Groups);

    // Only the header: every asset 0 to 100 %.
    ASSERT_EQ(ReadWeightLimitsCsv("Kind,Name,Min,Max,Group\n", Names, read), "");
    // read still held Beta's limits from the file above; a header-only file replaces them all
    // rather than merging, and sizes the limits to the names.
    EXPECT_TRUE(read.Unlimited());
    EXPECT_EQ(read.Min.size(), Names.size());
}

TEST(WeightLimitsFile, AFileThatCannotBeReadGetsASentenceNamingLineAndCause)
{
    const std::string header = "Kind,Name,Min,Max,Group\n";
    const struct {
        std::string text;
        const char* sentence;
    } cases[] = {
        {"", "The file is empty: its first line must be Kind,Name,Min,Max,Group."},
        {"Name,Min,Max\nasset,Alpha,0,10,\n", "Line 1: the header must be Kind,Name,Min,Max,Group."},
        {header + "asset,Alpha,0,10,\nstock,Beta,0,10,\n",
         "Line 3: the kind is \"stock\", where it must be asset or group."},
        {header + "asset,Alpha,abc,10,\n", "Line 2: Min of Alpha is not a number: \"abc\"."},
        {header + "asset,Alpha,0,1O,\n", "Line 2: Max of Alpha is not a number: \"1O\"."},
        {header + "asset,Alpha,0,nan,\n", "Line 2: Max of Alpha is not a number: \"nan\"."},
        {header + "asset,Alpha,0,10,\nasset,Omega,0,10,\n", "Line 3: the workbook holds no asset named Omega."},
        {header + "asset,Alpha,0,10,Tech\n", "Line 2: the group Tech of Alpha has no row of its own."},
        {header + "asset,Alpha,0,10,\n\nasset,Alpha,0,20,\n",
         "Line 4: a second row for the asset Alpha; the first is on line 2."},
        {header + "group,G,0,10,\ngroup,G,0,20,\n", "Line 3: a second row for the group G; the first is on line 2."},
        {header + "asset,,0,10,\n", "Line 2: the asset has no name."},
        {header + "asset,\"Alpha,0,10,\n",
         "The file of limits cannot be read as a text table: the quoted field that begins on line 2 has no closing "
         "quote."},
    };
    for (const auto& c : cases) {
        // read starts with 1 % to 2 % for every asset, values no case would produce, so any write
        // by a failed read shows up in the check below.
        TWeightLimits read = Limits({1, 1, 1, 1}, {2, 2, 2, 2});
        const TWeightLimits before = read;
        EXPECT_EQ(ReadWeightLimitsCsv(c.text, Names, read), c.sentence) << c.text;
        EXPECT_EQ(read.Max, before.Max) << "a file that cannot be read changes nothing";
    }
}

TEST(RememberedWeightLimits, AWorkbookWithTheSameNamesGetsItsLimitsBack)
{
    TNamedWeightLimits remembered;
    // Alpha is capped at 25 %, Beta is 5 % to 25 % in Tech, Gamma is in Tech, and Delta is free.
    // Unused is a group that no asset belongs to.
    const TWeightLimits first =
        Limits({0, 5, 0, 0}, {25, 25, 100, 100}, {-1, 0, 0, -1}, {{"Tech", 0.0, 0.4}, {"Unused", 0.1, 0.2}});
    RememberWeightLimits(remembered, first, Names);
    // Free assets need no row; a group no asset uses is dropped later, not while it is edited.
    EXPECT_EQ(remembered.Assets.size(), 3u);

    // Another workbook: some of the names and one of its own.
    const std::vector<std::string> other = {"Gamma", "Zeta", "Alpha"};
    // Lookup is by name. Gamma finds its Tech membership, Zeta has no row and stays free, and
    // Alpha brings back its 25 % cap. Only Tech returns, as the one group that an asset here
    // names.
    const TWeightLimits forOther = WeightLimitsFor(remembered, other);
    EXPECT_EQ(forOther.Min, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(forOther.Max, (std::vector<double>{1, 1, 0.25}));
    EXPECT_EQ(forOther.Group, (std::vector<int32_t>{0, -1, -1}));
    ASSERT_EQ(forOther.Groups.size(), 1u);
    EXPECT_EQ(forOther.Groups[0].Name, "Tech");

    // Limits set for the other workbook replace the rows of its names and keep the rest.
    TWeightLimits changed = UnlimitedWeights(3);
    // Zeta gets a 50 % cap, while Gamma and Alpha are left free. Remembering these limits
    // overwrites the earlier rows for those two names.
    changed.Max[1] = 0.5;
    RememberWeightLimits(remembered, changed, other);
    const TWeightLimits back = WeightLimitsFor(remembered, Names);
    // Beta is not in the second workbook, so its row from the first call stays: 5 % to 25 % in
    // Tech.
    EXPECT_EQ(back.Max, (std::vector<double>{1, 0.25, 1, 1}));  // Alpha and Gamma freed, Beta kept
    EXPECT_EQ(back.Min, (std::vector<double>{0, 0.05, 0, 0}));
    EXPECT_EQ(back.Group, (std::vector<int32_t>{-1, 0, -1, -1}));
    // Zeta, unknown before the second call, now has its own row.
    EXPECT_EQ(WeightLimitsFor(remembered, {"Zeta"}).Max, (std::vector<double>{0.5}));
    // Once the second call has run, no remembered asset names Unused, so the group is gone.
    for (const TWeightGroup& g : remembered.Groups)
        EXPECT_NE(g.Name, "Unused");

    // The rows the settings file keeps read back to the same limits.
    EXPECT_EQ(ReadNamedWeightLimitsLines(NamedWeightLimitsLines(remembered)), remembered);
    // A row that cannot be read is left out, the others stay.
    const TNamedWeightLimits lenient =
        ReadNamedWeightLimitsLines({"asset,A,0,10,", "asset,B,x,10,", "nonsense", "asset,C,0,20,Nowhere"});
    // B fails on its Min of x and "nonsense" is not a row, so only A and C are kept.
    ASSERT_EQ(lenient.Assets.size(), 2u);
    EXPECT_EQ(lenient.Assets[0].Name, "A");
    EXPECT_EQ(lenient.Assets[1].Name, "C");
    // C names a group that has no row, so it keeps its limits but loses the group.
    EXPECT_EQ(lenient.Assets[1].Group, "");
}
