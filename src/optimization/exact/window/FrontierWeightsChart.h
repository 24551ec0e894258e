#pragma once
// The tab "Frontier weights" of the optimisation window: the weights along the exact frontier as
// stacked areas over the std. dev., with the turning points as thin lines, the maximum-Sharpe and
// the selected portfolios marked, and a legend of the assets. The pointer shows the weights of
// the portfolio under it; a click chooses that portfolio.
#include <QImage>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "model/Parameters.h"
#include "optimization/exact/core/ExactFrontier.h"
#include "optimization/exact/core/FrontierWeights.h"

class QMenu;
class QAction;

namespace pelmora {

class TFrontierWeightsChart : public QWidget {
    Q_OBJECT
public:
    explicit TFrontierWeightsChart(QWidget* parent = nullptr);

    // The frontier to show (a copy is kept), the assets' names and the parameters that set the
    // axis units.
    void SetFrontier(const TExactFrontier& frontier, const std::vector<std::string>& names, const TParameters& params);
    void SetSelected(const std::optional<TFrontierPortfolio>& selected);

    const TFrontierWeightsGeometry& Geometry() const { return FGeometry; }
    // The plot area (without axes and legend) at the widget's size, and the horizontal position
    // of a std. dev. in axis units within it.
    QRectF PlotArea() const { return PlotAreaIn(rect()); }
    double PixelOfX(double x) const;
    // The efficient portfolio under a point of the widget; none outside the plot area.
    std::optional<TFrontierPortfolio> PortfolioAt(QPoint point) const;
    // The text the pointer shows over that point; empty outside the plot area.
    QString TooltipAt(QPoint point) const;

    // The chart as drawn at the given size, as a picture and as an SVG drawing.
    QImage Picture(QSize size) const;
    QByteArray Svg() const;
    QMenu* PopupMenu() const { return FMenu; }
    QAction* SaveFrontierAction() const { return FSaveFrontier; }

signals:
    // A click on the plot: the portfolio there.
    void PortfolioClicked(const pelmora::TFrontierPortfolio& portfolio);

public slots:
    void CopyChartToClipboard();
    void SaveChartAs();
    void SaveFrontierAs();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF PlotAreaIn(const QRect& area) const;
    double PixelOfXIn(const QRectF& plot, double x) const;
    double XOfPixel(const QRectF& plot, double pixel) const;
    void Draw(QPainter& painter, const QRect& area) const;

    TExactFrontier FFrontier;
    std::vector<std::string> FNames;
    TParameters FParams;
    TFrontierWeightsGeometry FGeometry;
    std::optional<TFrontierPortfolio> FSelected;
    std::optional<double> FHoverX;  // the std. dev. under the pointer, in axis units
    QMenu* FMenu = nullptr;
    QAction* FSaveFrontier = nullptr;
};

}  // namespace pelmora
