// pelmora-cli simulate FILE ...: imports one worksheet as "Load prices from XLS file" does, then
// runs the optimisation window's simulation once, as its Start and Stop buttons would, and prints
// the run's results as one JSON document; optionally writes the final chart as a PNG or an SVG
// drawing and the composition table as tab-separated text.
#include <QGuiApplication>
#include <QImage>
#include <QSize>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CommandRegistry.h"
#include "cli/Json.h"
#include "cli/SheetImport.h"
#include "model/AssetGroup.h"
#include "model/ErrorText.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "optimization/chart/draw/ChartRenderer.h"
#include "optimization/chart/draw/PictureSvg.h"
#include "optimization/core/FastSimulation.h"
#include "optimization/core/RunHost.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/results/core/ListViewText.h"
#include "optimization/results/core/ResultsTable.h"

namespace pelmora::cli {

namespace {

const char* const SimulateUsage =
    "simulate FILE [--sheet NAME] [--generator exhaustive|random] [--portfolios N | --seconds S] "
    "[--seed K] [--size WxH] [--risk-free R] [--days D] [--palette P] [--show-assets 0|1] [--cal 0|1] "
    "[--annualize 0|1] [--frontier 0|1] [--long-only-frontier 0|1] [--common-period] [--png OUT.png] [--svg OUT.svg] "
    "[--table OUT.tsv]";

constexpr int32_t MaxImageSide = 10000;

struct TSimulateOptions {
    std::string File;
    std::optional<std::string> Sheet;
    int32_t ChartTypeCode = ChartTypeExhaustive;  // the window opens on it
    std::optional<int32_t> Turns;
    std::optional<double> Seconds;
    std::optional<uint32_t> Seed;
    int32_t Width = 754;  // the chart image of a freshly opened window
    int32_t Height = 406;
    TParameters Params;
    std::optional<std::string> PngFile;
    std::optional<std::string> SvgFile;
    std::optional<std::string> TableFile;
};

bool ReadSwitch(const TCliArguments& args, const std::string& name, bool& value)
{
    const auto number = args.Integer(name);
    if (!number)
        return true;
    if (*number != 0 && *number != 1)
        throw ECliUsage("--" + name + " expects 0 or 1, not '" + *args.Value(name) + "'");
    value = *number == 1;
    return true;
}

int32_t ParseSide(std::string_view text, const std::string& whole)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > MaxImageSide)
        throw ECliUsage("--size expects WIDTHxHEIGHT with sides from 1 to " + std::to_string(MaxImageSide) + ", not '" +
                        whole + "'");
    return value;
}

