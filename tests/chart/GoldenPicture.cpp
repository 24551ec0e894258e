/*
 * Compares drawn chart pictures with golden PNG files. TPixelSet marks the pixels where
 * anti-aliased drawing may differ slightly: label ink from an empty chart, plus whatever the
 * overlays add over the raster, each grown by one pixel. ComparePictures accepts no change in any
 * other pixel and allows marked pixels to differ by up to SmoothTolerance per channel.
 * CompareWithGolden reads the golden file or, when PELMORA_UPDATE_GOLDEN is 1, writes it. On a
 * mismatch it saves the drawn picture beside the executable and returns the reason; an empty
 * string means the pictures match.
 */
#include "GoldenPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "optimization/chart/draw/ChartRenderer.h"

namespace pelmora::test {

namespace {

QImage Rgb32(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

int LargestChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

std::string Hex(QRgb c)
{
    char text[8];
    // Only the low 24 bits, the RGB part, are printed as six hex digits; the buffer holds those
    // six plus the terminator.
    std::snprintf(text, sizeof text, "%06x", unsigned(c & 0xFFFFFF));
    return text;
}

// Counts the pixels that fail one rule and remembers the first.
struct TMismatches {
    int Count = 0;
    int X = 0, Y = 0;
    QRgb Actual = 0, Expected = 0;

    void Add(int x, int y, QRgb actual, QRgb expected)
    {
        // Only the first mismatch is recorded in full; later ones only raise the count.
        if (Count++ == 0) {
            X = x;
            Y = y;
            Actual = actual;
            Expected = expected;
        }
    }
    std::string Describe(const std::string& what) const
    {
        return std::to_string(Count) + " " + what + ", the first at (" + std::to_string(X) + ", " + std::to_string(Y) +
               "): " + Hex(Actual) + ", golden " + Hex(Expected);
    }
};

}  // namespace

// A negative size is clamped to zero, giving an empty set; bits are stored row by row at y × width
// + x.
TPixelSet::TPixelSet(int width, int height)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)), FBits(std::size_t(FWidth) * std::size_t(FHeight))
{}

bool TPixelSet::Has(int x, int y) const
{
    return x >= 0 && y >= 0 && x < FWidth && y < FHeight && FBits[std::size_t(y) * FWidth + x];
}

void TPixelSet::Add(int x, int y)
{
    // Points outside the set are ignored, which lets Grown and operator|= add points without
    // checking bounds.
    if (x >= 0 && y >= 0 && x < FWidth && y < FHeight)
        FBits[std::size_t(y) * FWidth + x] = true;
}

int TPixelSet::Count() const { return int(std::count(FBits.begin(), FBits.end(), true)); }

// Each marked pixel spreads to a (2·by + 1)-pixel square, e.g. 3 × 3 for by = 1, clipped at the
// picture's edges.
TPixelSet TPixelSet::Grown(int by) const
{
    TPixelSet grown(FWidth, FHeight);
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            if (Has(x, y))
                for (int dy = -by; dy <= by; ++dy)
                    for (int dx = -by; dx <= by; ++dx)
                        grown.Add(x + dx, y + dy);
    return grown;
}

// Points of other that lie outside this set's size are dropped by Add.
TPixelSet& TPixelSet::operator|=(const TPixelSet& other)
{
    for (int y = 0; y < other.FHeight; ++y)
        for (int x = 0; x < other.FWidth; ++x)
            if (other.Has(x, y))
                Add(x, y);
    return *this;
}

TPixelSet DifferingPixels(const QImage& a, const QImage& b)
{
    const QImage ra = Rgb32(a), rb = Rgb32(b);
    // Only the overlap of the two pictures is compared; pixels outside the smaller size are never
    // marked.
    TPixelSet set(std::min(ra.width(), rb.width()), std::min(ra.height(), rb.height()));
    for (int y = 0; y < set.Height(); ++y)
        for (int x = 0; x < set.Width(); ++x)
            if (ra.pixel(x, y) != rb.pixel(x, y))
                set.Add(x, y);
    return set;
}

