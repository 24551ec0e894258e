// How the windows draw what the window conventions ask for: bold text that looks bold at the
// window font's 8 points, and the optimisation window's highlighted results tab.
#include <QImage>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "model/AssetGroup.h"
#include "model/Parameters.h"
#include "optimization/window/frm_optimization.h"
#include "support/SampleData.h"
#include "widgets/HighlightedTab.h"
#include "widgets/WindowConventions.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// The width in pixels of the left stem of an "H": the ink across it (1 for a black pixel, a
// fraction for a grey one), averaged over the rows above the cross bar.
double StemWidth(const QFont& font)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(8, 36, QStringLiteral("H"));
    painter.end();
    int top = -1, bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 250) {
                top = top < 0 ? y : top;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (top < 0)
        return 0.0;
    const int middle = (left + right + 1) / 2;
    double sum = 0.0;
    int rows = 0;
    for (int y = top + 1; y < top + (bottom - top) / 3; ++y, ++rows)
        for (int x = left; x < middle; ++x)
            sum += (255 - qGray(image.pixel(x, y))) / 255.0;
    return rows > 0 ? sum / rows : 0.0;
}

// How far the mean colour of a picture lies from a colour (Euclidean, in levels).
double MeanDistance(const QImage& image, const QColor& colour)
{
    double r = 0, g = 0, b = 0;
    const int n = image.width() * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
        }
    return std::hypot(r / n - colour.red(), g / n - colour.green(), b / n - colour.blue());
}

}  // namespace

class TestWindowLook : public QObject {
    Q_OBJECT
private slots:
    void boldTextIsVisiblyBold()
    {
        const QFont regular = pelmora::WindowFont();
        QFont bold = regular;
        bold.setBold(true);
        const double thin = StemWidth(regular), thick = StemWidth(bold);
        qInfo("stem of \"H\" at 8 points: regular %.2f px, bold %.2f px (%s)", thin, thick,
              qPrintable(QFontInfo(bold).family()));
        QVERIFY(thin > 0.6);
        QVERIFY2(thick >= 1.4 * thin && thick - thin >= 0.5,
                 qPrintable(QStringLiteral("regular %1 px, bold %2 px").arg(thin).arg(thick)));
    }

    void resultsTabIsHighlighted()
    {
        TAssetGroup group;
        FillRandomWalk(group, 3, 120, 4);
        TParameters params;
        TfrmOptimization w(group, params);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTabWidget* pages = w.Pages();
        QWidget* results = pages->widget(1);
        QCOMPARE(results->objectName(), QStringLiteral("tab_Optimization"));
        QVERIFY(pelmora::IsTabHighlighted(pages, results));
        QVERIFY(!pelmora::IsTabHighlighted(pages, pages->widget(0)));

        QTabBar* bar = pages->tabBar();
        const QColor highlight = bar->palette().color(QPalette::Highlight);
        const auto tab = [bar](int index) {
            return bar->grab(bar->tabRect(index)).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage highlighted = tab(1), current = tab(0);
        pelmora::SetTabHighlighted(pages, results, false);
        const QImage plain = tab(1);
        QCOMPARE(tab(0), current);  // the other tab is drawn as before
        QVERIFY2(MeanDistance(highlighted, highlight) + 20 < MeanDistance(plain, highlight),
                 qPrintable(QStringLiteral("%1 against %2")
                                .arg(MeanDistance(highlighted, highlight))
                                .arg(MeanDistance(plain, highlight))));

        // Highlighted also while it is the current page.
        pages->setCurrentIndex(1);
        const QImage currentPlain = tab(1);
        pelmora::SetTabHighlighted(pages, results, true);
        QVERIFY(MeanDistance(tab(1), highlight) + 20 < MeanDistance(currentPlain, highlight));
    }
};

QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
