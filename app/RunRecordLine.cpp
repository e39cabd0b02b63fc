/*
 * Words the line that tells where a run will be filed and puts it on a label. Text depends on its
 * arguments alone; Show takes its result for the tip, the accessible name and the label, and sets
 * the colour by Unfiled.
 */
#include "app/RunRecordLine.h"

#include "app/RecordWords.h"

#include <QLabel>

namespace {

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QString RunRecordLine::Text(const TestRecord& record, Run run, bool kept) {
    // Asked first, so without an asset ID `kept` has no effect.
    if (Unfiled(record))
        return run == Run::GoingOn ? tr("No asset: the run stays in its journal")
                                   : tr("No asset: the next run stays in its journal");
    const Asset& asset = record.asset;
    const QString named = asset.description.empty()
                              ? Utf8(asset.id)
                              : tr("%1 (%2)").arg(Utf8(asset.id), Utf8(asset.description));
    const std::optional<MeasurementPlace>& place = record.place;
    // A place in a procedure goes before the purpose: step 2 at point V-E reads "step 2: V-E"
    // after the procedure's name.
    const QString test =
        place ? tr("%1 step %2: %3")
                    .arg(Utf8(place->procedure), QString::number(place->step), Utf8(place->point))
              : PurposeText(record.conditions.purpose);
    if (kept)
        return tr("Kept for the next runs: %1, %2").arg(named, test);
    return (run == Run::GoingOn ? tr("This run: %1, %2") : tr("Next run: %1, %2")).arg(named, test);
}

void RunRecordLine::Show(QLabel& label, const TestRecord& record, Run run, bool kept) {
    const QString text = Text(record, run, kept);
    label.setToolTip(text);
    label.setAccessibleName(text);
    // Cut to the width of this moment; after a resize Show has to be called again.
    label.setText(label.wordWrap()
                      ? text
                      : label.fontMetrics().elidedText(text, Qt::ElideRight, label.width()));
    QPalette palette = label.palette();
    // The normal colour comes from the parent, because the label's own palette may still hold the
    // red of an earlier call. The label therefore needs a parent.
    palette.setColor(QPalette::WindowText,
                     Unfiled(record) ? QColor(170, 0, 0)
                                     : label.parentWidget()->palette().color(QPalette::WindowText));
    label.setPalette(palette);
}
