/*
 * Paints the chart in two layers. ClearImageAndDrawBasicFeatures and CopyDensityMatrixToImage lay
 * the grid, labels and density on ChartBitmap, ShowChartBitmap copies that into Picture, and the
 * Draw methods then add overlays to Picture only. Each step is drawn twice, on the raster and into
 * the TVectorDrawing kept beside it, so PictureSvg exports what is shown. Pixel work goes through
 * TPlainCanvas and antialiased overlays through PaintOverlay, and any position that is not finite
 * or lies beyond FarOutside is skipped.
 */
#include "optimization/chart/draw/ChartRenderer.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdint>
#include <optional>

#include "optimization/chart/core/AxisLabels.h"
#include "optimization/chart/core/ExactFrontierPath.h"
#include "optimization/chart/core/Frontier.h"
#include "optimization/chart/core/Palette.h"
#include "optimization/chart/draw/ChartLibrary.h"
#include "optimization/chart/draw/ChartSymbols.h"
#include "optimization/chart/draw/PlainCanvas.h"
#include "optimization/chart/draw/VectorDrawing.h"
#include "optimization/core/PortfolioMath.h"

namespace pelmora {

namespace {

// The chart is laid out for a 96 dpi screen: 6 points are 8 pixels, 9 points 12.
constexpr int DotsPerMetre96Dpi = 3780;

// Positions further out than this cannot touch any raster the program makes; drawing them
// would only strain the rasteriser, so they are skipped.
constexpr double FarOutside = 1 << 24;

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Silver = qRgb(0xC0, 0xC0, 0xC0);
const QRgb Red = qRgb(0xFF, 0, 0);
const QRgb Yellow = qRgb(0xFF, 0xFF, 0);

// The frontier without the weight limits, beside the limited one: thin and dashed, so that the
// limited line stays the one that reads as the result.
constexpr double UnlimitedFrontierWidth = 1.2;

bool Drawable(double v)
{
    return std::abs(v) < FarOutside;  // false for NaN and infinities as well
}

bool Drawable(const _POINTFLOAT& p) { return Drawable(p.x) && Drawable(p.y); }

// "Arial Narrow" 6 points bold: the axis labels. The glyphs are fitted to the pixel grid, with
// grey edges as the desktop's font smoothing gives them; without smoothing an eight-pixel font
// is barely legible.
QFont LabelFont()
{
    EnsureChartFonts();
    QFont font(ChartFontFamily(QStringLiteral("Arial Narrow")));
    font.setPixelSize(8);
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// "Arial" bold at the given points, smoothed and not fitted to the pixel grid: the overlay texts.
QFont OverlayFont(double points)
{
    EnsureChartFonts();
    QFont font(ChartFontFamily(QStringLiteral("Arial")));
    // Unlike LabelFont, this size is in points, so its pixel size depends on the device's
    // resolution; At96Dpi makes 9 points 12 pixels on the raster.
    font.setPointSizeF(points);
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Returns the same image so it can go straight to a painter. It sets the resolution only when it
// differs, because OverlayFont's point sizes land at their intended pixel sizes only at 96 dpi.
QImage& At96Dpi(QImage& image)
{
    if (image.dotsPerMeterX() != DotsPerMetre96Dpi || image.dotsPerMeterY() != DotsPerMetre96Dpi) {
        image.setDotsPerMeterX(DotsPerMetre96Dpi);
        image.setDotsPerMeterY(DotsPerMetre96Dpi);
    }
    return image;
}

// An antialiased painter on the shown picture. Its coordinates put pixel centres on whole
// numbers, as the smoothing layer the overlays are laid out for does: the point (3, 3) is the
// centre of pixel (3, 3).
class TSmoothPainter : public QPainter {
public:
    explicit TSmoothPainter(QPaintDevice* device) : QPainter(device)
    {
        setRenderHint(QPainter::Antialiasing, true);
        setRenderHint(QPainter::TextAntialiasing, true);
        // Without this shift, a one-pixel line at whole coordinates would straddle two pixels and
        // smear over both of them.
        translate(0.5, 0.5);
    }

    // Text whose layout box has its top-left corner at (x, y).
    void TextAt(double x, double y, const QString& text, const QFont& font, const QColor& color)
    {
        setFont(font);
        setPen(color);
        // drawText takes a baseline, so the ascent is added. The metrics are taken on the
        // painter's device so that point sizes resolve at its resolution.
        drawText(QPointF(x, y + QFontMetricsF(font, device()).ascent()), text);
    }

    // A 6 x 6 circle at (x, y), filled and then outlined.
    void Mark(double x, double y, const QColor& fill, const QPen& outline)
    {
        const QRectF box(x, y, 6, 6);
        setPen(Qt::NoPen);
        setBrush(fill);
        drawEllipse(box);
        setPen(outline);
        setBrush(Qt::NoBrush);
        drawEllipse(box);
    }
};

// Draws an overlay on the shown picture and into its drawing alike.
template <class Paint>
void PaintOverlay(QImage& picture, TVectorDrawing& vectors, Paint&& paint)
{
    {
        // The raster painter lives in its own block, so it ends and finishes its drawing before
        // the second pass starts.
        TSmoothPainter painter(&At96Dpi(picture));
        paint(painter);
    }
    // The same lambda is replayed onto a device sized like the picture that records into the
    // vector drawing, so the raster and the drawing stay alike.
    TVectorDevice device(vectors, picture.size());
    TSmoothPainter painter(&device);
    paint(painter);
}

// The part of the segment inside a box around the raster, so that a far-away end does not
// strain the rasteriser; false when nothing of it is near the raster.
bool ClipToNearRaster(QLineF& line, const QSize& size)
{
    const double margin = 1024;
    const double xmin = -margin, ymin = -margin;
    const double xmax = size.width() + margin, ymax = size.height() + margin;
    double t0 = 0, t1 = 1;
    const double dx = line.dx(), dy = line.dy();
    // This is Liang–Barsky clipping: for each of the four box edges, p is the direction of travel
    // across it and q is the start's distance inside it. Entering edges raise t0 and leaving edges
    // lower t1.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - xmin, xmax - line.x1(), line.y1() - ymin, ymax - line.y1()};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    // Example: on a 500 x 400 raster, a line from (-1e6, 100) to (100, 100) gets t0 = 998976 /
    // 1000100 from the left edge, so it now starts at x = -1024.
    if (t0 > t1)
        return false;
    const QPointF a = line.p1();
    line = QLineF(a.x() + t0 * dx, a.y() + t0 * dy, a.x() + t1 * dx, a.y() + t1 * dy);
    return true;
}

}  // namespace

_POINTFLOAT TChartRenderer::RiskReturnToXYPixelFloat(const TOptimizationRunState& state, double ADailyStandardDev,
                                                     double ADailyReturn) const
{
    // Uses ChartBitmap's size even when drawing on Picture; the two agree after ShowChartBitmap
    // copies one into the other.
    return pelmora::RiskReturnToXYPixelFloat(state, ChartBitmap.width(), ChartBitmap.height(), ADailyStandardDev,
                                             ADailyReturn);
}

void TChartRenderer::ClearImageAndDrawBasicFeatures(const TOptimizationRunState& state, const TParameters& params,
                                                    QSize imageSize)
{
    // Negative sizes count as zero. A zero side gives a null bitmap, and the method then returns
    // with both rasters and both drawings empty.
    const int W = std::max(imageSize.width(), 0);
    const int H = std::max(imageSize.height(), 0);
    ChartBitmap = W > 0 && H > 0 ? QImage(W, H, QImage::Format_RGB32) : QImage();
    ChartBitmap.setDotsPerMeterX(DotsPerMetre96Dpi);
    ChartBitmap.setDotsPerMeterY(DotsPerMetre96Dpi);
    ChartBitmapVectors.Clear();
    // Picture goes too, so the image shows nothing until ShowChartBitmap copies the new bitmap.
    ClearPicture();
    if (ChartBitmap.isNull())
        return;

    TVectorPainter vectors(ChartBitmapVectors, ChartBitmap.size());
    // The canvas paints pixels on ChartBitmap and mirrors each call into ChartBitmapVectors
    // through the vector painter.
    TPlainCanvas canvas(ChartBitmap, &vectors.Painter());
    canvas.FillRect(0, 0, W, H, White);
    const QFont font = LabelFont();

    for (int32_t i = 1; i <= ChartGridLineCount; ++i) {
        const int x = VerticalGridLineX(i, W);
        canvas.DottedLine(x, 0, x, H, Silver);
        const QString text = QString::fromStdString(RiskLabelText(i, state.ChartMaxX, params));
        const QSize extent = canvas.TextExtent(text, font);
        // Each risk label ends 3 pixels left of its line and 3 pixels above the bottom edge, on an
        // opaque white box that cuts the dotted line beneath it.
        canvas.TextOutOpaque(x - extent.width() - 3, H - extent.height() - 3, text, font, Black, White);
    }
    for (int32_t i = 1; i <= ChartGridLineCount; ++i) {
        const int y = HorizontalGridLineY(i, H);
        canvas.DottedLine(0, y, W, y, Silver);
        const QString text = QString::fromStdString(ReturnLabelText(i, state.ChartMinY, state.ChartMaxY, params));
        const QSize extent = canvas.TextExtent(text, font);
        // Each return label sits 3 pixels from the left edge, with its bottom 3 pixels above its
        // grid line.
        canvas.TextOutOpaque(3, y - extent.height() - 3, text, font, Black, White);
    }
    canvas.FrameRect(0, 0, W, H, Black);
}

void TChartRenderer::ShowChartBitmap()
{
    // A deep copy, so overlays drawn on Picture never reach ChartBitmap and the next refresh
    // starts clean.
    Picture = ChartBitmap.copy();
    PictureVectors = ChartBitmapVectors;
}

QByteArray TChartRenderer::PictureSvg(const QString& title) const
{
    if (Picture.isNull())
        return {};
    return PictureVectors.Svg(Picture.size(), title);
}

void TChartRenderer::CopyDensityMatrixToImage(TOptimizationRunState& state, const TAssetGroup& group,
                                              const TParameters& params, QSize imageSize)
{
    // The flag is set before any work and cleared by the guard's destructor below, so it drops on
    // the early return as well as on the normal one.
    state.ImageCopyInProgress = true;
    struct TClearFlag {
        bool& Flag;
        ~TClearFlag() { Flag = false; }
    } clearFlag{state.ImageCopyInProgress};

    // This clears Picture too, so the return just below leaves the image showing nothing.
    ClearImageAndDrawBasicFeatures(state, params, imageSize);
    // The counts' difference as 32-bit arithmetic that wraps.
    if (uint32_t(state.DensityMax) - uint32_t(state.DensityMin) == 0)
        return;

    // With DensityMin 1 and DensityMax 100, the square roots are 1 and 10 and the range is 9; a
    // cell counted 25 maps to (5 - 1) / 9 ≈ 0.44 of the palette.
    const double sqrtMax = std::sqrt(double(state.DensityMax));
    const double sqrtMin = std::sqrt(double(state.DensityMin));
    const double range = sqrtMax - sqrtMin;

    // Only cells that exist in the matrix and land on the raster as it is now are painted.
    // The drawing holds the cells as an image of their own, clear where nothing was counted.
    const TDensityMatrix& density = state.DensityMatrix;
    // Each bound keeps the loops inside the run's used cells, the matrix and the raster, so a
    // smaller window or matrix is never read or written out of range.
    const int rows = std::min({state.ChartMaxRow + 1, density.RowCount(), ChartBitmap.height()});
    const int columns = std::min({state.ChartMaxColumn + 1, density.ColumnCount(), ChartBitmap.width()});
    QImage cells(ChartBitmap.size(), QImage::Format_ARGB32);
    cells.fill(Qt::transparent);
    for (int row = 0; row < rows; ++row) {
        const int32_t* counts = density[row];
        QRgb* line = reinterpret_cast<QRgb*>(ChartBitmap.scanLine(row));
        QRgb* cellLine = reinterpret_cast<QRgb*>(cells.scanLine(row));
        for (int column = 0; column < columns; ++column) {
            const int32_t c = counts[column];
            if (c > 0) {
                const TRGBColor color = PaletteColor(params.FColorPalette, (std::sqrt(double(c)) - sqrtMin) / range);
                // Row 0 of the matrix is the raster's top row. Zero and negative counts stay as
                // background, and a counted cell overwrites grid dots and label pixels on
                // ChartBitmap.
                line[column] = cellLine[column] = qRgb(color.R, color.G, color.B);
            }
        }
    }
    ChartBitmapVectors.AddImage(QRectF(0, 0, cells.width(), cells.height()), cells);

    ShowChartBitmap();
    if (params.FShowIndividualAssets)
        DrawIndividualAssetMarks(state, group);
    if (params.FGraphRiskFreeAssetAndCAL)
        DrawCAL(state, group, params);
}

void TChartRenderer::PlotPointAtRiskReturn(const TOptimizationRunState& state, double ADailyStandardDev,
                                           double ADailyReturn)
{
    if (Picture.isNull())
        return;
    const int W = ChartBitmap.width();
    const int H = ChartBitmap.height();
    // Example: with W = 500, ChartMaxX = 0.02 and sd = 0.01, fx is 250. With H = 400 and a return
    // halfway between ChartMinY and ChartMaxY, fdy is 200, so the dot's box runs from (248, 198)
    // to (252, 202).
    const double fx = W * ADailyStandardDev / state.ChartMaxX;
    const double fdy = H * (ADailyReturn - state.ChartMinY) / (state.ChartMaxY - state.ChartMinY);
    if (!Drawable(fx) || !Drawable(fdy))
        return;
    const int px = int(fx);  // truncation toward zero
    const int dy = int(fdy);
    TVectorPainter vectors(PictureVectors, Picture.size());
    TPlainCanvas canvas(Picture, &vectors.Painter());
    canvas.Circle(px - 2, H - dy - 2, px + 2, H - dy + 2, 3, Red, Yellow);
}

void TChartRenderer::DrawIndividualAssetMarks(const TOptimizationRunState& state, const TAssetGroup& group)
{
    if (Picture.isNull())
        return;
    // Takes the smallest of the four counts, so a group whose matrices are shorter than FCount is
    // never indexed past their ends.
    const int n = std::min(
        {group.FCount, group.FMeanReturns.FRowCount, group.FCovariances.FRowCount, group.FCovariances.FColumnCount});
    const QFont font = OverlayFont(10);
    const QColor fill = AssetMarkFill;
    const QPen outline(QColor(0, 0, 0, 255), 1);
    PaintOverlay(Picture, PictureVectors, [&](TSmoothPainter& painter) {
        for (int i = 0; i < n; ++i) {
            // The diagonal of the covariance matrix holds each asset's variance; its square root
            // is the value on the risk axis.
            const double sigma = std::sqrt(group.FCovariances.FData[i][i]);
            const double mu = group.FMeanReturns.FData[i][0];
            const _POINTFLOAT p = RiskReturnToXYPixelFloat(state, sigma, mu);
            if (!Drawable(p))
                continue;
            // A 6 x 6 square centred on the asset's position, with its number drawn 2 pixels right
            // of and below the centre in the same translucent red.
            const QRectF square(p.x - 3.0f, p.y - 3.0f, 6, 6);
            painter.fillRect(square, fill);
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(square);
            painter.TextAt(p.x + 2.0f, p.y + 2.0f, QString::number(i + 1), font, fill);
        }
    });
}

void TChartRenderer::DrawCAL(const TOptimizationRunState& state, const TAssetGroup& group, const TParameters& params)
{
    if (Picture.isNull())
        return;
    const double rf = DailyRiskFreeRateForDrawing(params);
    const _POINTFLOAT p1 = RiskReturnToXYPixelFloat(state, 0, rf);
    const _POINTFLOAT p2 = RiskReturnToXYPixelFloat(state, group.SharpeOptimumStdDev, group.SharpeOptimumReturn);

    const QColor purple150 = AllocationLineColor;
    const QPen markOutline(AllocationMarkOutline, 2);
    const QFont font = OverlayFont(9);

    PaintOverlay(Picture, PictureVectors, [&](TSmoothPainter& painter) {
        // The line needs only finite ends, not drawable ones: a far-off end is clipped, so the
        // visible part still shows.
        if (std::isfinite(p1.x) && std::isfinite(p1.y) && std::isfinite(p2.x) && std::isfinite(p2.y)) {
            QLineF line(p1.x, p1.y, p2.x, p2.y);
            if (ClipToNearRaster(line, Picture.size())) {
                painter.setPen(QPen(purple150, 1));
                painter.drawLine(line);
            }
        }
        if (Drawable(p1)) {
            painter.Mark(p1.x - 3.0f, p1.y - 3.0f, purple150, markOutline);
            painter.TextAt(p1.x + 2.0f, p1.y + 2.0f, QStringLiteral("Rf"), font, purple150);
        }
        if (Drawable(p2)) {
            painter.Mark(p2.x - 3.0f, p2.y - 3.0f, purple150, markOutline);
            // The first "ORP", dark and one pixel down and to the right, is a shadow under the
            // translucent white text drawn next.
            painter.TextAt(p2.x + 3.0f, p2.y + 3.0f, QStringLiteral("ORP"), font, QColor(0, 0, 0, 150));
            painter.TextAt(p2.x + 2.0f, p2.y + 2.0f, QStringLiteral("ORP"), font, QColor(0xFF, 0xFF, 0xFF, 150));
        }
    });
}

void TChartRenderer::DrawFrontier(const TOptimizationRunState& state, const TAssetGroup& group)
{
    if (Picture.isNull())
        return;
    // An empty optional means nothing is drawn, not even the minimum-variance dot.
    const std::optional<TFrontierCoefficients> f = FrontierCoefficients(group);
    if (!f)
        return;
    const TRiskReturnPoint mv = MinimumVariancePoint(*f);
    PlotPointAtRiskReturn(state, mv.Risk, mv.Return);
    for (const TRiskReturnPoint& p : FrontierPoints(*f, state.ChartMaxX, ChartBitmap.width()))
        PlotPointAtRiskReturn(state, p.Risk, p.Return);
}

namespace {

// The frontier's line on a raster of the bitmap's size, broken where a position cannot be drawn.
QPainterPath ExactFrontierLine(const TOptimizationRunState& state, const TExactFrontier& frontier, const QImage& bitmap)
{
    QPainterPath line;
    // open is false before the first point and after any undrawable one, so the next drawable
    // point starts a new subpath instead of joining across the gap.
    bool open = false;
    for (const _POINTFLOAT& p : ExactFrontierPixels(frontier, state, bitmap.width(), bitmap.height())) {
        if (!Drawable(p)) {
            open = false;
        } else if (open) {
            line.lineTo(p.x, p.y);
        } else {
            line.moveTo(p.x, p.y);
            open = true;
        }
    }
    return line;
}

}  // namespace

void TChartRenderer::DrawUnlimitedExactFrontier(const TOptimizationRunState& state, const TExactFrontier& frontier)
{
    if (Picture.isNull() || !frontier.Ok() || frontier.TurningPoints.empty())
        return;
    const QPainterPath line = ExactFrontierLine(state, frontier, ChartBitmap);
    PaintOverlay(Picture, PictureVectors, [&](TSmoothPainter& painter) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ExactFrontierColor, UnlimitedFrontierWidth, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin));
        painter.drawPath(line);
    });
}

