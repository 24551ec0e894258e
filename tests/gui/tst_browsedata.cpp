// The data browser: its grids, the prices chart, the copy commands and its placement.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLineSeries>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QRubberBand>
#include <QSet>
#include <QTabWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/AssetGroup.h"
#include "model/NumberFormat.h"
#include "support/MdiHost.h"
#include "support/SampleData.h"
#include "widgets/DayNumbers.h"
#include "widgets/ElidedLabel.h"
#include "windows/BrowseGridModel.h"
#include "windows/BrowseGridView.h"
#include "windows/BrowseSnapshot.h"
#include "windows/PriceChartView.h"
#include "windows/frm_browsedata.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {
// 2, 3 and 4 January 2012.
const std::vector<double> Days = {40910, 40911, 40912};

// A: 100 -> 99.5 (-0.5 %) -> 1234.5; B: 10 -> 11 -> 13.2 (+10 %, +20 %).
void FillTwoAssets(TAssetGroup& group)
{
    pelmora::test::FillAssetGroup(group, {"A", "B"}, Days, {{100.0, 99.5, 1234.5}, {10.0, 11.0, 13.2}});
}

// Formats with the current default QLocale, so expected date texts follow whatever locale a test
// has set.
QString ShortDate(double day) { return QLocale().toString(pelmora::DayNumberToDate(day), QLocale::ShortFormat); }
}  // namespace

// Each private slot is a test that QTEST_MAIN runs in declaration order; a slot ending in _data
// supplies the table rows for the test of the same name, which runs once per row.
class TestBrowseData : public QObject {
    Q_OBJECT

private slots:
    // Each inner list is one asset's prices on the three Days in order, so A is 100, 99.5 and
    // 1234.5 and B is 10, 11 and 13.2.
    void gridsOfTwoAssets();
    void cellFormats_data();
    void cellFormats();
    void missingCorrelationShowsNan();
    void copiedGridText();
    void gridMenuCopiesTheGridOfItsItem_data();
    void gridMenuCopiesTheGridOfItsItem();
    void chartCopyIsAPicture();
    void cutHeadersShowTheirWholeNameAsTooltip();
    void anotherAssetReplacesTitleSeriesAndZoom();
    void chartZoomCanBeUndone();
    void zoomIsAnimatedForSeriesThatStaySmooth();
    void chartAxesFollowTheLocale();
    void chartTicksAreRoundAndTheWholeViewComesBack();
    void shortSeriesShowsEachDateOnce();
    void chartMenuShowsTheWholeSeries();
    void missingPricesLeaveAGap();
    void opensCentredBelowTheRibbon();
    void noteLabelIsCutAtAWord();
    void largeDataOpensLazily();
    void snapshotSharesTheCorrelationsWithoutACopy();
    void screenshots();
};

