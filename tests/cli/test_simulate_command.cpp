// pelmora-cli simulate, run as a user runs it.
#ifdef PELMORA_CLI
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/TempPath.h"

using namespace pelmora::test;

namespace {

namespace fs = std::filesystem;

// The example workbook kept with the sources; every run below reads it, and its twelve assets fix
// the counts the assertions expect.
const std::string Sample = PELMORA_SOURCE_DIR "/examples/sample-prices.xlsx";

// Prepends the subcommand so callers pass only what follows "simulate"; the run's exit code,
// standard output and standard error come back in Exit, Out and Err.
TCliRun Simulate(std::vector<std::string> args)
{
    args.insert(args.begin(), "simulate");
    return RunCli(args);
}

// Standard Base64 with '=' padding: each group of three input bytes becomes four digits of six
// bits, the first byte in the top bits.
std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= uint32_t(uint8_t(bytes[i + 2]));
        // A short last group pads with '=': for one trailing byte, i + k <= size holds only for k
        // = 0 and 1, so it gives two digits and "=="; two trailing bytes give three digits and one
        // "=".
        for (std::size_t k = 0; k < 4; ++k)
            text += i + k <= bytes.size() ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// Returns the raw text after "key": up to the next comma or closing brace, so it suits scalar
// values only; string values keep their quotes, and a missing key gives an empty string.
std::string Field(const std::string& json, const std::string& key)
{
    const std::string quoted = "\"" + key + "\":";
    const std::size_t at = json.find(quoted);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + quoted.size();
    // With no comma or brace after the value, find_first_of gives npos and substr takes the rest
    // of the text.
    return json.substr(start, json.find_first_of(",}", start) - start);
}

}  // namespace

TEST(SimulateCommand, ExactTurnsAreReproducibleFromTheSeed)
{
    // A seeded random run; the exact counts below hold only while the generator draws the same
    // sequence for seed 11.
    const std::vector<std::string> args = {Sample, "--generator", "random", "--seed", "11", "--portfolios", "1000"};
    const TCliRun a = Simulate(args);
    ASSERT_EQ(a.Exit, 0) << a.Err;
    EXPECT_EQ(Field(a.Out, "turns"), "1000");
    EXPECT_EQ(Field(a.Out, "portfoliosAnalyzed"), "1010");
    EXPECT_EQ(Field(a.Out, "densityTotal"), "1000");
    EXPECT_EQ(Field(a.Out, "densityMin"), "1");
    EXPECT_EQ(Field(a.Out, "exhaustiveSteps"), "5");
    EXPECT_EQ(Field(a.Out, "maxRow"), "405");
    EXPECT_EQ(Field(a.Out, "maxColumn"), "753");
    EXPECT_EQ(Field(a.Out, "densityHash").size(), 18u);  // 16 hex digits in quotes

    // A second run with identical arguments must repeat the hash and the optimum, while seed 12
    // must give a different hash.
    const TCliRun b = Simulate(args);
    EXPECT_EQ(Field(b.Out, "densityHash"), Field(a.Out, "densityHash"));
    EXPECT_EQ(Field(b.Out, "sharpeOptimum"), Field(a.Out, "sharpeOptimum"));
    const TCliRun c = Simulate({Sample, "--generator", "random", "--seed", "12", "--portfolios", "1000"});
    EXPECT_NE(Field(c.Out, "densityHash"), Field(a.Out, "densityHash"));
}

