#pragma once
// Draws the feasible-area chart of an optimisation run with QtGui only.
//
// Two rasters stand for the window's chart: ChartBitmap, the off-screen raster on which the
// empty chart and the density are painted, and Picture, the copy the chart image shows, on
// which the overlays (asset marks, capital allocation line, frontier) are drawn. A null Picture
// means the image shows nothing.
//
// Plain drawing (grid, labels, frame, density pixels, frontier dots) is not antialiased and
// lands on whole pixels; the asset marks, the allocation line and the exact long-only frontier
// are antialiased. Nothing here
// raises a floating-point error: a position that is not a finite number, or lies too far
// outside the raster to matter, is skipped.
//
// Everything drawn on the rasters is drawn once more into a vector drawing of each, so that the
// chart as shown can be saved as SVG with its lines, marks and text as vectors (the density
// cells as an image).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/chart/draw/VectorDrawing.h"
#include "optimization/core/RunState.h"
#include "optimization/exact/core/ExactFrontier.h"

namespace pelmora {

class TChartRenderer {
public:
    // The off-screen raster of the chart.
    QImage ChartBitmap;
    // The picture the chart image shows; null when it shows none.
    QImage Picture;
    // The same two as drawings.
    TVectorDrawing ChartBitmapVectors;
    TVectorDrawing PictureVectors;

    // What the chart image shows, kept to be shown again later.
    struct TShownPicture {
        QImage Raster;
        TVectorDrawing Vectors;
        bool IsNull() const { return Raster.isNull(); }
    };
    TShownPicture ShownPicture() const { return {Picture, PictureVectors}; }
    void Show(const TShownPicture& shown)
    {
        Picture = shown.Raster;
        PictureVectors = shown.Vectors;
    }

    // The picture shown as an SVG document of its size in pixels: the lines, marks and text as
    // vectors, the density cells as an image. Null when there is no picture.
    QByteArray PictureSvg(const QString& title) const;

    // ChartBitmap := imageSize, Picture removed, then the empty chart on ChartBitmap: white
    // background, ten dotted silver grid lines each way with their risk and return labels, and
    // a one-pixel black frame. The labels use the bounds of the state as they stand.
    void ClearImageAndDrawBasicFeatures(const TOptimizationRunState& state, const TParameters& params, QSize imageSize);

    // The periodic refresh of a run: the empty chart, every counted cell in its palette colour on
    // a square-root scale, the result shown (Picture := ChartBitmap), then the asset marks and the
    // allocation line as the parameters ask. ImageCopyInProgress is True while it runs and is
    // cleared on every way out. When every counted cell has the same count the chart is left
    // without a picture.
    void CopyDensityMatrixToImage(TOptimizationRunState& state, const TAssetGroup& group, const TParameters& params,
                                  QSize imageSize);

    // Shows the off-screen raster as it stands: Picture := a copy of ChartBitmap.
    void ShowChartBitmap();
    // Removes the picture (the image shows nothing until it is drawn again).
    void ClearPicture()
    {
        Picture = QImage();
        PictureVectors.Clear();
    }

    // One frontier dot on Picture: a circle in the box (px - 2, H - dy - 2) to (px + 2, H - dy + 2),
    // right and bottom exclusive, filled yellow and outlined by a red pen three pixels wide (which
    // at this size covers the fill: a red disc six pixels across), where
    // px = Trunc(W * sd / ChartMaxX) and dy = Trunc(H * (ret - ChartMinY) / (ChartMaxY - ChartMinY))
    // with W x H the size of ChartBitmap.
    void PlotPointAtRiskReturn(const TOptimizationRunState& state, double ADailyStandardDev, double ADailyReturn);

    // A numbered red square per asset at its risk and mean return, on Picture.
    void DrawIndividualAssetMarks(const TOptimizationRunState& state, const TAssetGroup& group);
    // The capital allocation line from the risk-free rate to the best Sharpe portfolio, with its
    // two marks and the labels "Rf" and "ORP", on Picture.
    void DrawCAL(const TOptimizationRunState& state, const TAssetGroup& group, const TParameters& params);
    // The efficient frontier with short sales, one dot per pixel column from the minimum-variance
    // portfolio to the right edge, on Picture. Draws nothing when there is no picture or the
    // covariance matrix cannot be inverted.
    void DrawFrontier(const TOptimizationRunState& state, const TAssetGroup& group);
    // The exact long-only efficient frontier on Picture, over everything else: a smooth line on a
    // white halo, so that it shows on the edge of the density in every palette, with a diamond
    // at the minimum-variance portfolio and a star at the maximum-Sharpe portfolio (when there is
    // one). Draws nothing when there is no picture or the frontier has an error.
    void DrawExactFrontier(const TOptimizationRunState& state, const TExactFrontier& frontier);
    // The exact frontier without weight limits, drawn under the limited one while limits are in
    // force so that their cost shows: a thin dashed line in the colour of the exact frontier,
    // without halo or marks. Draws nothing when there is no picture or the frontier has an error.
    void DrawUnlimitedExactFrontier(const TOptimizationRunState& state, const TExactFrontier& frontier);

    // The pixel position of a (risk, return) pair on the current ChartBitmap.
    _POINTFLOAT RiskReturnToXYPixelFloat(const TOptimizationRunState& state, double ADailyStandardDev,
                                         double ADailyReturn) const;
};

}  // namespace pelmora
