#pragma once
#include <QString>

// The report program kesto-report, which draws PDF reports with the window's plot (widgets) on
// Qt's offscreen platform, so that the programs without widgets can have them: the one beside
// the running program, or else the one where the package puts it.
QString ReportProgram();
