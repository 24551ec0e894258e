#pragma once
// The chart image of the optimisation window: shows a picture at its top-left corner at its own
// size, and nothing (the page behind it) when there is no picture. Over the picture it draws
// rings that mark places on it (the selected portfolio, an asset pointed at in a table); they
// are not part of the picture, which is copied and saved without them.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <vector>

namespace pelmora {

struct TChartRing {
    QPointF Centre;  // in the picture's pixels, on pixel centres as the overlays are drawn
    double Radius = 0.0;
    QColor Color;
};

class TRiskReturnImage : public QWidget {
public:
    explicit TRiskReturnImage(QWidget* parent = nullptr);
    // The picture to show; the image reads it at each paint, the owner keeps it.
    void SetPicture(const QImage* picture);
    bool HasPicture() const { return FPicture && !FPicture->isNull(); }
    // Where the rings are, asked at each paint, so that they follow the picture shown.
    void SetRingSource(std::function<std::vector<TChartRing>()> source);
    // The rings drawn over the picture now; none without a picture.
    std::vector<TChartRing> Rings() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* FPicture = nullptr;
    std::function<std::vector<TChartRing>()> FRingSource;
};

}  // namespace pelmora