TPixelSet LabelInk(const QImage& emptyChart)
{
    const QImage chart = Rgb32(emptyChart);
    const int w = chart.width(), h = chart.height();
    TPixelSet ink(w, h);
    for (int y = 1; y + 1 < h; ++y)  // the frame is the outermost pixels
        for (int x = 1; x + 1 < w; ++x) {
            // The alpha byte is masked off, so only the colour decides; any pixel that is neither
            // white nor 0xC0C0C0 counts as ink.
            const QRgb c = chart.pixel(x, y) & 0xFFFFFF;
            if (c != 0xFFFFFF && c != 0xC0C0C0)
                ink.Add(x, y);
        }
    return ink;
}

TDrawnChart DrawEmptyChart(const TOptimizationRunState& state, const TParameters& params, QSize size)
{
    TChartRenderer renderer;
    renderer.ClearImageAndDrawBasicFeatures(state, params, size);
    // Label ink is grown by one pixel because anti-aliased text edges can shift by a pixel.
    return {renderer.ChartBitmap, LabelInk(renderer.ChartBitmap).Grown(1)};
}

TDrawnChart DrawRefresh(TOptimizationRunState& state, const TAssetGroup& group, const TParameters& params, QSize size,
                        bool frontier)
{
    // Only the label ink of an empty chart of the same size is taken here; the whole set is grown
    // once at the end.
    TPixelSet smoothed = LabelInk(DrawEmptyChart(state, params, size).Picture);
    TChartRenderer renderer;
    renderer.CopyDensityMatrixToImage(state, group, params, size);
    // The overlays are what the shown picture has beyond the raster; the frontier dots that
    // follow are plain drawing again.
    smoothed |= DifferingPixels(renderer.Picture, renderer.ChartBitmap);
    // The frontier is drawn after the overlay difference is taken, so its pixels are compared
    // exactly unless they fall on marked pixels.
    if (frontier)
        renderer.DrawFrontier(state, group);
    return {renderer.Picture, smoothed.Grown(1)};
}

std::string ComparePictures(const QImage& actual, const QImage& expected, const TPixelSet& smoothed)
{
    const QImage a = Rgb32(actual), e = Rgb32(expected);
    // A size mismatch ends the comparison at once, with no per-pixel report.
    if (a.size() != e.size())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + ", golden " +
               std::to_string(e.width()) + "x" + std::to_string(e.height());
    TMismatches plain, smooth;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pe = e.pixel(x, y);
            if (pa == pe)
                continue;
            if (!smoothed.Has(x, y)) {
                plain.Add(x, y, pa, pe);
                continue;
            }
            const int difference = LargestChannelDifference(pa, pe);
            // A marked pixel passes while no channel differs by more than SmoothTolerance; largest
            // covers only the pixels that fail.
            if (difference > SmoothTolerance) {
                smooth.Add(x, y, pa, pe);
                largest = std::max(largest, difference);
            }
        }
    std::string text;
    if (plain.Count > 0)
        text = plain.Describe("pixels of plain drawing differ");
    if (smooth.Count > 0) {
        if (!text.empty())
            text += "; ";
        text += smooth.Describe("smoothed pixels differ by more than " + std::to_string(SmoothTolerance) + " levels") +
                " (largest difference " + std::to_string(largest) + ")";
    }
    return text;
}

std::string CompareWithGolden(const TDrawnChart& chart, const std::string& name)
{
    const QString golden =
        QStringLiteral(PELMORA_FIXTURES "/golden/") + QString::fromStdString(name) + QStringLiteral(".png");
    const QImage actual = Rgb32(chart.Picture);
    // Update mode writes the drawn picture as the new golden file and reports success without
    // comparing.
    if (qEnvironmentVariable("PELMORA_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(QStringLiteral(PELMORA_FIXTURES "/golden"));
        return actual.save(golden) ? std::string() : "cannot write " + golden.toStdString();
    }
    const QImage expected(golden);
    if (expected.isNull())
        return "no golden picture " + golden.toStdString() + " (make it with PELMORA_UPDATE_GOLDEN=1)";
    std::string difference = ComparePictures(actual, expected, chart.Smoothed);
    if (!difference.empty()) {
        // The drawn picture is saved next to the test executable, named after the golden file with
        // .actual.png appended.
        const QString saved =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromStdString(name) + ".actual.png";
        actual.save(saved);
        difference += "; drawn picture saved as " + saved.toStdString();
    }
    return difference;
}

}  // namespace pelmora::test
