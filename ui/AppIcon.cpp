#include "ui/AppIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon AppIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A meter face with a needle: the instrument the program drives.
        painter.setPen(QPen(QColor(40, 40, 40), size / 16.0 + 0.5));
        painter.setBrush(QColor(255, 210, 0));
        painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        painter.setPen(QPen(QColor(200, 0, 0), size / 10.0 + 0.5));
        painter.drawLine(QPointF(size / 2.0, size * 0.75), QPointF(size * 0.78, size * 0.28));
        painter.setBrush(QColor(40, 40, 40));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(size / 2.0, size * 0.75), size / 12.0 + 0.5, size / 12.0 + 0.5);
        icon.addPixmap(pixmap);
    }
    return icon;
}
