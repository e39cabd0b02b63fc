#pragma once
#include "history/TestRecord.h"

#include <QCoreApplication>
#include <QString>

class QLabel;

// The line that names the asset and test a run is filed under, as the main window and the Trend
// window show it, so that the operator sees before a run ends where it will go, and when it will
// go nowhere but its journal.
class RunRecordLine {
    Q_DECLARE_TR_FUNCTIONS(RunRecordLine)
public:
    enum class Run {
        GoingOn, // the record of the run going on
        Next,    // the record the next run takes
    };
    // `kept`: the record is kept for the runs that follow.
    static QString Text(const TestRecord& record, Run run, bool kept);
    // Whether the line says that a run will not be filed (shown as a warning).
    static bool Unfiled(const TestRecord& record) { return record.asset.id.empty(); }
    // Shows the line on `label` (a label of one line cut to its width), the whole text as its tip;
    // a run that will not be filed in dark red.
    static void Show(QLabel& label, const TestRecord& record, Run run, bool kept);
};