TSimulateOptions ParseOptions(const std::vector<std::string>& argv)
{
    const TCliArguments args(argv,
                             {{"sheet"},
                              {"generator"},
                              {"portfolios"},
                              {"seconds"},
                              {"seed"},
                              {"size"},
                              {"risk-free"},
                              {"days"},
                              {"palette"},
                              {"show-assets"},
                              {"cal"},
                              {"annualize"},
                              {"frontier"},
                              {"long-only-frontier"},
                              {CommonPeriodOption, false},
                              {"png"},
                              {"svg"},
                              {"table"}},
                             1, 1);
    TSimulateOptions o;
    o.File = args.Positional().front();
    o.Sheet = args.Value("sheet");
    o.Params.FCommonPeriodOnly = args.Has(CommonPeriodOption);
    if (const auto generator = args.Value("generator")) {
        if (*generator == "exhaustive")
            o.ChartTypeCode = ChartTypeExhaustive;
        else if (*generator == "random")
            o.ChartTypeCode = ChartTypeRandom;
        else
            throw ECliUsage("--generator expects exhaustive or random, not '" + *generator + "'");
    }
    if (args.Has("portfolios") && args.Has("seconds"))
        throw ECliUsage("give either --portfolios or --seconds, not both");
    if (const auto turns = args.Integer("portfolios")) {
        if (*turns < 1)
            throw ECliUsage("--portfolios expects a count of at least 1");
        o.Turns = *turns;
    }
    if (const auto seconds = args.Number("seconds")) {
        if (!(*seconds >= 0) || !std::isfinite(*seconds))
            throw ECliUsage("--seconds expects a number of seconds of at least 0");
        o.Seconds = *seconds;
    }
    if (!o.Turns && !o.Seconds)
        o.Turns = 100000;
    if (const auto seed = args.Value("seed")) {
        uint32_t value = 0;
        const auto [end, error] = std::from_chars(seed->data(), seed->data() + seed->size(), value);
        if (error != std::errc() || end != seed->data() + seed->size())
            throw ECliUsage("--seed expects a whole number from 0 to 4294967295, not '" + *seed + "'");
        o.Seed = value;
    }
    if (const auto size = args.Value("size")) {
        const std::size_t x = size->find_first_of("xX");
        if (x == std::string::npos)
            throw ECliUsage("--size expects WIDTHxHEIGHT, such as 754x406, not '" + *size + "'");
        o.Width = ParseSide(std::string_view(*size).substr(0, x), *size);
        o.Height = ParseSide(std::string_view(*size).substr(x + 1), *size);
    }
    if (const auto rate = args.Number("risk-free")) {
        if (!std::isfinite(*rate))
            throw ECliUsage("--risk-free expects a finite number");
        o.Params.FRiskFreeRate = *rate;
    }
    if (const auto days = args.Integer("days"))
        o.Params.FDaysPerYear = *days;
    if (const auto palette = args.Integer("palette"))
        o.Params.FColorPalette = *palette;
    ReadSwitch(args, "show-assets", o.Params.FShowIndividualAssets);
    ReadSwitch(args, "cal", o.Params.FGraphRiskFreeAssetAndCAL);
    ReadSwitch(args, "annualize", o.Params.FAnnualizeReturnsAndSD);
    ReadSwitch(args, "frontier", o.Params.FDrawShortSalesFrontier);
    ReadSwitch(args, "long-only-frontier", o.Params.FDrawLongOnlyFrontier);
    o.PngFile = args.Value("png");
    o.SvgFile = args.Value("svg");
    o.TableFile = args.Value("table");
    return o;
}

