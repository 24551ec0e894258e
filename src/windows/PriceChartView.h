#pragma once
// The prices chart of the data browser: one line series of an asset's prices on a date axis.
//
// Zoom: dragging with the left mouse button from left to right zooms into the rectangle; the
// mouse wheel zooms in and out about the pointer. Dragging from right to left, a double click,
// Home and Escape show the whole series again. The right button opens the context menu. Zooming
// is animated for series of up to AnimatedZoomPointLimit points.
//
// The axes' numbers and dates follow the user's locale. The value axis has its ticks on round
// numbers (the whole series widened to them, a zoomed view at round steps inside it), the date
// axis as many ticks as it has different dates to show. A missing price (NaN) leaves a gap in the
// line. Hovering over the line shows the date and price.
#include <QChartView>
#include <QList>
#include <QPointF>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace pelmora {

class TPriceChartView : public QChartView {
public:
    static QColor LineColor() { return QColor(255, 0, 0); }
    // The longest series whose zoom is animated; longer ones jump to the new view.
    static constexpr qsizetype AnimatedZoomPointLimit = 4000;
    // The mouse wheel zooms by this factor per notch.
    static constexpr double WheelZoomFactor = 1.25;

    explicit TPriceChartView(QWidget* parent = nullptr);

    // The line; where prices are missing, the part before the first gap (Segments() has all).
    QLineSeries* Series() const { return FSeries; }
    // The parts of the line between gaps, in date order; Series() is the first.
    QList<QLineSeries*> Segments() const;
    QString Title() const;
    void SetTitle(const QString& title);
    // Replaces the whole series: x in milliseconds since the epoch, ascending, y NaN where the
    // price is missing (a gap in the line); then shows the whole series (undoing any zoom).
    void SetPoints(const QList<QPointF>& points);
    // Shows the whole series.
    void ResetZoom();
    // True while the view shows less than the whole series.
    bool IsZoomed() const;
    // Zooms by the factor (above 1 in, below 1 out) keeping the point under `position`, in
    // the view's coordinates, where it is; never further out than the whole series.
    void ZoomAbout(QPointF position, double factor);

    // The chart as an image at its current size.
    QImage ChartImage();
    // The chart as an SVG drawing at its current size.
    QByteArray ChartSvg();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowPointHint(const QPointF& point, bool state);
    void FitAxes();
    void StyleSegment(QLineSeries* segment);
    QLineSeries* NewSegment();
    // Round value ticks for the range shown; date ticks that show each date once.
    void UpdateValueTicks();
    void UpdateDateTicks();

    QLineSeries* FSeries;
    QList<QLineSeries*> FMoreSegments;  // the parts after gaps
    QDateTimeAxis* FAxisX;
    QValueAxis* FAxisY;
    // The whole series: the axes' ranges when nothing is zoomed.
    qint64 FFullFirst = 0, FFullLast = 0;
    double FFullMinY = 0.0, FFullMaxY = 0.0;
    QPoint FPressPosition;
};

}  // namespace pelmora
