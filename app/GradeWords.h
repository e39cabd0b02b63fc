#pragma once
#include "engine/RunAnalysis.h"

#include <QColor>
#include <QString>

// A grade of the PI or DAR as the windows and reports name and colour it.
QString GradeText(Grade grade);
QColor GradeColour(Grade grade);
