#pragma once
// The legend strip under the optimisation chart: one line naming the density's colour scale, the
// asset marks, Rf, ORP and the capital allocation line, the frontiers and the exact optima, each
// with its symbol; the pointer over an item shows what it means.
#include <QWidget>
#include <vector>

#include "optimization/chart/draw/ChartLegend.h"

namespace pelmora {

class TParameters;

class TChartLegendStrip : public QWidget {
public:
    // The strip's height in pixels, whatever the font.
    static constexpr int StripHeight = 20;

    explicit TChartLegendStrip(const TParameters& params, QWidget* parent = nullptr);

    // The items anew from the parameters; `limitsInForce` adds the frontier without limits.
    void Refresh(bool limitsInForce);
    const std::vector<TChartLegendItem>& Items() const { return FItems; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    const TParameters& FParams;
    std::vector<TChartLegendItem> FItems;
};

}  // namespace pelmora
