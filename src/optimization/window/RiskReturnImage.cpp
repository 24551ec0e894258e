#include "optimization/window/RiskReturnImage.h"

#include <QPainter>

namespace pelmora {

TRiskReturnImage::TRiskReturnImage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

void TRiskReturnImage::SetPicture(const QImage* picture)
{
    FPicture = picture;
    update();
}

void TRiskReturnImage::SetRingSource(std::function<std::vector<TChartRing>()> source)
{
    FRingSource = std::move(source);
    update();
}

std::vector<TChartRing> TRiskReturnImage::Rings() const
{
    if (!HasPicture() || !FRingSource)
        return {};
    return FRingSource();
}

void TRiskReturnImage::paintEvent(QPaintEvent*)
{
    if (!HasPicture())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), *FPicture);
    const std::vector<TChartRing> rings = Rings();
    if (rings.empty())
        return;
    // A ring in its colour on a white halo, so that it shows on the density and on the lines.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(0.5, 0.5);
    painter.setBrush(Qt::NoBrush);
    for (const TChartRing& ring : rings) {
        painter.setPen(QPen(QColor(255, 255, 255, 220), 4.5));
        painter.drawEllipse(ring.Centre, ring.Radius, ring.Radius);
        painter.setPen(QPen(ring.Color, 2.0));
        painter.drawEllipse(ring.Centre, ring.Radius, ring.Radius);
    }
}

}  // namespace pelmora