// FNV-1a, 64 bits, over the counts row by row from the top, each as 4 little-endian bytes.
uint64_t DensityHash(const TDensityMatrix& matrix)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int32_t count : matrix.Cells()) {
        const uint32_t bits = uint32_t(count);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (bits >> shift) & 0xFFu;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

// The window for one run of the command: a real clock, a Stop after a number of turns or at the
// first refresh after a number of seconds, and the final picture drawn when a chart is wanted.
class TCliRunHost : public TRunHost {
public:
    TCliRunHost(TOptimizationRunState& state, const TAssetGroup& group, const TSimulateOptions& options,
                TChartRenderer* renderer)
        : FState(state), FGroup(group), FOptions(options), FRenderer(renderer)
    {}

    uint32_t TickCount() override
    {
        const auto now = std::chrono::steady_clock::now();
        if (!FStarted) {
            FStarted = true;
            FStart = now;
        }
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    }
    void SetButtonCaption(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void GetImageSize(int32_t& width, int32_t& height) override
    {
        width = FOptions.Width;
        height = FOptions.Height;
    }
    void CopyDensityMatrixToImage() override
    {
        // Periodic refreshes draw nothing here: only the run's final picture is kept. The final
        // one is the call after the loop has ended.
        if (FState.SimulationRunning)
            return;
        FEnd = std::chrono::steady_clock::now();
        FinalSeen = true;
        Hash = DensityHash(FState.DensityMatrix);
        Total = 0;
        for (int32_t count : FState.DensityMatrix.Cells())
            Total += count;
        if (FRenderer)
            FRenderer->CopyDensityMatrixToImage(FState, FGroup, FOptions.Params,
                                                QSize(FOptions.Width, FOptions.Height));
    }
    void ProcessMessages() override
    {
        if (FOptions.Seconds && Seconds() >= *FOptions.Seconds)
            FState.SimulationRunning = false;
    }
    void CopyResultsToListView() override { Rows = ResultsTableRows(FGroup, TFormatSettings::English()); }
    int32_t ChartTypeCode() override { return FOptions.ChartTypeCode; }
    void AfterTurn() override
    {
        ++Turns;
        if (FOptions.Turns && Turns >= *FOptions.Turns)
            FState.SimulationRunning = false;
    }

    // Seconds from the run's first clock reading to the final picture (or to now).
    double Seconds() const
    {
        const auto end = FinalSeen ? FEnd : std::chrono::steady_clock::now();
        return FStarted ? std::chrono::duration<double>(end - FStart).count() : 0.0;
    }

    int64_t Turns = 0;
    bool FinalSeen = false;
    uint64_t Hash = 0;
    int64_t Total = 0;
    std::vector<TListRow> Rows;

private:
    TOptimizationRunState& FState;
    const TAssetGroup& FGroup;
    const TSimulateOptions& FOptions;
    TChartRenderer* FRenderer;
    bool FStarted = false;
    std::chrono::steady_clock::time_point FStart, FEnd;
};

std::string ResultJson(const TCliRunHost& host, const TOptimizationRunState& state, const TAssetGroup& g)
{
    const double seconds = host.Seconds();
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(host.Hash));
    TJsonWriter json;
    json.BeginObject();
    json.Key("turns").Integer(host.Turns);
    json.Key("portfoliosAnalyzed").Integer(state.PortfoliosAnalyzed);
    json.Key("sharpeOptimum").Number(g.SharpeOptimum);
    json.Key("sharpeOptimumReturn").Number(g.SharpeOptimumReturn);
    json.Key("sharpeOptimumStdDev").Number(g.SharpeOptimumStdDev);
    json.Key("sharpeOptimumWeights").Numbers(g.SharpeOptimumWeights);
    json.Key("stdDevOptimum").Number(g.StdDevOptimum);
    json.Key("stdDevOptimumWeights").Numbers(g.StdDevOptimumWeights);
    json.Key("densityMin").Integer(state.DensityMin);
    json.Key("densityMax").Integer(state.DensityMax);
    json.Key("densityTotal").Integer(host.Total);
    json.Key("densityHash").String(hash);
    json.Key("exhaustiveSteps").Integer(state.ExhaustiveSteps);
    json.Key("chart").BeginObject();
    json.Key("minY").Number(state.ChartMinY);
    json.Key("maxY").Number(state.ChartMaxY);
    json.Key("maxX").Number(state.ChartMaxX);
    json.Key("maxRow").Integer(state.ChartMaxRow);
    json.Key("maxColumn").Integer(state.ChartMaxColumn);
    json.EndObject();
    json.Key("seconds").Number(seconds);
    json.Key("portfoliosPerSecond").Number(seconds > 0 ? state.PortfoliosAnalyzed / seconds : 0.0);
    json.EndObject();
    return json.Text();
}

bool WriteBinary(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

int RunSimulate(const std::vector<std::string>& argv)
{
    TSimulateOptions options;
    try {
        options = ParseOptions(argv);
    } catch (const ECliUsage& e) {
        return ReportUsageError(SimulateUsage, e.what());
    }

    TAssetGroup group;
    std::string sheet;
    if (const auto problem =
            ImportWorksheet(options.File, options.Sheet, group, sheet, options.Params.FCommonPeriodOnly))
        return ReportFailure(*problem);

    // The chart is drawn with QtGui, which needs an application object for its fonts; no window
    // is ever shown, so the offscreen platform serves.
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<TChartRenderer> renderer;
    if (options.PngFile || options.SvgFile) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's notes about the session (no runtime directory and the like) are no concern of
        // the command's user; only real failures reach stderr.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << message.toStdString() << '\n';
        });
        static int qtArgc = 1;
        static char qtName[] = "pelmora-cli";
        static char* qtArgv[] = {qtName, nullptr};
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
        renderer = std::make_unique<TChartRenderer>();
    }

    if (options.Seed)
        SetRandomSeed(*options.Seed);
    else
        RandomizeFromClock();

    TOptimizationRunState state;
    TCliRunHost host(state, group, options, renderer.get());
    try {
        FastFeasibleAreaSimulation(state, group, options.Params, host);
        // What the Start click does once the run has returned.
        if (renderer && options.Params.FDrawShortSalesFrontier)
            renderer->DrawFrontier(state, group);
        if (renderer && options.Params.FDrawLongOnlyFrontier)
            renderer->DrawExactFrontier(state, ExactFrontier(group, options.Params));
    } catch (const std::exception& e) {
        return ReportFailure(AsErrorBoxText(e.what()));
    }

    if (renderer) {
        QImage picture = renderer->Picture;
        if (picture.isNull()) {
            // Every counted cell holds the same count: the window shows no picture either.
            std::cerr << "pelmora-cli: the chart shows no picture (every counted pixel holds the same count); "
                         "writing an empty image\n";
            picture = QImage(options.Width, options.Height, QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
        }
        if (options.PngFile && !picture.save(QString::fromStdString(*options.PngFile), "PNG"))
            return ReportFailure("Cannot write the chart to " + *options.PngFile + ".");
        // The drawing of the picture shown, its lines, marks and text as vectors.
        const QString title = QStringLiteral("Feasible portfolios");
        const QByteArray svg = renderer->Picture.isNull() ? PictureAsSvg(picture, title) : renderer->PictureSvg(title);
        if (options.SvgFile && !WriteBinary(*options.SvgFile, svg.toStdString()))
            return ReportFailure("Cannot write the chart to " + *options.SvgFile + ".");
    }
    if (options.TableFile) {
        const auto text = ListViewTabSeparatedText(ResultsTableColumns(), host.Rows);
        if (!text || !WriteBinary(*options.TableFile, *text))
            return ReportFailure("Cannot write the composition table to " + *options.TableFile + ".");
    }

    std::cout << ResultJson(host, state, group) << '\n';
    std::cout.flush();
    return std::cout ? ExitOk : ExitFailure;
}

