#pragma once
// The pointer on the optimisation window's chart and tables: a tooltip that follows it over the
// chart and says what lies there, a click on the exact frontier that chooses the efficient
// portfolio there, and the asset pointed at, on its mark or on its row in a table, highlighted
// in the tables and ringed on the chart. Rings mark the selected portfolio as well; they are
// drawn over the picture, never into it.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "optimization/chart/core/ChartPointer.h"
#include "optimization/exact/core/FrontierExplorer.h"
#include "optimization/window/RiskReturnImage.h"

namespace pelmora {

class TPointerTip;
class TReportListView;

class TChartExplorer : public QObject {
public:
    // The chart as it is shown, asked whenever the pointer moves or the rings are drawn.
    using TSceneSource = std::function<TChartScene()>;
    using TSelection = std::function<const std::optional<TFrontierPortfolio>&()>;
    using TChooser = std::function<void(const TFrontierPortfolio&)>;

    TChartExplorer(TRiskReturnImage* image, TSceneSource scene, TSelection selected, TChooser choose);
    ~TChartExplorer() override;

    // A table whose asset rows follow the asset pointed at and point at it themselves.
    void AddTable(TReportListView* table);

    // The tooltip's text, empty while it is hidden.
    QString TipText() const;
    // The asset pointed at on the chart or in a table; none when the pointer last moved over a
    // place without one.
    std::optional<int32_t> PointedAsset() const { return FPointedAsset; }
    // Forgets the asset pointed at (other prices are loaded) and hides the tooltip.
    void Reset();

    // The ring of the selected portfolio and that of the asset pointed at.
    static constexpr double SelectionRingRadius = 9.0;
    static constexpr double AssetRingRadius = 7.0;
    static QColor SelectionRingColor() { return QColor(0x00, 0x80, 0x00); }
    static QColor AssetRingColor() { return QColor(0x00, 0x60, 0xFF); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PointerOnChart(const QPoint& position, const QPoint& global);
    void PointerOnTable(TReportListView* table, const QPoint& position);
    void SetPointedAsset(std::optional<int32_t> asset);
    std::vector<TChartRing> Rings() const;

    TRiskReturnImage* FImage;
    TSceneSource FScene;
    TSelection FSelected;
    TChooser FChoose;
    TPointerTip* FTip;
    std::vector<TReportListView*> FTables;
    std::optional<int32_t> FPointedAsset;
};

}  // namespace pelmora
