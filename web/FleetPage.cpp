/*
 * Turns fleet rows that are already judged, filtered and sorted into the HTML of a table page.
 * FleetPage writes the explanation and table head, appends the rows in the order given, and hands
 * title and body to FramedPage. Plain values pass through HtmlEscaped on their way into a cell,
 * while links and fixed markup go in as they are.
 */
#include "web/FleetPage.h"

#include "cli/FiguresOutput.h"
#include "cli/HistoryOutput.h"
#include "history/RecordKeys.h"
#include "web/HtmlText.h"
#include "web/PageFrame.h"
#include "web/PageLinks.h"

#include <QDateTime>
#include <QStringList>

namespace {

const char* NeedClass(FleetNeed need) {
    switch (need) {
    case FleetNeed::Overdue:
        return "overdue";
    case FleetNeed::Failed:
        return "failed";
    case FleetNeed::Flagged:
        return "flagged";
    case FleetNeed::DueSoon:
        return "due-soon";
    case FleetNeed::Nothing:
        break;
    }
    return "ok";
}

// Lists each flag that is set, whatever the row's need: an overdue row with a low baseline
// comparison and a phase flag has class "overdue" and the text "below baseline, phases". The four
// conditions are those of FleetRow::Flagged(); one added only there could leave a flagged row with
// an empty cell.
QString FlagsText(const FleetRow& row) {
    QStringList flags;
    if (row.belowBaseline)
        flags << QStringLiteral("below baseline");
    if (row.stepVoltageFlag)
        flags << QStringLiteral("step voltage");
    if (row.phaseFlag)
        flags << QStringLiteral("phases");
    if (row.verdict == Verdict::Incomplete)
        flags << QStringLiteral("incomplete");
    return flags.join(QStringLiteral(", "));
}

QString NextDueText(const FleetRow& row) {
    if (!row.due)
        return QStringLiteral("not planned");
    // The date is in the server's local time zone.
    const QString date =
        QDateTime::fromMSecsSinceEpoch(row.due->dueWallMs).toString(QStringLiteral("yyyy-MM-dd"));
    return row.due->overdue ? date + QStringLiteral(" (overdue)") : date;
}

QString FleetRowHtml(const FleetRow& row) {
    const StoredTest* last = row.last ? &*row.last : nullptr;
    const std::optional<Change>& change = row.comparison.fromBaseline;
    // The order must match the nine column heads in FleetPage. An asset without a test keeps all
    // nine cells, some of them blank, so that the columns stay aligned.
    const QString cells[] = {
        AssetLink(row.asset.id),
        HtmlEscaped(KeyOf(row.asset.kind)),
        HtmlEscaped(row.asset.location),
        last ? TestLink(last->id, HtmlEscaped(DateText(last->startWallMs)))
             : QStringLiteral("never tested"),
        last ? HtmlEscaped(VerdictWord(row.verdict)) : QString(),
        last ? HtmlEscaped(OhmsOrNone(last->figures.r1minCorrected)) : QString(),
        HtmlEscaped(row.comparison.NoBaseline() && last
                        ? std::string(kNoBaselineOfPoint)
                        : NumberOrNone(change ? change->r1minPercent : std::nullopt, "%+.0f %%")),
        HtmlEscaped(FlagsText(row)),
        HtmlEscaped(NextDueText(row)),
    };
    // The class is filled in before any cell is appended, so a "%1" within a location stays text
    // instead of being taken for a placeholder.
    QString html = QStringLiteral("<tr class=\"%1\">").arg(QLatin1String(NeedClass(row.need)));
    for (const QString& cell : cells)
        html += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
    return html + QStringLiteral("</tr>");
}

QString FilterTitle(const FleetFilter& filter) {
    switch (filter.show) {
    case FleetFilter::Show::Overdue:
        return QStringLiteral("Fleet: tests overdue");
    case FleetFilter::Show::Due:
        return QStringLiteral("Fleet: tests due within %1 days").arg(filter.withinDays);
    case FleetFilter::Show::Failed:
        return QStringLiteral("Fleet: last test failed");
    case FleetFilter::Show::Flagged:
        return QStringLiteral("Fleet: flagged");
    case FleetFilter::Show::All:
        break;
    }
    return QStringLiteral("Fleet");
}

} // namespace

QString FleetPage(const std::vector<FleetRow>& rows, const FleetFilter& filter,
                  const WebContext& context) {
    // The share is a fraction shown as a percentage: 0.8 gives "80 %".
    QString body =
        QStringLiteral(
            "<p>Most urgent first: overdue, failed, flagged, due within %1 days, then the rest. "
            "Flags: the corrected R at 1 min below %2 % of the baseline's; a step-voltage or phase "
            "flag of a test of several measurements (this program's limits, not a standard's).</p>"
            "<table class=\"fleet\"><thead><tr><th>Asset</th><th>Kind</th><th>Location</th>"
            "<th>Last test</th><th>Verdict</th><th>R 1 min corrected</th><th>From baseline</th>"
            "<th>Flags</th><th>Next test due</th></tr></thead><tbody>")
            .arg(filter.withinDays)
            .arg(context.settings.baselineShare * 100);
    for (const FleetRow& row : rows)
        body += FleetRowHtml(row);
    body += QStringLiteral("</tbody></table>");
    // FleetRows also returns no rows when the history could not be read, so store.Failed() has to
    // be checked before this page is made.
    if (rows.empty())
        body += QStringLiteral("<p>No asset.</p>");
    return FramedPage({FilterTitle(filter), body, false}, context);
}