void TChartRenderer::DrawExactFrontier(const TOptimizationRunState& state, const TExactFrontier& frontier)
{
    if (Picture.isNull() || !frontier.Ok() || frontier.TurningPoints.empty())
        return;
    const QPainterPath line = ExactFrontierLine(state, frontier, ChartBitmap);
    const _POINTFLOAT minimum =
        RiskReturnToXYPixelFloat(state, frontier.MinVariance.StdDev, frontier.MinVariance.Return);
    std::optional<_POINTFLOAT> best;
    if (frontier.MaxSharpe)
        best = RiskReturnToXYPixelFloat(state, frontier.MaxSharpe->StdDev, frontier.MaxSharpe->Return);
    PaintOverlay(Picture, PictureVectors, [&](TSmoothPainter& painter) {
        painter.setBrush(Qt::NoBrush);
        // The wider white halo is drawn first and the coloured line on top of it, leaving 1.5
        // pixels of white on each side.
        painter.setPen(QPen(ExactFrontierHalo, ExactFrontierHaloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(line);
        painter.setPen(QPen(ExactFrontierColor, ExactFrontierWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(line);
        // The marks come after the line so they sit over it; the diamond and the star share
        // ExactMark's halo and outline.
        if (Drawable(minimum))
            ExactMark(painter, MinimumVarianceDiamond(minimum.x, minimum.y));
        if (best && Drawable(*best))
            ExactMark(painter, MaximumSharpeStar(best->x, best->y));
    });
}

}  // namespace pelmora
