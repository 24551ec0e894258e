#pragma once
// What was drawn on a chart raster, kept as a drawing: lines, shapes and text as SVG elements,
// pictures (the density cells) as images. The chart saved as SVG is this drawing, so that a
// viewer draws its lines, marks and labels sharp at any scale.
//
// A QPainter draws into it through TVectorPainter, with the same calls that draw on the raster;
// the drawing takes positions in the raster's pixels and fonts at 96 dots per inch, as the
// chart's rasters have them.
#include <QByteArray>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

namespace pelmora {

class TVectorDrawing {
public:
    void Clear() { FItems.clear(); }
    bool IsEmpty() const { return FItems.empty(); }

    // An SVG element, as it stands.
    void AddElement(QByteArray element);
    // A picture in the rectangle `target`; it is encoded only when the drawing is written.
    void AddImage(const QRectF& target, const QImage& image, QByteArray transform = {});

    // An SVG 1.1 document `size` pixels wide and high (the raster's size), titled `title`.
    QByteArray Svg(QSize size, const QString& title) const;

    // The number of elements of each kind, for a look at what the drawing holds.
    int ImageCount() const;
    int ElementCount() const { return int(FItems.size()) - ImageCount(); }

private:
    struct TItem {
        QByteArray Element;  // the whole element, or the attributes before the image's data
        QImage Image;        // null for an element
    };
    std::vector<TItem> FItems;
};

// A paint device that adds what a QPainter draws on it to a drawing.
class TVectorDevice : public QPaintDevice {
public:
    TVectorDevice(TVectorDrawing& drawing, QSize size);
    ~TVectorDevice() override;
    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize FSize;
    std::unique_ptr<QPaintEngine> FEngine;
};

// A painter on a drawing, for the raster of the given size.
class TVectorPainter {
public:
    TVectorPainter(TVectorDrawing& drawing, QSize size) : FDevice(drawing, size), FPainter(&FDevice) {}
    QPainter& Painter() { return FPainter; }
    QPaintDevice* Device() { return &FDevice; }

private:
    TVectorDevice FDevice;
    QPainter FPainter;
};

}  // namespace pelmora
