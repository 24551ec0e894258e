/*
 * Records QPainter output as SVG text. TSvgEngine keeps the pen, brush and transform sent by
 * updateState and turns each path, polygon, image and text item into one element, appended to a
 * TVectorDrawing in drawing order. Images stay QImages until Svg writes the document and encodes
 * each one as an embedded PNG. TVectorDevice owns the engine and reports the raster's size at 96
 * dpi, so a painter opened on it measures fonts as it would on the raster.
 */
#include "optimization/chart/draw/VectorDrawing.h"

#include <QBuffer>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <QTransform>
#include <algorithm>

namespace pelmora {

namespace {

// The chart's rasters are laid out for a 96 dpi screen.
constexpr int Dpi = 96;

// Eight significant digits, so 123.456789 is written as 123.45679.
QByteArray Number(double v)
{
    // The comparison also holds for -0.0.
    if (v == 0)
        return "0";  // and never "-0"
    return QByteArray::number(v, 'g', 8);
}

// Markup characters are escaped, then the text goes out as UTF-8, the document's declared
// encoding.
QByteArray Escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

QByteArray ColourAttributes(const char* what, const QColor& colour)
{
    // HexRgb gives #rrggbb without alpha, so a translucent colour adds an opacity attribute: alpha
    // 128 gives 0.50196078.
    QByteArray a = QByteArray(" ") + what + "=\"" + colour.name(QColor::HexRgb).toLatin1() + '"';
    if (colour.alpha() != 255)
        a += QByteArray(" ") + what + "-opacity=\"" + Number(colour.alphaF()) + '"';
    return a;
}

QByteArray TransformAttribute(const QTransform& t)
{
    if (t.isIdentity())
        return {};
    // SVG's matrix(a b c d e f) takes Qt's m11 m12 m21 m22 dx dy in this order.
    return " transform=\"matrix(" + Number(t.m11()) + ' ' + Number(t.m12()) + ' ' + Number(t.m21()) + ' ' +
           Number(t.m22()) + ' ' + Number(t.dx()) + ' ' + Number(t.dy()) + ")\"";
}

QByteArray PathData(const QPainterPath& path)
{
    QByteArray d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            d += 'M';
            break;
        case QPainterPath::LineToElement:
            d += 'L';
            break;
        // A Qt cubic is a CurveToElement followed by two CurveToDataElements, so its three points
        // come out as "C x1 y1 x2 y2 x y", separated by the spaces.
        case QPainterPath::CurveToElement:
            d += 'C';
            break;
        case QPainterPath::CurveToDataElement:
            d += ' ';
            break;
        }
        d += Number(e.x) + ' ' + Number(e.y);
    }
    return d;
}

// Draws what a QPainter sends it as SVG elements into a drawing.
class TSvgEngine : public QPaintEngine {
public:
    // The engine keeps a reference to the drawing, which must outlive it.
    explicit TSvgEngine(TVectorDrawing& drawing)
        : QPaintEngine(QPaintEngine::AllFeatures & ~(QPaintEngine::PatternBrush | QPaintEngine::PerspectiveTransform |
                                                     QPaintEngine::ConicalGradientFill | QPaintEngine::PorterDuff)),
          FDrawing(drawing)
    {}

    // There is nothing to set up or flush: each element reaches the drawing as soon as it is
    // drawn.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the pen, brush and transform are kept; a text item brings its own font.
    void updateState(const QPaintEngineState& s) override
    {
        const DirtyFlags dirty = s.state();
        if (dirty & DirtyPen)
            FPen = s.pen();
        if (dirty & DirtyBrush)
            FBrush = s.brush();
        if (dirty & DirtyTransform)
            FTransform = s.transform();
    }

    void drawPath(const QPainterPath& path) override
    {
        // The transform goes out as an attribute, so the coordinates stay the painter's own.
        FDrawing.AddElement("<path d=\"" + PathData(path) + '"' + FillAttributes(path.fillRule()) + StrokeAttributes() +
                            TransformAttribute(FTransform) + "/>");
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QByteArray list;
        for (int i = 0; i < count; ++i)
            list += (i ? " " : "") + Number(points[i].x()) + ',' + Number(points[i].y());
        // QPainter's polylines are never filled, hence fill none.
        if (mode == PolylineMode) {
            FDrawing.AddElement("<polyline points=\"" + list + "\" fill=\"none\"" + StrokeAttributes() +
                                TransformAttribute(FTransform) + "/>");
            return;
        }
        // Odd-even fill becomes evenodd; the winding and convex modes keep SVG's default nonzero
        // rule.
        FDrawing.AddElement("<polygon points=\"" + list + '"' +
                            FillAttributes(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill) +
                            StrokeAttributes() + TransformAttribute(FTransform) + "/>");
    }

    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        // Integer points are widened to QPointF and written by the overload above.
        std::vector<QPointF> real(points, points + count);
        drawPolygon(real.data(), count, mode);
    }

    void drawImage(const QRectF& target, const QImage& image, const QRectF& source, Qt::ImageConversionFlags) override
    {
        // A part of the image is cut out as the smallest whole-pixel rectangle that holds the
        // source.
        const QImage part = source == QRectF(image.rect()) ? image : image.copy(source.toAlignedRect());
        FDrawing.AddImage(target, part, TransformAttribute(FTransform));
    }

    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QFont font = item.font();
        // Point sizes are turned into pixels at 96 dpi: 9 pt gives 12 px.
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * Dpi / 72.0;
        // The point p lies on the baseline, which is also where SVG's x and y place text.
        QByteArray element = "<text x=\"" + Number(p.x()) + "\" y=\"" + Number(p.y()) + "\" font-family=\"" +
                             Escaped(font.family()) + ", sans-serif\" font-size=\"" + Number(pixels) + '"';
        if (font.bold())
            element += " font-weight=\"bold\"";
        if (font.italic())
            element += " font-style=\"italic\"";
        // Text takes the pen's colour, as QPainter draws text with the pen.
        element += ColourAttributes("fill", FPen.color());
        // xml:space preserve keeps runs of spaces that SVG would otherwise collapse.
        element += TransformAttribute(FTransform) + " xml:space=\"preserve\">" + Escaped(item.text()) + "</text>";
        FDrawing.AddElement(std::move(element));
    }

