#include "optimization/window/ChartExplorer.h"

#include <QEvent>
#include <QMouseEvent>
#include <cmath>

#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/results/window/ReportListView.h"
#include "widgets/PointerTip.h"

namespace pelmora {

TChartExplorer::TChartExplorer(TRiskReturnImage* image, TSceneSource scene, TSelection selected, TChooser choose)
    : QObject(image), FImage(image), FScene(std::move(scene)), FSelected(std::move(selected)),
      FChoose(std::move(choose)), FTip(new TPointerTip(image))
{
    FImage->setMouseTracking(true);
    FImage->installEventFilter(this);
    FImage->SetRingSource([this] { return Rings(); });
}

TChartExplorer::~TChartExplorer() = default;

void TChartExplorer::AddTable(TReportListView* table)
{
    FTables.push_back(table);
    table->viewport()->setMouseTracking(true);
    table->viewport()->installEventFilter(this);
}

QString TChartExplorer::TipText() const { return FTip->isVisible() ? FTip->text() : QString(); }

void TChartExplorer::Reset()
{
    FTip->hide();
    SetPointedAsset(std::nullopt);
}

bool TChartExplorer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FImage) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            PointerOnChart(mouse->position().toPoint(), mouse->globalPosition().toPoint());
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            FTip->hide();
            if (mouse->button() == Qt::LeftButton && FImage->HasPicture()) {
                const QPoint at = mouse->position().toPoint();
                if (std::optional<TFrontierPortfolio> portfolio = FrontierPortfolioAt(FScene(), at.x(), at.y()))
                    FChoose(*portfolio);
            }
            break;
        }
        case QEvent::Leave:
        case QEvent::Hide:
            FTip->hide();
            break;
        default:
            break;
        }
        return false;
    }
    for (TReportListView* table : FTables)
        if (watched == table->viewport() && event->type() == QEvent::MouseMove)
            PointerOnTable(table, static_cast<QMouseEvent*>(event)->position().toPoint());
    return false;
}

void TChartExplorer::PointerOnChart(const QPoint& position, const QPoint& global)
{
    if (!FImage->HasPicture()) {
        FTip->hide();
        return;
    }
    const TChartScene scene = FScene();
    if (position.x() >= scene.Width || position.y() >= scene.Height) {
        FTip->hide();
        return;
    }
    const TChartPlace place = ChartPlaceAt(scene, position.x(), position.y());
    SetPointedAsset(place.Kind == TChartPlaceKind::Asset ? std::optional<int32_t>(place.Asset) : std::nullopt);
    FTip->ShowAt(global, QString::fromStdString(ChartPlaceText(scene, place)));
}

void TChartExplorer::PointerOnTable(TReportListView* table, const QPoint& position)
{
    const TChartScene scene = FScene();
    const int row = table->indexAt(position).row();
    const std::vector<TListRow>& rows = table->ListModel()->Rows();
    std::optional<int32_t> asset;
    if (scene.Group && row >= 0 && std::size_t(row) < rows.size())
        asset = AssetOfTableRow(rows[std::size_t(row)], *scene.Group);
    SetPointedAsset(asset);
}

void TChartExplorer::SetPointedAsset(std::optional<int32_t> asset)
{
    if (asset == FPointedAsset)
        return;
    FPointedAsset = asset;
    const TChartScene scene = FScene();
    const bool named = asset && scene.Group && *asset < scene.Group->FCount;
    for (TReportListView* table : FTables)
        table->ListModel()->SetHighlightedRow(named ? std::to_string(*asset + 1) : std::string(),
                                              named ? scene.Group->Item(*asset).FName : std::string());
    FImage->update();
}

std::vector<TChartRing> TChartExplorer::Rings() const
{
    std::vector<TChartRing> rings;
    const TChartScene scene = FScene();
    if (!scene.State || scene.Width <= 0 || scene.Height <= 0)
        return rings;
    const auto place = [&](double stdDev, double ret, double radius, const QColor& color) {
        const _POINTFLOAT p = RiskReturnToXYPixelFloat(*scene.State, scene.Width, scene.Height, stdDev, ret);
        // Only where it can be seen; a far-off position would only strain the painter.
        if (std::isfinite(p.x) && std::isfinite(p.y) && p.x > -radius && p.y > -radius && p.x < scene.Width + radius &&
            p.y < scene.Height + radius)
            rings.push_back({QPointF(p.x, p.y), radius, color});
    };
    const TAssetGroup* g = scene.Group;
    if (FPointedAsset && g && *FPointedAsset < g->FCount && *FPointedAsset < g->FMeanReturns.FRowCount &&
        *FPointedAsset < g->FCovariances.FRowCount) {
        const int32_t i = *FPointedAsset;
        place(std::sqrt(g->FCovariances.FData[i][i]), g->FMeanReturns.FData[i][0], AssetRingRadius, AssetRingColor());
    }
    if (const std::optional<TFrontierPortfolio>& selected = FSelected())
        place(selected->StdDev, selected->Return, SelectionRingRadius, SelectionRingColor());
    return rings;
}

}  // namespace pelmora
