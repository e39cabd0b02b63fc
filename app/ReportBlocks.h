#pragma once
#include "engine/RunRecord.h"
#include "history/HistoryStore.h"
#include "history/ProcedureResult.h"

#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCustomPlot;
class ReportDocument;

// What the PDF reports are built from, so that a test of one run and each measurement of a
// test of several are written alike: tables of HTML, the title, the signature lines, and the
// curve, figures and acceptance of one run.
namespace report_blocks {

inline constexpr double kPlotHeightShare = 0.55;

// The reports' words, translated in one context.
QString ReportText(const char* text);
QString Escaped(const std::string& text);
// The text, or "not given" when it is empty.
QString Given(const std::string& text);

using Rows = std::vector<std::pair<QString, QString>>;
// A two-column table of names and values under a heading; the values are HTML.
QString Table(const QString& heading, const Rows& rows);

QString NewReportId();
QString Title(const QString& heading, const Asset& asset);
QString AssetTable(const Asset& asset);
// The date, voltage, duration and conditions of one run.
QString TestTable(const QString& heading, const StoredTest& test);
QString InstrumentTable(const StoredTest& test, const std::string& calibrationDue);
// The figures and the correction they were made with.
QString FiguresTable(const TestFigures& figures);
QString AcceptanceBlock(const Asset& asset, const Acceptance& acceptance,
                        const std::optional<double>& testVolts);
// The standard that judges the asset's kind, and the minimums it sets for the asset.
QString CriterionSource(AssetKind kind);
QString CriterionText(const Asset& asset, const Acceptance& acceptance);
// The name as recorded, or a line to write it on.
QString SignatureBlock(const std::string& operatorName);

// The planned points a test of several did not measure, "V-E at 500 V (step 2); ...", "none", or
// that they are not known; and what its verdict comes from.
QString NotMeasuredText(const ProcedureResult& result);
QString VerdictWhy(const ProcedureResult& result);

// The plot at the size it is printed at.
QCustomPlot& PlotForPrint(QCustomPlot& plot);

// One run's R(t) curve (drawn on `plot`, which must outlive the report's writing, at
// `plotHeightShare` of the text's width), its figures and its acceptance.
void AddRunBlocks(ReportDocument& report, QCustomPlot& plot, double plotHeightShare,
                  const Asset& asset, const StoredTest& test,
                  const std::vector<RunRecord>& readings);

} // namespace report_blocks