// Builds the full window over two assets and checks titles, sizes, tab captions, the three grid
// models and the fixed pixel layout of the chart page and the prices page.
void TestBrowseData::gridsOfTwoAssets()
{
    TAssetGroup group;
    FillTwoAssets(group);
    TfrmBrowseData w(group);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Browse data"));
    QCOMPARE(w.size(), QSize(784, 512));
    QCOMPARE(w.property("helpContext").toInt(), 2000);
    QCOMPARE(w.PageControl()->currentIndex(), 0);
    QCOMPARE(w.PageControl()->tabText(3), QStringLiteral("Return correlations"));
    QCOMPARE(w.PageControl()->widget(3)->property("helpContext").toInt(), 2100);

    TBrowseGridModel* prices = w.PricesModel();
    // GridCellText takes (column, row), with row 0 and column 0 holding the headers: 4 rows are
    // the header plus three days, and 3 columns are the header plus two assets.
    QCOMPARE(prices->GridRowCount(), 4);
    QCOMPARE(prices->GridColumnCount(), 3);
    QCOMPARE(prices->GridCellText(0, 0), QStringLiteral("Dates\\Prices"));
    QCOMPARE(prices->GridCellText(1, 0), QStringLiteral("A"));
    QCOMPARE(prices->GridCellText(0, 1), ShortDate(Days[0]));
    // Column 2, row 3 is asset B on the third day: 13.2 shown with two decimals.
    QCOMPARE(prices->GridCellText(2, 3), QStringLiteral("13.20"));

    TBrowseGridModel* returns = w.ReturnsModel();
    QCOMPARE(returns->GridCellText(0, 0), QStringLiteral("Dates\\Returns"));
    // The first day has no earlier price, so its return is NaN for both assets and prints as
    // "NAN".
    QCOMPARE(returns->GridCellText(1, 1), QStringLiteral("NAN"));
    QCOMPARE(returns->GridCellText(2, 1), QStringLiteral("NAN"));

    TBrowseGridModel* correlations = w.CorrelationsModel();
    // A square matrix: the header plus one row and one column per asset.
    QCOMPARE(correlations->GridRowCount(), 3);
    QCOMPARE(correlations->GridColumnCount(), 3);
    QCOMPARE(correlations->GridCellText(0, 0), QStringLiteral("Assets"));
    QCOMPARE(correlations->GridCellText(0, 2), QStringLiteral("B"));
    QCOMPARE(correlations->CornerAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(prices->CornerAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // QAbstractItemModel::index excludes the header row and column, so (0,0) and (1,1) are the
    // diagonal cells; each shows 1.0000 on the green background, while the off-diagonal cell
    // checked below has no background at all.
    for (int i = 0; i < 2; ++i) {
        const QModelIndex diagonal = correlations->index(i, i);
        QCOMPARE(correlations->data(diagonal, Qt::DisplayRole).toString(), QStringLiteral("1.0000"));
        QCOMPARE(correlations->data(diagonal, Qt::BackgroundRole).value<QColor>(), QColor(190, 217, 151));
    }
    QVERIFY(!correlations->data(correlations->index(0, 1), Qt::BackgroundRole).isValid());
    // Row headers: names left-aligned in the correlations grid, dates right-aligned elsewhere.
    QCOMPARE(correlations->headerData(0, Qt::Vertical, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
    QCOMPARE(
        prices->headerData(0, Qt::Vertical, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
        Qt::AlignRight);
    QVERIFY(w.PricesGrid()->horizontalHeader()->font().bold());
    QVERIFY(w.PricesGrid()->verticalHeader()->font().bold());

    // The chart sits on page 0, which is current when the window opens, so its geometry is already
    // laid out.
    QCOMPARE(w.Chart()->geometry(), QRect(2, 1, 755, 421));
    QCOMPARE(w.AssetList()->geometry(), QRect(493, 439, 255, 21));
    // The prices grid lives on page 1; that page is made current before the grid's geometry is
    // compared.
    w.PageControl()->setCurrentIndex(1);
    QCOMPARE(w.PricesGrid()->geometry(), QRect(7, 8, 744, 451));
    // The header row is 22 pixels high, the header column 100 wide.
    QCOMPARE(w.PricesGrid()->horizontalHeader()->height(), 22);
    QCOMPARE(w.PricesGrid()->verticalHeader()->width(), 100);
}

// Rows give (column, row) in GridCellText order. The returns follow from the prices: 99.5 / 100 -
// 1 = -0.005 is -0.50 %, 1234.5 / 99.5 - 1 = 11.407 is 1,140.70 %, and 11 / 10 - 1 and 13.2 / 11 -
// 1 give 10 % and 20 %. Both assets rise from their first to their second return, so two points
// correlate fully, and the divisor n over n - 1 scales that by 1/2.
void TestBrowseData::cellFormats_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("price with thousands") << int(TBrowseGridModel::gkPrices) << 1 << 3 << "1,234.50";
    QTest::newRow("price two decimals") << int(TBrowseGridModel::gkPrices) << 1 << 2 << "99.50";
    QTest::newRow("negative half percent") << int(TBrowseGridModel::gkReturns) << 1 << 2 << "-0.50%";
    QTest::newRow("large return") << int(TBrowseGridModel::gkReturns) << 1 << 3 << "1,140.70%";
    QTest::newRow("ten percent") << int(TBrowseGridModel::gkReturns) << 2 << 2 << "10.00%";
    QTest::newRow("twenty percent") << int(TBrowseGridModel::gkReturns) << 2 << 3 << "20.00%";
    // Two pairwise returns: the population covariance over the sample deviations gives 1/2.
    QTest::newRow("off-diagonal correlation") << int(TBrowseGridModel::gkCorrelations) << 2 << 1 << "0.5000";
}

// Builds one grid model on its own, without the window, and checks that the cell text and the Qt
// model's display data agree. The model index is shifted by one in both directions because the Qt
// model leaves the header row and column to headerData. Every data cell must be right-aligned.
void TestBrowseData::cellFormats()
{
    QFETCH(int, kind);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, text);
    TAssetGroup group;
    FillTwoAssets(group);
    // The table column stores the kind as an int, so it is cast back to TKind here.
    TBrowseGridModel model{TBrowseGridModel::TKind(kind)};
    model.Fill(pelmora::TakeBrowseSnapshot(group));
    QCOMPARE(model.GridCellText(column, row), text);
    QCOMPARE(model.data(model.index(row - 1, column - 1), Qt::DisplayRole).toString(), text);
    QCOMPARE(model.data(model.index(row - 1, column - 1), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
}

void TestBrowseData::missingCorrelationShowsNan()
{
    TAssetGroup group;
    FillTwoAssets(group);
    // The NaN is written before the snapshot is taken, so the snapshot and the model see it.
    // Column 2, row 1 is the cell for B in row A, which is the element changed here.
    group.FCorrelations.FData[0][1] = std::numeric_limits<double>::quiet_NaN();
    TBrowseGridModel model(TBrowseGridModel::gkCorrelations);
    model.Fill(pelmora::TakeBrowseSnapshot(group));
    QCOMPARE(model.GridCellText(2, 1), QStringLiteral("NAN"));
}

// Copied grids are tab-separated, end every row, including the last, with CRLF, and carry the
// header row and column and the same number formatting as the screen (the 1,234.50 thousands
// separator).
void TestBrowseData::copiedGridText()
{
    TAssetGroup group;
    FillTwoAssets(group);
    TfrmBrowseData w(group);
    w.show();
    w.Copypricesmatrix1Click();
    const QString expected = QStringLiteral("Dates\\Prices\tA\tB\r\n") + ShortDate(Days[0]) +
                             QStringLiteral("\t100.00\t10.00\r\n") + ShortDate(Days[1]) +
                             QStringLiteral("\t99.50\t11.00\r\n") + ShortDate(Days[2]) +
                             QStringLiteral("\t1,234.50\t13.20\r\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);

    // The correlations copy is the symmetric matrix with the 0.5000 from cellFormats on both sides
    // of the diagonal.
    w.Copyreturncorrelations1Click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Assets\tA\tB\r\nA\t1.0000\t0.5000\r\nB\t0.5000\t1.0000\r\n"));
}

// Each row opens the shared menu from one grid and triggers the action for a different grid; the
// corner text that starts the clipboard text shows which grid was copied.
void TestBrowseData::gridMenuCopiesTheGridOfItsItem_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("corner");
    QTest::newRow("returns from the prices grid") << "grid_Prices"
                                                  << "Copyreturnsmatrix1"
                                                  << "Dates\\Returns";
    QTest::newRow("prices from the correlations grid") << "grid_Correlations"
                                                       << "Copypricesmatrix1"
                                                       << "Dates\\Prices";
    QTest::newRow("correlations from the returns grid") << "grid_Returns"
                                                        << "Copyreturncorrelations1"
                                                        << "Assets";
}

void TestBrowseData::gridMenuCopiesTheGridOfItsItem()
{
    QFETCH(QString, grid);
    QFETCH(QString, action);
    QFETCH(QString, corner);
    TAssetGroup group;
    FillTwoAssets(group);
    TfrmBrowseData w(group);
    w.show();
    // The window must be exposed before its context menu can become visible.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* view = w.findChild<TBrowseGridView*>(grid);
    QVERIFY(view);
    w.PageControl()->setCurrentWidget(view->parentWidget());
    // Emptying the clipboard first keeps a copy left over from an earlier test from satisfying the
    // checks below.
    QGuiApplication::clipboard()->clear();
    // Emitting the view's signal directly runs the window's menu handler without a real
    // right-click.
    emit view->customContextMenuRequested(QPoint(10, 10));
    QMenu* menu = w.GridMenu();
    // QTRY_VERIFY keeps processing events until the menu is visible or its timeout passes.
    QTRY_VERIFY(menu->isVisible());
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    // The separator action has empty text, and the last caption ends in a single ellipsis
    // character.
    QCOMPARE(captions, QStringList({"Copy prices &matrix", "Copy returns matrix", "Copy return correlations matrix", "",
                                    QString::fromUtf8("Save table &as\u2026")}));
    auto* item = w.findChild<QAction*>(action);
    QVERIFY(item);
    item->trigger();
    // Hides the menu so it does not stay open into the next data row.
    menu->hide();
    const QString text = QGuiApplication::clipboard()->text();
    QVERIFY2(text.startsWith(corner + u'\t'), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
}

// Copying the chart puts both a bitmap and an SVG drawing on the clipboard. The bitmap has the
// chart widget's size, and ChartSvg returns exactly the copied SVG bytes.
void TestBrowseData::chartCopyIsAPicture()
{
    TAssetGroup group;
    FillTwoAssets(group);
    TfrmBrowseData w(group);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.ChartMenu()->actions().value(0)->text(), QStringLiteral("Copy &prices chart"));
    w.Copypriceschart1Click();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QCOMPARE(image.size(), w.Chart()->size());
    // The drawing has the chart's size in pixels, as the picture has, and not in millimetres.
    const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
    // Only the opening <svg> tag is captured, so width and height attributes of nested elements
    // cannot match.
    const QRegularExpressionMatch root =
        QRegularExpression(QStringLiteral("<svg\\b[^>]*>")).match(QString::fromUtf8(svg));
    QVERIFY(root.hasMatch());
    // The leading space keeps attributes such as stroke-width from counting as the width.
    const QString width = QStringLiteral(" width=\"%1\"").arg(w.Chart()->width());
    const QString height = QStringLiteral(" height=\"%1\"").arg(w.Chart()->height());
    QVERIFY2(root.captured().contains(width) && root.captured().contains(height), qPrintable(root.captured()));
    QCOMPARE(w.Chart()->ChartSvg(), svg);
}

void TestBrowseData::cutHeadersShowTheirWholeNameAsTooltip()
{
    TAssetGroup group;
    const QString longName = QStringLiteral("Northwind Equity Income Fund");
    pelmora::test::FillAssetGroup(group, {longName.toStdString(), "B"}, Days,
                                  {{100.0, 99.5, 1234.5}, {10.0, 11.0, 13.2}});
    TfrmBrowseData w(group);
    // A fixed window size keeps the column widths predictable, so the long name is sure to be cut
    // while "B" fits.
    w.resize(900, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* tabs = w.findChild<QTabWidget*>();
    QVERIFY(tabs);
    for (const char* name : {"grid_Prices", "grid_Correlations"}) {
        auto* grid = w.findChild<TBrowseGridView*>(QString::fromLatin1(name));
        QVERIFY2(grid, name);
        tabs->setCurrentWidget(grid->parentWidget());
        QVERIFY(QTest::qWaitForWindowExposed(grid));
        QHeaderView* header = grid->horizontalHeader();
        // Sends a tooltip help event to the middle of a header section, in viewport coordinates,
        // and returns the tooltip text, or an empty string when no tooltip appears.
        const auto tipAt = [&](QHeaderView* h, int section) {
            QToolTip::hideText();  // a tooltip fades out: wait until it has gone
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
                return QStringLiteral("(the last tooltip stayed)");
            // sectionViewportPosition accounts for scrolling, so the point stays inside the
            // section even when the header is scrolled.
            const int middle = h->sectionViewportPosition(section) + h->sectionSize(section) / 2;
            const QPoint at =
                h->orientation() == Qt::Horizontal ? QPoint(middle, h->height() / 2) : QPoint(h->width() / 2, middle);
            QHelpEvent help(QEvent::ToolTip, at, h->viewport()->mapToGlobal(at));
            QApplication::sendEvent(h->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // The long name does not fit its column: the tooltip gives all of it; the short one fits.
        QCOMPARE(tipAt(header, 0), longName);
        QCOMPARE(tipAt(header, 1), QString());
        // Widened to fit, it needs none.
        header->resizeSection(0, QFontMetrics(header->font()).horizontalAdvance(longName) + 40);
        QCOMPARE(tipAt(header, 0), QString());
        // Only the correlations grid has asset names down the side; the prices grid has dates
        // there.
        if (QByteArray(name) == "grid_Correlations")
            QCOMPARE(tipAt(grid->verticalHeader(), 0), longName);  // the names down the side, too
    }
    QToolTip::hideText();
}

// Picking another asset in the list rebuilds the chart's title and series from that asset's prices
// and drops any zoom.
void TestBrowseData::anotherAssetReplacesTitleSeriesAndZoom()
{
    TAssetGroup group;
    FillTwoAssets(group);
    TfrmBrowseData w(group);
    w.show();
    TPriceChartView* chart = w.Chart();
    QCOMPARE(w.AssetList()->count(), 2);
    QCOMPARE(w.AssetList()->currentText(), QStringLiteral("A"));
    QCOMPARE(chart->Title(), QStringLiteral("'A' historical prices"));
    QCOMPARE(chart->Series()->count(), 3);
    QCOMPARE(chart->Series()->at(2).y(), 1234.5);
    // The price line is drawn in pure red.
    QCOMPARE(chart->Series()->pen().color(), QColor(255, 0, 0));

    // Zooms through the QChart API in chart coordinates, so the zoomed state exists before the
    // asset changes.
    chart->chart()->zoomIn(QRectF(QPointF(100, 100), QSizeF(50, 50)));
    QVERIFY(chart->chart()->isZoomed());

    w.AssetList()->setCurrentIndex(1);
    QCOMPARE(chart->Title(), QStringLiteral("'B' historical prices"));
    QCOMPARE(chart->Series()->count(), 3);
    QCOMPARE(chart->Series()->at(0).y(), 10.0);
    QCOMPARE(chart->Series()->at(2).y(), 13.2);
    // Dates are placed on the time axis at their own day.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(chart->Series()->at(1).x())).date(), QDate(2012, 1, 3));
    QVERIFY(!chart->chart()->isZoomed());
}

namespace {
// A point of the chart's plot area, given as fractions of its width and height from its
// top-left corner, in the coordinates of the view's viewport.
QPoint PlotPoint(TPriceChartView* view, double fx, double fy)
{
    // Plot-area fractions become chart coordinates, then pass through the scene to the view.
    const QRectF plot = view->chart()->plotArea();
    const QPointF p(plot.left() + fx * plot.width(), plot.top() + fy * plot.height());
    return view->mapFromScene(view->chart()->mapToScene(p));
}

// The move to the midpoint gives the view a motion event between press and release, as a real drag
// does.
void Drag(TPriceChartView* view, QPoint from, QPoint to)
{
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), (from + to) / 2);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
}

void Wheel(TPriceChartView* view, QPoint at, int delta)
{
    // The angle delta is vertical only; by Qt's convention 120 is one notch of a standard wheel,
    // and a positive value turns away from the user.
    QWheelEvent wheel(QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
}

// First and Last are the time axis limits in milliseconds since the epoch; Bottom and Top are the
// value axis limits.
struct TRanges {
    double First, Last, Bottom, Top;
};

TRanges Ranges(TPriceChartView* view)
{
    // The first horizontal axis is taken as a QDateTimeAxis and the first vertical one as a
    // QValueAxis.
    auto* x = qobject_cast<QDateTimeAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
    auto* y = qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).value(0));
    return {double(x->min().toMSecsSinceEpoch()), double(x->max().toMSecsSinceEpoch()), y->min(), y->max()};
}

// The texts of the chart's axis labels.
QStringList AxisLabels(TPriceChartView* view)
{
    // Every visible text item in the scene is collected, not only tick labels, so callers filter
    // the list by pattern.
    QStringList labels;
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            labels << text->toPlainText();
    return labels;
}
}  // namespace

// The first two arguments of FillRandomWalk give the asset and day counts, as largeDataOpensLazily
// shows; here two assets over 300 days.
void TestBrowseData::chartZoomCanBeUndone()
{
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 2, 300, 5);
    TfrmBrowseData w(group);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TPriceChartView* view = w.Chart();
    const TRanges whole = Ranges(view);
    QVERIFY(!view->IsZoomed());

    // Left to right: into the rectangle.
    auto zoomIn = [&] {
        Drag(view, PlotPoint(view, 0.25, 0.25), PlotPoint(view, 0.75, 0.75));
        const TRanges zoomed = Ranges(view);
        QVERIFY(view->IsZoomed());
        QVERIFY(zoomed.First > whole.First && zoomed.Last < whole.Last);
        QVERIFY(zoomed.Bottom > whole.Bottom && zoomed.Top < whole.Top);
    };
    // Exact equality is required, so each way of undoing a zoom must restore the very same axis
    // limits, not just close ones.
    const auto isWhole = [&] {
        const TRanges r = Ranges(view);
        return !view->IsZoomed() && r.First == whole.First && r.Last == whole.Last && r.Bottom == whole.Bottom &&
               r.Top == whole.Top;
    };

    zoomIn();
    // A drag from right to left undoes the zoom instead of zooming, and the rubber band must not
    // stay on screen.
    Drag(view, PlotPoint(view, 0.7, 0.3), PlotPoint(view, 0.3, 0.6));  // right to left
    QVERIFY(isWhole());
    QVERIFY(!view->findChild<QRubberBand*>()->isVisible());

    zoomIn();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, PlotPoint(view, 0.5, 0.5));
    QVERIFY(isWhole());

    for (Qt::Key key : {Qt::Key_Home, Qt::Key_Escape}) {
        zoomIn();
        // The view needs focus for the key press to reach it.
        view->setFocus();
        QTest::keyClick(view, key);
        QVERIFY(isWhole());
    }

    // A click zooms nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, PlotPoint(view, 0.5, 0.5));
    QVERIFY(isWhole());

    // The wheel zooms about the pointer: the date under it stays where it is.
    const QPoint at = PlotPoint(view, 0.2, 0.5);
    const QRectF plot = view->chart()->plotArea();
    // The pointer's fraction is measured back from its integer pixel position, not taken as 0.2,
    // so pixel rounding does not move the expected date.
    const double fx = (view->chart()->mapFromScene(view->mapToScene(at)).x() - plot.left()) / plot.width();
    Wheel(view, at, 120);
    const TRanges in = Ranges(view);
    QVERIFY(view->IsZoomed());
    // One notch shrinks the time range by WheelZoomFactor: the zoomed width times the factor gives
    // the whole width again, within 2 ms.
    QVERIFY(std::abs((in.Last - in.First) * TPriceChartView::WheelZoomFactor - (whole.Last - whole.First)) < 2);
    const double before = whole.First + fx * (whole.Last - whole.First);
    // The date under the pointer is computed from the same fraction before and after; a zoom about
    // the pointer keeps it fixed.
    const double after = in.First + fx * (in.Last - in.First);
    QVERIFY2(std::abs(after - before) < 2, qPrintable(QString::number(after - before)));
    Wheel(view, at, 120);
    QVERIFY(Ranges(view).Last - Ranges(view).First < in.Last - in.First);
    // Out again, and no further than the whole series.
    Wheel(view, at, -240);
    QVERIFY(isWhole());
    Wheel(view, at, -120);
    QVERIFY(isWhole());

    // The right button opens the context menu and zooms nothing.
    zoomIn();
    // The zoomed ranges are recorded so the right-click can be shown to leave them unchanged.
    const TRanges zoomed = Ranges(view);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, PlotPoint(view, 0.5, 0.5));
    QCOMPARE(Ranges(view).First, zoomed.First);
    QCOMPARE(Ranges(view).Top, zoomed.Top);
}

void TestBrowseData::zoomIsAnimatedForSeriesThatStaySmooth()
{
    TAssetGroup group;
    // One point more than AnimatedZoomPointLimit; the false flag is passed on as given.
    pelmora::test::FillRandomWalk(group, 1, int(TPriceChartView::AnimatedZoomPointLimit) + 1, 3, false);
    TfrmBrowseData w(group);
    w.show();
    QCOMPARE(w.Chart()->Series()->count(), TPriceChartView::AnimatedZoomPointLimit + 1);
    // Above the limit, zooming is not animated at all.
    QCOMPARE(w.Chart()->chart()->animationOptions(), QChart::NoAnimation);

    QList<QPointF> points = w.Chart()->Series()->points();
    // Trimming to exactly the limit turns series animation on, so the limit is inclusive.
    points.resize(TPriceChartView::AnimatedZoomPointLimit);
    w.Chart()->SetPoints(points);
    QVERIFY(w.Chart()->chart()->animationOptions().testFlag(QChart::SeriesAnimations));
    // The axes jump to their round ticks; only the line is animated.
    QVERIFY(!w.Chart()->chart()->animationOptions().testFlag(QChart::GridAxisAnimations));
}

void TestBrowseData::chartAxesFollowTheLocale()
{
    // The default locale is saved so it can be restored after the test changes it.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The app's own number formatting is switched together with QLocale, since grid cells and axis
    // labels use one or the other.
    pelmora::SetFormatSettings(pelmora::TFormatSettings::German());
    TAssetGroup group;
    pelmora::test::FillAssetGroup(group, {"A"}, {40910, 40911, 40912, 40913}, {{1180.25, 1210.5, 1234.5, 1199.75}});
    {
        TfrmBrowseData w(group);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Waits two animation durations so the axis labels show their final values.
        QTest::qWait(2 * w.Chart()->chart()->animationDuration());  // the axes settle
        // Column 1, row 3 is 1234.5, printed with a dot for thousands and a comma for decimals.
        QCOMPARE(w.PricesModel()->GridCellText(1, 3), QStringLiteral("1.234,50"));
        const QStringList labels = AxisLabels(w.Chart());
        const QRegularExpression german(QStringLiteral("^\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
        const QRegularExpression english(QStringLiteral("^\\d+(,\\d{3})*\\.\\d{2}$"));
        const QRegularExpression germanDate(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{2}$"));
        QVERIFY2(labels.filter(german).size() >= 3, qPrintable(labels.join(u' ')));
        // Prices from 1180.25 to 1234.5 put several ticks above 1000, so at least two labels must
        // carry a thousands dot.
        QVERIFY2(labels.filter(QRegularExpression(QStringLiteral("^1\\.\\d{3},\\d{2}$"))).size() >= 2,
                 qPrintable(labels.join(u' ')));
        // Not one label may use the English number form, and at least one date label must read as
        // day.month.year with two digits each.
        QVERIFY2(labels.filter(english).isEmpty(), qPrintable(labels.join(u' ')));
        QVERIFY2(!labels.filter(germanDate).isEmpty(), qPrintable(labels.join(u' ')));
    }
    QLocale::setDefault(before);
    pelmora::SetFormatSettings(pelmora::TFormatSettings::English());
}

namespace {
// The value axis's labels as numbers (two decimals or more, English), in order.
QList<double> ValueLabels(TPriceChartView* view)
{
    // Keeps labels in the English form with at least two decimals, which leaves out dates and the
    // title, strips the thousands commas and sorts the values ascending.
    QList<double> values;
    for (const QString& label :
         AxisLabels(view).filter(QRegularExpression(QStringLiteral("^-?\\d+(,\\d{3})*\\.\\d{2,}$")))) {
        QString plain = label;
        values << plain.remove(u',').toDouble();
    }
    std::sort(values.begin(), values.end());
    return values;
}

// True when every value is a whole multiple of one step of 1, 2 or 5 times a power of ten.
bool OnRoundSteps(const QList<double>& values)
{
    // The step is taken from the two smallest labels; fewer than two labels cannot show a step.
    if (values.size() < 2)
        return false;
    const double step = values[1] - values[0];
    // The 1e-9 keeps a step of exactly 100 from landing on power 10 when log10 comes out just
    // under 2. A step of 20 gives power 10 and factor 2, which passes; a step of 25 gives factor
    // 2.5, which fails.
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double factor = step / power;
    if (std::abs(factor - 1) > 1e-6 && std::abs(factor - 2) > 1e-6 && std::abs(factor - 5) > 1e-6)
        return false;
    // Each label must then be a whole multiple of the step: 20, 40 and 60 over a step of 20 give
    // 1, 2 and 3.
    for (double v : values)
        if (std::abs(v / step - std::round(v / step)) > 1e-6)
            return false;
    return true;
}
}  // namespace

// The whole series shows on round numbers (20 to 80 for prices from 21.3 to 78.9), zoomed views
// tick at round steps, and undoing a zoom brings back exactly the first view.
void TestBrowseData::chartTicksAreRoundAndTheWholeViewComesBack()
{
    TAssetGroup group;
    pelmora::test::FillAssetGroup(group, {"A"}, {40910, 40911, 40912, 40913, 40914, 40915},
                                  {{21.3, 35.7, 78.9, 52.4, 44.1, 60.2}});
    TfrmBrowseData w(group);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TPriceChartView* view = w.Chart();
    QTest::qWait(2 * view->chart()->animationDuration());
    const TRanges whole = Ranges(view);
    QCOMPARE(whole.Bottom, 20.0);
    QCOMPARE(whole.Top, 80.0);
    const QList<double> first = ValueLabels(view);
    QVERIFY2(OnRoundSteps(first), qPrintable(AxisLabels(view).join(u' ')));
    QCOMPARE(first.front(), 20.0);
    // The top label may be 70 or 80, depending on which round step the axis picks.
    QVERIFY(first.back() >= 70.0);

    for (int i = 0; i < 3; ++i) {
        // Each drag zooms further into the view the previous one left, with shifted corners, so
        // the steps are checked at several scales.
        Drag(view, PlotPoint(view, 0.13 + 0.1 * i, 0.21), PlotPoint(view, 0.71, 0.67 - 0.1 * i));
        QTest::qWait(2 * view->chart()->animationDuration());
        QVERIFY(view->IsZoomed());
        const QList<double> zoomed = ValueLabels(view);
        QVERIFY2(OnRoundSteps(zoomed), qPrintable(AxisLabels(view).join(u' ')));
    }
    view->ResetZoom();
    QTest::qWait(2 * view->chart()->animationDuration());
    const TRanges again = Ranges(view);
    QCOMPARE(again.Bottom, whole.Bottom);
    QCOMPARE(again.Top, whole.Top);
    QCOMPARE(again.First, whole.First);
    QCOMPARE(again.Last, whole.Last);
    // After the reset the tick labels must match the first ones exactly, not just the axis limits.
    QCOMPARE(ValueLabels(view), first);
}

// Five days of prices show five different dates on the time axis, never one date twice.
void TestBrowseData::shortSeriesShowsEachDateOnce()
{
    // Each pass builds consecutive days from one fixed start, with prices cycling 10, 11 and 12.
    for (int days : {2, 3, 5, 8, 40}) {
        TAssetGroup group;
        std::vector<double> dates, prices;
        for (int d = 0; d < days; ++d) {
            dates.push_back(43831 + d);
            prices.push_back(10 + d % 3);
        }
        pelmora::test::FillAssetGroup(group, {"A"}, dates, {prices});
        TfrmBrowseData w(group);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(2 * w.Chart()->chart()->animationDuration());
        QStringList dateTexts;
        // Candidates reach one day before and one day after the data, so labels just outside the
        // range are counted too and checked for repeats.
        for (int d = -1; d <= days; ++d)
            dateTexts << ShortDate(43831 + d);
        QStringList labels;
        for (const QString& label : AxisLabels(w.Chart()))
            if (dateTexts.contains(label))
                labels << label;
        // At least two labels, or one per day when there are fewer days; any repeat fails the QSet
        // size check below it.
        QVERIFY2(labels.size() >= std::min(days, 2), qPrintable(AxisLabels(w.Chart()).join(u' ')));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
        // For up to seven days, every day must be labelled exactly once.
        if (days <= 7) {
            QCOMPARE(labels.size(), days);
        }
    }
}

// The chart's menu undoes a zoom with "Show whole series" (Home).
void TestBrowseData::chartMenuShowsTheWholeSeries()
{
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 1, 200, 4);
    TfrmBrowseData w(group);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* whole = w.findChild<QAction*>(QStringLiteral("Showwholeseries1"));
    QVERIFY(whole && w.ChartMenu()->actions().contains(whole));
    QCOMPARE(whole->text(), QStringLiteral("Show &whole series"));
    QCOMPARE(whole->shortcut(), QKeySequence(Qt::Key_Home));
    const TRanges first = Ranges(w.Chart());
    Drag(w.Chart(), PlotPoint(w.Chart(), 0.2, 0.2), PlotPoint(w.Chart(), 0.6, 0.6));
    QVERIFY(w.Chart()->IsZoomed());
    // Emitting aboutToShow runs the menu's enabling logic without opening it: the action is on
    // while zoomed and off once the whole series is shown.
    emit w.ChartMenu()->aboutToShow();
    QVERIFY(whole->isEnabled());
    whole->trigger();
    QVERIFY(!w.Chart()->IsZoomed());
    QCOMPARE(Ranges(w.Chart()).Bottom, first.Bottom);
    emit w.ChartMenu()->aboutToShow();
    QVERIFY(!whole->isEnabled());
}

// A missing price is a gap in the line, never a price of 0; a price alone between two gaps is a
// dot.
void TestBrowseData::missingPricesLeaveAGap()
{
    // The prices split into runs at the NaNs: 50 and 51, then 52 alone, then 54 alone, giving
    // three segments of 2, 1 and 1 points.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TAssetGroup group;
    pelmora::test::FillAssetGroup(group, {"Listed later"}, {40910, 40911, 40912, 40913, 40914, 40915, 40916, 40917},
                                  {{nan, nan, 50, 51, nan, 52, nan, 54}});
    TfrmBrowseData w(group);
    w.show();
    const QList<QLineSeries*> segments = w.Chart()->Segments();
    QCOMPARE(segments.size(), 3);
    // The first segment is the series the chart exposes as Series().
    QCOMPARE(segments[0], w.Chart()->Series());
    QCOMPARE(segments[0]->count(), 2);
    QCOMPARE(segments[1]->count(), 1);
    QCOMPARE(segments[2]->count(), 1);
    // A run of two or more points is drawn as a line without markers, while a lone point shows its
    // marker so it stays visible.
    QVERIFY(!segments[0]->pointsVisible());
    QVERIFY(segments[1]->pointsVisible());
    for (QLineSeries* segment : segments) {
        QCOMPARE(segment->pen().color(), QColor(255, 0, 0));
        for (const QPointF& p : segment->points())
            QVERIFY(p.y() >= 50);
    }
    // With the lowest price at 50, a bottom of at least 40 shows that no gap was drawn as 0.
    QVERIFY(Ranges(w.Chart()).Bottom >= 40);  // no line down to 0
}

// The window opens at its fixed size, centred in the host's main window with the 100 pixels taken
// off the height before halving, and clamped at 0. For an outer frame of 800 by 540, that gives x
// = (1200 - 800) / 2 = 200 and y = (900 - 540 - 100) / 2 = 130.
void TestBrowseData::opensCentredBelowTheRibbon()
{
    TAssetGroup group;
    FillTwoAssets(group);
    pelmora::test::TMdiHost host({1200, 900}, 100);
    QVERIFY(QTest::qWaitForWindowExposed(&host.Main));
    auto* w = new TfrmBrowseData(group);
    QMdiSubWindow* sub = host.Open(w);
    QCOMPARE(w->size(), QSize(784, 512));
    const QSize client = host.Main.size();
    const QSize outer = sub->frameGeometry().size();
    QCOMPARE(sub->pos(), QPoint(std::max(0, (client.width() - outer.width()) / 2),
                                std::max(0, (client.height() - outer.height() - 100) / 2)));
    sub->close();
}

void TestBrowseData::noteLabelIsCutAtAWord()
{
    const QString note = QStringLiteral("Note: Correlations are calculated employing pairwise samples.");
    const QFontMetrics metrics{QFont()};
    // With room for everything, the text comes back unchanged.
    QCOMPARE(TWordElidedLabel::ElidedText(note, metrics, 10000), note);
    // The width fits "Note: Correlations ar", so the cut falls back to the last whole word and
    // adds the ellipsis.
    const int width = metrics.horizontalAdvance(QStringLiteral("Note: Correlations ar"));
    const QString shown = TWordElidedLabel::ElidedText(note, metrics, width);
    QCOMPARE(shown, QStringLiteral("Note: Correlations…"));
}

// The browser's snapshot shares the group's correlation matrix (N x N doubles) instead of copying
// it, and keeps it when the group is cleared or replaced.
void TestBrowseData::snapshotSharesTheCorrelationsWithoutACopy()
{
    TAssetGroup group;
    FillTwoAssets(group);
    TfrmBrowseData w(group);
    w.show();
    const auto snapshot = pelmora::TakeBrowseSnapshot(group);
    // Equal pointers show that the snapshot holds the group's own matrix storage and no copy of
    // it.
    QCOMPARE(snapshot->Correlations.get(), group.FCorrelations.SharedElements().get());
    const QString shown = w.CorrelationsModel()->GridText();
    QVERIFY(shown.contains(QStringLiteral("1.0000")));

    TAssetGroup next;
    pelmora::test::FillAssetGroup(next, {"X", "Y", "Z"}, Days, {{1, 2, 3}, {3, 1, 2}, {2, 2, 1}});
    // Replacing the group's data and then clearing it must leave the window's correlations
    // unchanged, since the window reads its snapshot.
    group.TakeLoadedDataFrom(next);
    QCOMPARE(w.CorrelationsModel()->GridText(), shown);
    group.Clear();
    QCOMPARE(w.CorrelationsModel()->GridText(), shown);
    double value = 0;
    // Correlation reports through its return value whether the pair exists: the two assets are
    // indexes 0 and 1, so index 2 is refused.
    QVERIFY(snapshot->Correlation(0, 1, value));
    QVERIFY(!snapshot->Correlation(2, 0, value));
}

void TestBrowseData::largeDataOpensLazily()
{
    TAssetGroup group;
    // Five hundred assets over 10000 days means five million prices and as many returns.
    pelmora::test::FillRandomWalk(group, 500, 10000, 7, false);
    TfrmBrowseData w(group);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Each tab is visited once, so every page has been shown before the counts are checked.
    for (int page = 1; page < 4; ++page) {
        w.PageControl()->setCurrentIndex(page);
        QCoreApplication::processEvents();
    }
    // The header plus 10000 days, and the header plus 500 assets; the chart holds all 10000 points
    // of the first asset.
    QCOMPARE(w.PricesModel()->GridRowCount(), 10001);
    QCOMPARE(w.PricesModel()->GridColumnCount(), 501);
    QCOMPARE(w.CorrelationsModel()->GridRowCount(), 501);
    QCOMPARE(w.Chart()->Series()->count(), 10000);

    // Only what was drawn has been formatted: a few screens of cells, not five million.
    TBrowseGridView* grid = w.PricesGrid();
    w.PageControl()->setCurrentIndex(1);
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    // FormattedCells counts the cells a model has turned into text, so the total stays far below
    // the five million cells of each grid.
    const qint64 formatted = w.PricesModel()->FormattedCells() + w.ReturnsModel()->FormattedCells();
    QVERIFY2(formatted > 0 && formatted < 100000, qPrintable(QString::number(formatted)));
    // The last cell, column 500 and row 10000, must equal FormatN of that asset's last price with
    // two decimals; the prices are read as FData[day][0].
    QCOMPARE(w.PricesModel()->GridCellText(500, 10000),
             QString::fromStdString(pelmora::FormatN(group.Item(499).FPrices.FData[9999][0], 2)));
}

// Pictures of the window for the documentation; runs only when PELMORA_SCREENSHOTS names the
// folder to write them to (tools/screenshots_windows.sh).
void TestBrowseData::screenshots()
{
    const QString folder = pelmora::test::ScreenshotFolder();
    if (folder.isEmpty())
        QSKIP("PELMORA_SCREENSHOTS is not set");
    TAssetGroup group;
    pelmora::test::FillRandomWalk(group, 12, 750, 2012);
    pelmora::test::TMdiHost host({1000, 700});
    auto* w = new TfrmBrowseData(group);
    QMdiSubWindow* sub = host.Open(w);
    QVERIFY(QTest::qWaitForWindowExposed(&host.Main));
    // Each shot pairs a tab index with the file name its picture is saved under.
    const struct {
        int page;
        const char* file;
    } shots[] = {{0, "browse_chart.png"}, {1, "browse_prices.png"}, {3, "browse_correlations.png"}};
    for (const auto& shot : shots) {
        w->PageControl()->setCurrentIndex(shot.page);
        // A block of cells is selected on the prices page so the picture shows the selection
        // colours.
        if (shot.page == 1)
            w->PricesGrid()->selectionModel()->select(
                QItemSelection(w->PricesModel()->index(2, 1), w->PricesModel()->index(5, 3)),
                QItemSelectionModel::Select);
        // Gives the page 200 ms to lay out and paint before it is grabbed.
        QTest::qWait(200);
        // Grabbing the sub-window takes its frame and title bar with the contents.
        QVERIFY(sub->grab().save(folder + u'/' + QString::fromLatin1(shot.file)));
    }
}

// QTEST_MAIN creates the application object and runs every test slot of TestBrowseData.
QTEST_MAIN(TestBrowseData)
#include "tst_browsedata.moc"
