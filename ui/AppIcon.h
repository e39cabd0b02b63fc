#pragma once
#include <QIcon>
#include <string>

class QPainter;

// Icon 128: the window's icon, drawn in code so that the program needs no image files.
QIcon AppIcon();

// The same artwork for the desktop's icon theme: painted at `size` pixels square, and as a
// scalable SVG document.
void PaintAppIcon(QPainter& painter, int size);
std::string AppIconSvg();
