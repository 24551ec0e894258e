// Draws the two pictures of the dialogs once: the about box's picture (500 x 402) and the
// worksheet dialog's side picture (105 x 182). The PNGs are committed in resources/; run this
// only to change them (the build makes it, see tools/pictures/CMakeLists.txt):
//   QT_QPA_PLATFORM=offscreen build/tools/pictures/draw_pictures resources
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>

namespace {

// A fixed little generator so that the pictures come out the same every time.
struct TDots {
    uint32_t seed = 20120127;
    double Next()
    {
        seed = seed * 134775813u + 1u;
        return seed / 4294967296.0;
    }
};

QColor Heat(double v)
{
    // dark blue -> blue -> gold, the colours of the about box
    v = std::clamp(v, 0.0, 1.0);
    const QColor a(40, 70, 150), b(90, 150, 230), c(226, 206, 95);
    auto mix = [](QColor x, QColor y, double t) {
        return QColor(int(x.red() + (y.red() - x.red()) * t), int(x.green() + (y.green() - x.green()) * t),
                      int(x.blue() + (y.blue() - x.blue()) * t));
    };
    return v < 0.5 ? mix(a, b, v * 2) : mix(b, c, (v - 0.5) * 2);
}

void DrawAbout(const QString& file)
{
    QImage image(500, 402, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 402);
    sky.setColorAt(0, QColor(22, 34, 66));
    sky.setColorAt(1, QColor(12, 18, 38));
    p.fillRect(image.rect(), sky);

    // faint grid of the risk/return plane
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    for (int x = 40; x < 500; x += 40)
        p.drawLine(x, 20, x, 340);
    for (int y = 20; y <= 340; y += 40)
        p.drawLine(20, y, 480, y);

    // the feasible area: a bullet-shaped cloud of portfolios, denser near its left edge
    const QPointF vertex(150, 215);
    TDots dots;
    for (int i = 0; i < 16000; ++i) {
        const double t = dots.Next() * 2 - 1;             // position along the frontier
        const double depth = std::pow(dots.Next(), 2.2);  // distance into the area
        const double y = vertex.y() - t * 150;
        const double edge = vertex.x() + 260 * t * t;
        const double x = edge + depth * (440 - edge) * (0.35 + 0.65 * (1 - std::abs(t)));
        if (x > 470 || y < 30 || y > 330)
            continue;
        QColor c = Heat(1.0 - depth * 1.4);
        c.setAlpha(120);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(x, y), 1.3, 1.3);
    }

    // the efficient frontier and the capital allocation line
    QPainterPath frontier;
    for (int k = 0; k <= 60; ++k) {
        const double t = -0.2 + 1.3 * k / 60.0;
        const QPointF pt(vertex.x() + 260 * t * t, vertex.y() - t * 150);
        if (k == 0)
            frontier.moveTo(pt);
        else
            frontier.lineTo(pt);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(226, 206, 95), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(frontier);
    const QPointF riskFree(40, 260), tangent(vertex.x() + 260 * 0.36, vertex.y() - 0.6 * 150);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.6, Qt::DashLine));
    p.drawLine(riskFree, riskFree + (tangent - riskFree) * 1.6);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(QColor(226, 206, 95));
    p.drawEllipse(tangent, 6, 6);
    p.setBrush(QColor(90, 150, 230));
    p.drawEllipse(riskFree, 5, 5);

    // the name
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(28, 26, 440, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pelmora"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(15);
    p.setFont(subtitle);
    p.setPen(QColor(200, 212, 235));
    p.drawText(QRectF(30, 84, 440, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Mean-variance portfolio analysis"));

    // the band at the bottom that carries the release label and the OK button
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 12, 26, 220));
    p.drawRect(0, 350, 500, 52);
    p.setPen(QPen(QColor(226, 206, 95), 1));
    p.drawLine(0, 350, 500, 350);
    p.end();
    image.save(file);
}

void DrawSheetPicture(const QString& file)
{
    QImage image(105, 182, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, 182);
    band.setColorAt(0, QColor(47, 73, 128));
    band.setColorAt(1, QColor(90, 123, 194));
    p.fillRect(image.rect(), band);

    // a small worksheet
    const QRectF sheet(16, 22, 73, 86);
    p.setPen(QPen(QColor(20, 40, 80), 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(sheet, 3, 3);
    p.setBrush(QColor(46, 125, 70));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(sheet.left() + 0.5, sheet.top() + 0.5, sheet.width() - 1, 12));
    p.setPen(QPen(QColor(170, 190, 210), 1));
    for (int r = 1; r < 7; ++r)
        p.drawLine(QPointF(sheet.left(), sheet.top() + 12 + r * 10.5),
                   QPointF(sheet.right(), sheet.top() + 12 + r * 10.5));
    p.drawLine(QPointF(sheet.left() + 24, sheet.top() + 12), QPointF(sheet.left() + 24, sheet.bottom()));
    p.drawLine(QPointF(sheet.left() + 48, sheet.top() + 12), QPointF(sheet.left() + 48, sheet.bottom()));

    // prices rising out of it
    p.setPen(QPen(QColor(226, 206, 95), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(
        QPolygonF({QPointF(14, 160), QPointF(34, 140), QPointF(50, 148), QPointF(70, 124), QPointF(90, 130)}));
    p.setPen(QPen(QColor(255, 255, 255, 140), 1));
    p.drawLine(12, 170, 94, 170);
    p.end();
    image.save(file);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources"));
    DrawAbout(out.filePath(QStringLiteral("about.png")));
    DrawSheetPicture(out.filePath(QStringLiteral("select-sheet.png")));
    return 0;
}
