#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/SettingsFile.h"

using namespace pelmora;
namespace fs = std::filesystem;

namespace {
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelmora-settings-XXXXXX";
        FDir = mkdtemp(pattern);
        FFile = FDir / "Pelmora.ini";
    }
    void TearDown() override { fs::remove_all(FDir); }

    void Write(const std::string& text) { std::ofstream(FFile) << text; }
    std::string Read() const
    {
        std::ifstream in(FFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path FDir, FFile;
};
}  // namespace

TEST_F(SettingsFileTest, MissingFileKeepsTheDefaultsAndWritingCreatesTheSectionInOrder)
{
    TParameters params;
    ReadSettings(FFile, params, TFormatSettings::English());
    EXPECT_EQ(params.FRiskFreeRate, 0.0);
    EXPECT_EQ(params.FDaysPerYear, 360);
    EXPECT_EQ(params.FColorPalette, 1);
    EXPECT_TRUE(params.FShowIndividualAssets && params.FGraphRiskFreeAssetAndCAL && params.FAnnualizeReturnsAndSD &&
                params.FDrawShortSalesFrontier && params.FDrawLongOnlyFrontier);

    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::English()));
    const std::string text = Read();
    const char* keys[] = {
        "RiskFreeRatePerYear=0",   "DaysPerYear=360",          "ShowIndividualAssets=1", "GraphRiskFreeAssetAndCAL=1",
        "AnnualizeReturnsAndSD=1", "DrawShortSalesFrontier=1", "ColorPalette=1",         "DrawLongOnlyFrontier=1",
        "CommonPeriodOnly=0"};
    std::size_t at = text.find("[Parameters]");
    ASSERT_NE(at, std::string::npos);
    for (const char* key : keys) {
        const std::size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << " in\n" << text;
        at = next;
    }
}

TEST_F(SettingsFileTest, EachValueIsParsedOnItsOwn)
{
    Write(
        "[parameters]\n"
        "riskfreerateperyear=3,5\n"
        "DaysPerYear=0x10\n"
        "ShowIndividualAssets=2\n"
        "GraphRiskFreeAssetAndCAL=0\n"
        "AnnualizeReturnsAndSD=yes\n"
        "ColorPalette=7\n"
        "drawlongonlyfrontier=0\n");
    TParameters params;
    ReadSettings(FFile, params, TFormatSettings::English());
    EXPECT_EQ(params.FRiskFreeRate, 0.0);  // a comma is no decimal separator here
    EXPECT_EQ(params.FDaysPerYear, 16);
    EXPECT_TRUE(params.FShowIndividualAssets);
    EXPECT_FALSE(params.FGraphRiskFreeAssetAndCAL);
    EXPECT_TRUE(params.FAnnualizeReturnsAndSD);   // unparsable: the default stays
    EXPECT_TRUE(params.FDrawShortSalesFrontier);  // missing: the default stays
    EXPECT_EQ(params.FColorPalette, 7);
    EXPECT_FALSE(params.FDrawLongOnlyFrontier);

    TParameters german;
    ReadSettings(FFile, german, TFormatSettings::German());
    EXPECT_EQ(german.FRiskFreeRate, 3.5);

    Write("[Parameters]\nDaysPerYear=abc\nShowIndividualAssets=0\nDrawLongOnlyFrontier=yes\n");
    TParameters other;
    ReadSettings(FFile, other, TFormatSettings::English());
    EXPECT_EQ(other.FDaysPerYear, 360);
    EXPECT_FALSE(other.FShowIndividualAssets);
    EXPECT_TRUE(other.FDrawLongOnlyFrontier);  // unparsable: the default stays
}

TEST_F(SettingsFileTest, WritingKeepsOtherSectionsAndValuesReadBack)
{
    Write("; my notes\n[Window]\nLeft=10\n\n[Parameters]\nExtra=keep me\nDaysPerYear=250\n");
    TParameters params;
    params.FRiskFreeRate = 0.1 + 0.2;
    params.FDaysPerYear = 252;
    params.FColorPalette = 4;
    params.FDrawShortSalesFrontier = false;
    params.FDrawLongOnlyFrontier = false;
    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::German()));
    const std::string text = Read();
    EXPECT_NE(text.find("Left=10"), std::string::npos) << text;
    EXPECT_NE(text.find("Extra=keep me"), std::string::npos) << text;

    TParameters back;
    ReadSettings(FFile, back, TFormatSettings::German());
    EXPECT_EQ(back.FRiskFreeRate, params.FRiskFreeRate);
    EXPECT_EQ(back.FDaysPerYear, 252);
    EXPECT_EQ(back.FColorPalette, 4);
    EXPECT_FALSE(back.FDrawShortSalesFrontier);
    EXPECT_FALSE(back.FDrawLongOnlyFrontier);
}