TEST(SimulateCommand, ExhaustiveRunWritesTheTableAndTheChart)
{
    const fs::path table = TempPath("simulate-table.tsv"), png = TempPath("simulate-chart.png");
    const fs::path svg = TempPath("simulate-chart.svg");
    // A 300 by 200 chart, so the last density cell is row 199, column 299.
    const TCliRun r = Simulate({Sample, "--portfolios", "3000", "--size", "300x200", "--risk-free", "-0.5", "--table",
                                table.string(), "--png", png.string(), "--svg", svg.string()});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Twelve assets: level 5 has C(16, 11) = 4368 compositions, so 3000 turns stay in it.
    EXPECT_EQ(Field(r.Out, "exhaustiveSteps"), "5");
    EXPECT_EQ(Field(r.Out, "maxRow"), "199");
    EXPECT_EQ(Field(r.Out, "maxColumn"), "299");

    const std::string text = ReadWholeFile(table);
    // The table starts with its header row and CRLF line ends, and one line starts with ID 12
    // followed by the optimum caption.
    EXPECT_EQ(text.rfind("ID\tAsset\tOptimum Min StdDev\tOptimum Max Sharpe\r\n1\t", 0), 0u);
    EXPECT_NE(text.find("\r\n12\tOptimum StdDev | Sharpe\t"), std::string::npos);

    const std::string image = ReadWholeFile(png);
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 read "PNG", then the IHDR chunk's
    // length and type, so the width sits big-endian at offset 16 and the height at 20; 24 bytes
    // are needed to read both.
    ASSERT_GE(image.size(), 24u);
    EXPECT_EQ(image.substr(1, 3), "PNG");
    const auto be32 = [&](std::size_t at) {
        return (uint32_t(uint8_t(image[at])) << 24) | (uint32_t(uint8_t(image[at + 1])) << 16) |
               (uint32_t(uint8_t(image[at + 2])) << 8) | uint32_t(uint8_t(image[at + 3]));
    };
    EXPECT_EQ(be32(16), 300u);
    EXPECT_EQ(be32(20), 200u);

    // The SVG drawing shows the same picture at the same size, drawn as vectors: the labels and
    // marks are text and shapes, and its one image holds only the density cells.
    const std::string drawing = ReadWholeFile(svg);
    EXPECT_NE(drawing.find(" width=\"300\" height=\"200\" viewBox=\"0 0 300 200\""), std::string::npos);
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        // Each search restarts one past the last hit, so every starting position of the text is
        // counted, overlapping ones included.
        for (std::size_t at = drawing.find(what); at != std::string::npos; at = drawing.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_GE(count("<text "), 20u + 3u);  // the axis labels, the assets' numbers, "Rf" and "ORP"
    EXPECT_EQ(count(">ORP</text>"), 2u);
    EXPECT_GE(count("<path "), 20u);
    EXPECT_EQ(count("<image "), 1u);
    const std::string prefix = "xlink:href=\"data:image/png;base64,";
    const std::size_t data = drawing.find(prefix);
    ASSERT_NE(data, std::string::npos);
    const std::size_t start = data + prefix.size();
    // The embedded picture holds only the density cells, so its data must differ from the encoded
    // bytes of the full chart PNG.
    EXPECT_NE(drawing.substr(start, drawing.find('"', start) - start), Base64(image));
    fs::remove(table);
    fs::remove(png);
    fs::remove(svg);
}

TEST(SimulateCommand, RunErrorsAndUsageErrors)
{
    // Zero days is a run error, not a usage error: exit 2, the message on standard error, nothing
    // on standard output.
    const TCliRun zeroDays = Simulate({Sample, "--days", "0", "--portfolios", "5"});
    EXPECT_EQ(zeroDays.Exit, 2);
    EXPECT_EQ(zeroDays.Err, "Floating point division by zero.\n");
    EXPECT_TRUE(zeroDays.Out.empty());

    // Each of these is refused while reading the arguments, with exit 1 and the usage text on
    // standard error; the last, empty list lacks even the file.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{Sample, "--generator", "best"},
                                               {Sample, "--portfolios", "0"},
                                               {Sample, "--portfolios", "5", "--seconds", "1"},
                                               {Sample, "--size", "0x10"},
                                               {Sample, "--cal", "2"},
                                               {Sample, "--long-only-frontier", "2"},
                                               {Sample, "--seed", "-1"},
                                               {}}) {
        // Labels a failure by the option and value under test, since args[0] is always the
        // workbook.
        SCOPED_TRACE(args.empty() ? std::string("no arguments") : args[1] + " " + args[2]);
        const TCliRun r = Simulate(args);
        EXPECT_EQ(r.Exit, 1);
        EXPECT_NE(r.Err.find("Usage: pelmora-cli simulate FILE"), std::string::npos);
    }

    // A workbook that cannot be opened is a run error with exit 2.
    const TCliRun missing = Simulate({(fs::temp_directory_path() / "no-such-workbook.xlsx").string()});
    EXPECT_EQ(missing.Exit, 2);
}
TEST(SimulateCommand, TheChartFollowsTheLongOnlyFrontierOption)
{
    // The same run twice, with and without the exact long-only frontier over its final picture.
    const fs::path with = TempPath("simulate-exact-on.png"), without = TempPath("simulate-exact-off.png");
    // Twenty thousand random portfolios with a fixed seed, so both runs draw the same picture and
    // differ only in the frontier overlay.
    const std::vector<std::string> run{Sample,  "--generator", "random", "--seed",      "7", "--portfolios",
                                       "20000", "--palette",   "2",      "--risk-free", "1"};
    std::vector<std::string> on = run, off = run;
    on.insert(on.end(), {"--png", with.string()});
    // Only the second run switches the frontier off; the first relies on the default, which the
    // assertions show draws it.
    off.insert(off.end(), {"--long-only-frontier", "0", "--png", without.string()});
    ASSERT_EQ(Simulate(on).Exit, 0);
    ASSERT_EQ(Simulate(off).Exit, 0);

    const QImage a(QString::fromStdString(with.string())), b(QString::fromStdString(without.string()));
    ASSERT_FALSE(a.isNull());
    // Neither run passes --size, so both charts have the same default size.
    ASSERT_EQ(a.size(), b.size());
    // Magenta, which neither the grey density nor any other overlay comes near.
    const auto frontierPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // A pixel counts when it is strongly red and blue with little green; the
                // comparison adds 1 or 0.
                count += qRed(p) >= 200 && qGreen(p) <= 60 && qBlue(p) >= 200;
            }
        return count;
    };
    // With the overlay the chart has well over 200 such pixels, without it none at all.
    EXPECT_GT(frontierPixels(a), 200);
    EXPECT_EQ(frontierPixels(b), 0);
    fs::remove(with);
    fs::remove(without);
}
#endif
