#include "optimization/window/ChartLegendStrip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "model/Parameters.h"

namespace pelmora {

TChartLegendStrip::TChartLegendStrip(const TParameters& params, QWidget* parent) : QWidget(parent), FParams(params)
{
    setObjectName(QStringLiteral("ChartLegendStrip"));
    setFixedHeight(StripHeight);
    Refresh(false);
}

void TChartLegendStrip::Refresh(bool limitsInForce)
{
    FItems = ChartLegendItems(FParams, limitsInForce);
    update();
}

void TChartLegendStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    DrawChartLegend(painter, QRectF(rect()).adjusted(4, 0, -4, 0), FParams, FItems);
}

bool TChartLegendStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        for (const TChartLegendItem& item : FItems)
            if (item.Place.contains(at)) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), item.Meaning, this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace pelmora
