#include "ui/AppIcon.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <cstdio>

namespace {

// A meter face with a needle: the instrument the program drives. Pens grow with the size, but
// keep half a pixel so that the smallest sizes still show them.
struct IconShapes {
    QRectF face;
    double facePen;
    QLineF needle;
    double needlePen;
    QPointF hub;
    double hubRadius;
};

IconShapes ShapesAt(double size) {
    return {QRectF(1, 1, size - 2, size - 2),
            size / 16.0 + 0.5,
            QLineF(QPointF(size / 2.0, size * 0.75), QPointF(size * 0.78, size * 0.28)),
            size / 10.0 + 0.5,
            QPointF(size / 2.0, size * 0.75),
            size / 12.0 + 0.5};
}

const QColor kInk(40, 40, 40);
const QColor kFace(255, 210, 0);
const QColor kNeedle(200, 0, 0);

// The scalable icon is the drawing at this size, so it matches the window's 48-pixel icon.
constexpr int kSvgSize = 48;

} // namespace

void PaintAppIcon(QPainter& painter, int size) {
    const IconShapes shapes = ShapesAt(size);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, shapes.facePen));
    painter.setBrush(kFace);
    painter.drawEllipse(shapes.face);
    painter.setPen(QPen(kNeedle, shapes.needlePen));
    painter.drawLine(shapes.needle);
    painter.setBrush(kInk);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(shapes.hub, shapes.hubRadius, shapes.hubRadius);
}

QIcon AppIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        PaintAppIcon(painter, size);
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::string AppIconSvg() {
    const IconShapes s = ShapesAt(kSvgSize);
    // The toolkit's pen draws lines with square caps.
    char svg[1024];
    std::snprintf(
        svg, sizeof svg,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
        "viewBox=\"0 0 %d %d\">\n"
        "  <ellipse cx=\"%g\" cy=\"%g\" rx=\"%g\" ry=\"%g\" fill=\"%s\" stroke=\"%s\" "
        "stroke-width=\"%g\"/>\n"
        "  <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" stroke-width=\"%g\" "
        "stroke-linecap=\"square\"/>\n"
        "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n"
        "</svg>\n",
        kSvgSize, kSvgSize, kSvgSize, kSvgSize, s.face.center().x(), s.face.center().y(),
        s.face.width() / 2, s.face.height() / 2, qPrintable(kFace.name()), qPrintable(kInk.name()),
        s.facePen, s.needle.x1(), s.needle.y1(), s.needle.x2(), s.needle.y2(),
        qPrintable(kNeedle.name()), s.needlePen, s.hub.x(), s.hub.y(), s.hubRadius,
        qPrintable(kInk.name()));
    return svg;
}