TEST_F(SettingsFileTest, TheLastWorkbookFolderFollowsTheParameters)
{
    TParameters params;
    params.FLastWorkbookFolder = "/home/ana/Kurse 2024/Ölpreise";
    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::English()));
    const std::string text = Read();
    EXPECT_NE(text.find("ColorPalette=1\nDrawLongOnlyFrontier=1\nLastWorkbookFolder=/home/ana/Kurse 2024/Ölpreise\n"),
              std::string::npos)
        << text;
    TParameters back;
    ReadSettings(FFile, back, TFormatSettings::English());
    EXPECT_EQ(back.FLastWorkbookFolder, params.FLastWorkbookFolder);

    // A folder whose name holds a line break is not written; the one in the file stays.
    params.FLastWorkbookFolder = "/tmp/two\nlines";
    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::English()));
    TParameters again;
    ReadSettings(FFile, again, TFormatSettings::English());
    EXPECT_EQ(again.FLastWorkbookFolder, "/home/ana/Kurse 2024/Ölpreise");
    EXPECT_EQ(Read().find("lines"), std::string::npos);
}

TEST_F(SettingsFileTest, TheCommonPeriodOptionComesAfterEveryOtherKey)
{
    TParameters params;
    params.FLastWorkbookFolder = "/data";
    params.FCommonPeriodOnly = true;
    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::English()));
    const std::string text = Read();
    EXPECT_NE(text.find("DrawLongOnlyFrontier=1\nLastWorkbookFolder=/data\nCommonPeriodOnly=1\n"), std::string::npos)
        << text;
    TParameters back;
    ReadSettings(FFile, back, TFormatSettings::English());
    EXPECT_TRUE(back.FCommonPeriodOnly);

    // Files written before the option read as off; an unparsable value keeps the default.
    Write("[Parameters]\nDaysPerYear=252\n");
    TParameters old;
    ReadSettings(FFile, old, TFormatSettings::English());
    EXPECT_FALSE(old.FCommonPeriodOnly);
    Write("[Parameters]\nCommonPeriodOnly=yes\n");
    ReadSettings(FFile, old, TFormatSettings::English());
    EXPECT_FALSE(old.FCommonPeriodOnly);
}

TEST_F(SettingsFileTest, TheChartLegendOptionIsOnUnlessTheFileTurnsItOff)
{
    TParameters params;
    EXPECT_TRUE(params.FShowChartLegend);
    params.FShowChartLegend = false;
    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::English()));
    EXPECT_NE(Read().find("CommonPeriodOnly=0\nShowChartLegend=0\n"), std::string::npos) << Read();
    TParameters back;
    ReadSettings(FFile, back, TFormatSettings::English());
    EXPECT_FALSE(back.FShowChartLegend);

    // Files written before the option show the legend; an unparsable value keeps the default.
    for (const char* text : {"[Parameters]\nDaysPerYear=252\n", "[Parameters]\nShowChartLegend=no\n"}) {
        Write(text);
        TParameters old;
        ReadSettings(FFile, old, TFormatSettings::English());
        EXPECT_TRUE(old.FShowChartLegend) << text;
    }
}

TEST_F(SettingsFileTest, WeightLimitsAreRememberedByAssetNameInASectionOfTheirOwn)
{
    TParameters params;
    params.FWeightLimits.Assets = {{"Alpha", 0.0, 0.25, "Tech"}, {"Beta; \"B\"", 0.05, 1.0 / 3, ""}};
    params.FWeightLimits.Groups = {{"Tech", 0.0, 0.4}};
    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::German()));
    const std::string text = Read();
    // The keys of the parameters stay together and in their order; the limits follow them.
    EXPECT_NE(text.find("ColorPalette=1\nDrawLongOnlyFrontier=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Constraints]\nLimit1=asset,Alpha,0,25,Tech\n"), std::string::npos) << text;
    EXPECT_LT(text.find("[Parameters]"), text.find("[Constraints]"));

    TParameters back;
    ReadSettings(FFile, back, TFormatSettings::German());
    EXPECT_EQ(back.FWeightLimits, params.FWeightLimits);  // the fractions bit for bit

    // Fewer rows replace the section as a whole; no limits leave no section.
    params.FWeightLimits.Assets.pop_back();
    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::English()));
    EXPECT_NE(Read().find("Limit2=group,Tech,0,40,"), std::string::npos) << Read();
    EXPECT_EQ(Read().find("Limit3"), std::string::npos) << Read();
    params.FWeightLimits = {};
    ASSERT_TRUE(WriteSettings(FFile, params, TFormatSettings::English()));
    EXPECT_EQ(Read().find("[Constraints]"), std::string::npos) << Read();

    // A row that cannot be read is left out; a file without the section keeps what is there.
    Write("[Constraints]\nLimit1=asset,Alpha,x,25,\nLimit2=asset,Beta,0,50,\n");
    TParameters lenient;
    ReadSettings(FFile, lenient, TFormatSettings::English());
    ASSERT_EQ(lenient.FWeightLimits.Assets.size(), 1u);
    EXPECT_EQ(lenient.FWeightLimits.Assets[0].Name, "Beta");
    Write("[Parameters]\nDaysPerYear=250\n");
    ReadSettings(FFile, lenient, TFormatSettings::English());
    EXPECT_EQ(lenient.FWeightLimits.Assets.size(), 1u);
}

