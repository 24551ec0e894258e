#pragma once
// Comparing drawn charts with golden pictures.
//
// Plain drawing (background, grid, frame, density raster, frontier dots) lands on whole pixels
// with exact colours and is compared exactly. Antialiased drawing (the asset marks, the
// allocation line with its "Rf" and "ORP" labels, the asset numbers) and text (the axis labels)
// are not bit-stable: blending differs by a few levels between processors and library builds.
// Those pixels, with a one-pixel fringe around them, are compared with a tolerance of
// SmoothTolerance levels per channel. The tolerance is small enough that a line or a label
// moved by two pixels, a missing one or an extra one still fails: its pixels differ from the
// golden picture by far more than that.
#include <QImage>
#include <string>
#include <vector>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/core/RunState.h"

namespace pelmora::test {

inline constexpr int SmoothTolerance = 8;

// A set of pixels of a picture.
class TPixelSet {
public:
    TPixelSet() = default;
    TPixelSet(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Has(int x, int y) const;
    void Add(int x, int y);
    int Count() const;
    // This set and every pixel within `by` pixels of it (the eight neighbours for 1).
    TPixelSet Grown(int by) const;
    TPixelSet& operator|=(const TPixelSet& other);

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<bool> FBits;
};

// The pixels where two pictures of the same size differ.
TPixelSet DifferingPixels(const QImage& a, const QImage& b);

// The ink of the axis labels on an empty chart: every pixel that is neither the white
// background nor a silver grid dot nor the frame.
TPixelSet LabelInk(const QImage& emptyChart);

// A drawn chart with the pixels that antialiased drawing and text touched (fringe included).
struct TDrawnChart {
    QImage Picture;
    TPixelSet Smoothed;
};

// The empty chart of the state's bounds.
TDrawnChart DrawEmptyChart(const TOptimizationRunState& state, const TParameters& params, QSize size);
// A refresh of the run (density, asset marks, allocation line as the parameters ask), then the
// frontier when `frontier` is set.
TDrawnChart DrawRefresh(TOptimizationRunState& state, const TAssetGroup& group, const TParameters& params, QSize size,
                        bool frontier);

// Empty when the pictures match: equal outside `smoothed`, within SmoothTolerance per channel
// inside it. Otherwise what differs, in words.
std::string ComparePictures(const QImage& actual, const QImage& expected, const TPixelSet& smoothed);

// Compares a drawn chart with tests/fixtures/golden/<name>.png. With the environment variable
// PELMORA_UPDATE_GOLDEN=1 it writes the picture as the new golden one instead. On a mismatch
// the drawn picture is saved next to the test program as <name>.actual.png.
std::string CompareWithGolden(const TDrawnChart& chart, const std::string& name);

}  // namespace pelmora::test
