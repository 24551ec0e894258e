#include "optimization/window/RiskReturnImage.h"

#include <QPainter>

namespace pelmora {

TRiskReturnImage::TRiskReturnImage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

void TRiskReturnImage::SetPicture(const QImage* picture)
{
    FPicture = picture;
    update();
}

void TRiskReturnImage::paintEvent(QPaintEvent*)
{
    if (!HasPicture())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), *FPicture);
}

}  // namespace pelmora