const TCommandRegistration registration(
    "simulate", {SimulateUsage,
                 "Imports one worksheet (the first unless --sheet names one) as \"Load prices from XLS file\"\n"
                 "      does, then runs the feasible-area simulation once as the optimisation window's Start\n"
                 "      and Stop buttons would: --portfolios N stops after exactly N loop turns (the default\n"
                 "      is 100000; every 200th turn adds the refinement's two portfolios to the count),\n"
                 "      --seconds S at the first refresh after S seconds. --generator chooses the chart type\n"
                 "      (exhaustive, the window's default, or random); --seed K seeds the random generator,\n"
                 "      otherwise it is seeded from the clock. The chart image is WxH pixels (754x406); the\n"
                 "      parameters default to the program's defaults. Prints one JSON document with the\n"
                 "      optima, the density counts (densityHash: FNV-1a 64 over the counts, row by row from\n"
                 "      the top, 4 little-endian bytes each), the chart bounds and the rate. --png writes\n"
                 "      the final chart as the window shows it (with the exact long-only frontier unless\n"
                 "      --long-only-frontier 0), --svg the same picture as an SVG drawing (lines, marks\n"
                 "      and text as vectors, the density as an image), --table the composition table\n"
                 "      as the copy command puts it on the clipboard. --common-period imports as\n"
                 "      \"stats\" --common-period does. An error of the run prints the application's\n"
                 "      message on stderr and exits with 2.",
                 RunSimulate});

}  // namespace

}  // namespace pelmora::cli