private:
    QByteArray FillAttributes(Qt::FillRule rule) const
    {
        // No brush means an unfilled shape; otherwise only the brush's colour is written.
        if (FBrush.style() == Qt::NoBrush)
            return " fill=\"none\"";
        QByteArray a = ColourAttributes("fill", FBrush.color());
        if (rule == Qt::OddEvenFill)
            a += " fill-rule=\"evenodd\"";
        return a;
    }

    QByteArray StrokeAttributes() const
    {
        if (FPen.style() == Qt::NoPen || FPen.brush().style() == Qt::NoBrush)
            return " stroke=\"none\"";
        // A zero width is Qt's cosmetic one-pixel pen, written as 1.
        const double width = FPen.widthF() > 0 ? FPen.widthF() : 1.0;
        QByteArray a = ColourAttributes("stroke", FPen.color()) + " stroke-width=\"" + Number(width) + '"';
        // SVG's default butt cap matches FlatCap; square and any other cap become square.
        switch (FPen.capStyle()) {
        case Qt::FlatCap:
            break;  // the default
        case Qt::RoundCap:
            a += " stroke-linecap=\"round\"";
            break;
        default:
            a += " stroke-linecap=\"square\"";
            break;
        }
        switch (FPen.joinStyle()) {
        case Qt::RoundJoin:
            a += " stroke-linejoin=\"round\"";
            break;
        case Qt::BevelJoin:
            a += " stroke-linejoin=\"bevel\"";
            break;
        default:
            break;  // miter, the default
        }
        if (FPen.style() != Qt::SolidLine) {
            QByteArray dashes;
            // Qt dash lengths are in pen widths and SVG's in user units: DashLine's 4 and 2 at
            // width 1.5 give "6 3".
            for (const qreal d : FPen.dashPattern())
                dashes += (dashes.isEmpty() ? "" : " ") + Number(d * width);
            a += " stroke-dasharray=\"" + dashes + '"';
            if (FPen.dashOffset() != 0)
                a += " stroke-dashoffset=\"" + Number(FPen.dashOffset() * width) + '"';
        }
        return a;
    }

    TVectorDrawing& FDrawing;
    QPen FPen;
    QBrush FBrush;
    QTransform FTransform;
};

}  // namespace

// A null image marks the item as a finished element.
void TVectorDrawing::AddElement(QByteArray element) { FItems.push_back({std::move(element), QImage()}); }

void TVectorDrawing::AddImage(const QRectF& target, const QImage& image, QByteArray transform)
{
    if (image.isNull())
        return;
    // The element is left open: Svg appends the PNG data reference and the closing "/>".
    FItems.push_back({"<image x=\"" + Number(target.x()) + "\" y=\"" + Number(target.y()) + "\" width=\"" +
                          Number(target.width()) + "\" height=\"" + Number(target.height()) + '"' + transform +
                          " image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\""
                          " preserveAspectRatio=\"none\"",
                      image});
}

int TVectorDrawing::ImageCount() const
{
    // Items with an image are images; the rest are elements.
    return int(std::count_if(FItems.begin(), FItems.end(), [](const TItem& i) { return !i.Image.isNull(); }));
}

QByteArray TVectorDrawing::Svg(QSize size, const QString& title) const
{
    const QByteArray width = QByteArray::number(size.width());
    const QByteArray height = QByteArray::number(size.height());
    // Width, height and viewBox agree, so one user unit is one raster pixel.
    QByteArray svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\""
        " width=\"" +
        width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + ' ' + height + "\">\n";
    svg += "<title>" + Escaped(title) + "</title>\n";
    // Items are written in the order they were drawn, so later ones cover earlier ones.
    for (const TItem& item : FItems) {
        if (item.Image.isNull()) {
            svg += item.Element + '\n';
            continue;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Each image is encoded to PNG on every call, then to base64 in a data URI.
        item.Image.save(&buffer, "PNG");
        // Scaled by a viewer, the cells stay sharp squares as in the window.
        svg += item.Element + " xlink:href=\"data:image/png;base64," + png.toBase64() + "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// The device owns the engine that QPainter receives from paintEngine.
TVectorDevice::TVectorDevice(TVectorDrawing& drawing, QSize size)
    : FSize(size), FEngine(std::make_unique<TSvgEngine>(drawing))
{}

TVectorDevice::~TVectorDevice() = default;

QPaintEngine* TVectorDevice::paintEngine() const { return FEngine.get(); }

int TVectorDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return FSize.width();
    case PdmHeight:
        return FSize.height();
    case PdmWidthMM:
        // 254/960 millimetres per pixel at 96 dpi, truncated: 800 px gives 211 mm.
        return FSize.width() * 254 / (Dpi * 10);
    case PdmHeightMM:
        return FSize.height() * 254 / (Dpi * 10);
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return Dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

}  // namespace pelmora
