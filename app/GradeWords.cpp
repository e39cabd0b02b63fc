/*
 * Maps a grade to a translated word and to a colour through two parallel switches, so a new grade
 * needs a case in both.
 */
#include "app/GradeWords.h"

#include <QCoreApplication>

// The words keep the Trend window's context, where they were first translated.
QString GradeText(Grade grade) {
    switch (grade) {
    case Grade::Dangerous:
        return QCoreApplication::translate("TrendWindow", "dangerous");
    case Grade::Questionable:
        return QCoreApplication::translate("TrendWindow", "questionable");
    case Grade::Good:
        return QCoreApplication::translate("TrendWindow", "good");
    case Grade::Excellent:
        return QCoreApplication::translate("TrendWindow", "excellent");
    }
    // A value outside the four grades gives an empty text.
    return {};
}

QColor GradeColour(Grade grade) {
    switch (grade) {
    case Grade::Dangerous:
        return QColor(255, 150, 150);
    case Grade::Questionable:
        return QColor(255, 220, 130);
    case Grade::Good:
        return QColor(190, 235, 170);
    case Grade::Excellent:
        return QColor(120, 210, 120);
    }
    // A default QColor is invalid, which a caller can tell by isValid().
    return {};
}
