/*
 * Checks the application icon in both its forms: the pixmaps of the window icon are compared with
 * what the painting routine draws into a blank image, and the SVG text is parsed for its elements
 * and searched for its view box and colours.
 */
#include "ui/AppIcon.h"

#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

QImage Painted(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so wherever the artwork leaves the background bare
    // the comparison would otherwise be random.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintAppIcon(painter, size);
    return image;
}

// The desktop's icon files are drawn by the same code: at the window icon's sizes they are
// the window icon, pixel for pixel.
TEST(AppIcon, TheIconThemeFilesMatchTheWindowIcon) {
    const QIcon icon = AppIcon();
    for (const int size : {16, 32, 48}) {
        const QImage window =
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(window.size(), QSize(size, size));
        EXPECT_EQ(window, Painted(size)) << size;
    }
}

TEST(AppIcon, TheScalableIconIsAWellFormedSvgOfTheSameArtwork) {
    const std::string svg = AppIconSvg();
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    QStringList elements;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            elements << xml.name().toString();
    // The loop above also ends on a parse error, so this check tells a complete document from a
    // broken one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(elements, (QStringList{"svg", "ellipse", "line", "circle"}));
    EXPECT_NE(svg.find("viewBox=\"0 0 48 48\""), std::string::npos);
    for (const char* colour : {"#ffd200", "#282828", "#c80000"})
        EXPECT_NE(svg.find(colour), std::string::npos) << colour;
}

} // namespace
