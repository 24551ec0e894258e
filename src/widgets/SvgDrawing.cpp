#include "widgets/SvgDrawing.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace pelmora {

QByteArray DrawingAsSvg(QSize size, const QString& title, const std::function<void(QPainter&)>& paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    QPainter painter(&svg);
    paint(painter);
    painter.end();
    // The generator gives the size in millimetres at its resolution, which a viewer opens larger
    // than the chart is on the screen; the drawing takes the chart's size in pixels instead.
    const qsizetype rootEnd = bytes.indexOf('>', bytes.indexOf("<svg"));
    if (rootEnd > 0) {
        QString root = QString::fromUtf8(bytes.left(rootEnd));
        root.replace(QRegularExpression(QStringLiteral("(?<=\\s)width=\"[^\"]*\"")),
                     QStringLiteral("width=\"%1\"").arg(size.width()));
        root.replace(QRegularExpression(QStringLiteral("(?<=\\s)height=\"[^\"]*\"")),
                     QStringLiteral("height=\"%1\"").arg(size.height()));
        bytes = root.toUtf8() + bytes.mid(rootEnd);
    }
    return bytes;
}

}  // namespace pelmora
