// Writes the program's icon for the desktop's icon theme: PNG files at the usual sizes and the
// scalable SVG, under OUTDIR/hicolor/, named NAME. Run by the build.
#include "ui/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdio>

// Returns 2 for a wrong argument count, 1 at the first directory or file that cannot be written,
// leaving the icons already written in place, and 0 when all are done.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR NAME\n", argv[0]);
        return 2;
    }
    const QString root = QFile::decodeName(argv[1]) + QStringLiteral("/hicolor/");
    const QString name = QFile::decodeName(argv[2]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Both %1 take the size: 48 gives 48x48/apps.
        const QString dir = root + QStringLiteral("%1x%1/apps").arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it is cleared before painting.
        image.fill(Qt::transparent);
        {
            // The block ends the painter before the image is saved.
            QPainter painter(&image);
            PaintAppIcon(painter, size);
        }
        if (!QDir().mkpath(dir) ||
            !image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "cannot write the %d-pixel icon under %s\n", size, argv[1]);
            return 1;
        }
    }
    const QString scalable = root + QStringLiteral("scalable/apps");
    QFile svg(scalable + QLatin1Char('/') + name + QStringLiteral(".svg"));
    const std::string text = AppIconSvg();
    // The directory must exist before the file is opened, so mkpath stands first in the condition.
    if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly) ||
        svg.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size())) {
        std::fprintf(stderr, "cannot write the scalable icon under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
