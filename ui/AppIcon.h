#pragma once
#include <QIcon>

// Icon 128: the window's icon, drawn in code so that the program needs no image files.
QIcon AppIcon();