TEST_F(SettingsFileTest, AFailedWriteReportsFalseWithTheReason)
{
    TParameters params;
    std::string why;
    Write("not a folder");
    EXPECT_FALSE(
        WriteSettings(FFile / "Pelmora.ini", params, TFormatSettings::English(), &why));  // the parent is a file
    EXPECT_EQ(why, std::strerror(ENOTDIR));
    fs::remove(FFile);
    fs::create_directory(FFile);  // a folder where the file should be
    EXPECT_FALSE(WriteSettings(FFile, params, TFormatSettings::English(), &why));
    EXPECT_EQ(why, "it is not a regular file");
    EXPECT_TRUE(fs::is_directory(FFile));
}

TEST_F(SettingsFileTest, OnlyARegularFileIsRead)
{
    // A folder, a pipe without a writer and a device that never ends read as a missing file,
    // at once. Each read runs beside the test, so that a read that waits cannot stop it.
    const fs::path folder = FDir / "folder";
    fs::create_directory(folder);
    const fs::path pipe = FDir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {folder, pipe, fs::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        TParameters params;
        params.FDaysPerYear = 250;
        auto read = std::async(std::launch::async, [&] { ReadSettings(path, params, TFormatSettings::English()); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // lets a waiting read end
            read.wait();
            close(writer);
            FAIL() << "the read waited";
        }
        EXPECT_EQ(params.FDaysPerYear, 250);
    }
}

TEST_F(SettingsFileTest, SettingsLiveNextToTheProgramOrInTheUserConfiguration)
{
    EXPECT_EQ(SettingsFilePath(FDir), FDir / "Pelmora.ini");  // writable folder: portable

    const fs::path readOnly = FDir / "ro";
    fs::create_directory(readOnly);
    chmod(readOnly.c_str(), 0555);
    const fs::path config = FDir / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const bool root = geteuid() == 0;  // root can write anywhere: the portable file is then used
    EXPECT_EQ(SettingsFilePath(readOnly), root ? readOnly / "Pelmora.ini" : config / "Pelmora" / "Pelmora.ini");
    if (!root) {
        TParameters params;
        params.FDaysPerYear = 250;
        ASSERT_TRUE(WriteSettings(SettingsFilePath(readOnly), params));
        TParameters back;
        ReadSettings(SettingsFilePath(readOnly), back);
        EXPECT_EQ(back.FDaysPerYear, 250);
    }
    unsetenv("XDG_CONFIG_HOME");
    chmod(readOnly.c_str(), 0755);
}

TEST_F(SettingsFileTest, AUserFileSavedInsteadOfAPortableOneThatCannotBeWrittenIsUsedNextTime)
{
    // The portable "file" is a folder here, which nobody can write, not even root.
    const fs::path program = FDir / "program";
    fs::create_directories(program / "Pelmora.ini");
    const fs::path config = FDir / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const fs::path user = config / "Pelmora" / "Pelmora.ini";
    EXPECT_EQ(UserSettingsFilePath(), user);
    EXPECT_EQ(SettingsFilePath(program), program / "Pelmora.ini");  // no user file yet
    TParameters params;
    params.FDaysPerYear = 250;
    ASSERT_TRUE(WriteSettings(user, params));
    EXPECT_EQ(SettingsFilePath(program), user);
    TParameters back;
    ReadSettings(SettingsFilePath(program), back);
    EXPECT_EQ(back.FDaysPerYear, 250);

    // A portable file that can be written stays the one.
    fs::remove(program / "Pelmora.ini");
    std::ofstream(program / "Pelmora.ini") << "[Parameters]\n";
    EXPECT_EQ(SettingsFilePath(program), program / "Pelmora.ini");
    unsetenv("XDG_CONFIG_HOME");
}

// An installed program (bin/ beside share/pelmora/installed) keeps its settings in the user's
// file only, even where it could write next to itself (root in /usr/bin) and even when a file
// lies there; the portable build beside no marker keeps them next to itself.
TEST_F(SettingsFileTest, AnInstalledProgramKeepsItsSettingsInTheUsersFileOnly)
{
    const fs::path bin = FDir / "usr" / "bin";
    fs::create_directories(bin);
    const fs::path config = FDir / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const fs::path user = config / "Pelmora" / "Pelmora.ini";
    EXPECT_EQ(SettingsFilePath(bin), bin / "Pelmora.ini");  // not installed: portable

    const fs::path marker = (bin / InstalledMarkerPath()).lexically_normal();
    EXPECT_EQ(marker, FDir / "usr" / "share" / "pelmora" / "installed");
    fs::create_directories(marker.parent_path());
    std::ofstream(marker) << "installed\n";
    EXPECT_EQ(SettingsFilePath(bin), user);
    std::ofstream(bin / "Pelmora.ini") << "[Parameters]\nDaysPerYear=100\n";
    EXPECT_EQ(SettingsFilePath(bin), user);

    // A folder of that name is no marker.
    fs::remove(marker);
    fs::create_directory(marker);
    EXPECT_EQ(SettingsFilePath(bin), bin / "Pelmora.ini");
    unsetenv("XDG_CONFIG_HOME");
}
