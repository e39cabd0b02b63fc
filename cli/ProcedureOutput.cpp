/*
 * Renders test procedures as text for a terminal or as compact JSON, both for the list of known
 * procedures and for a single one with its steps. The table forms build rows of strings under a
 * header and leave the alignment to AlignedRows. What a procedure leaves open is worded in the
 * table, by VoltsText and StepDurationText, while the JSON gives it a value of its own.
 */
#include "cli/ProcedureOutput.h"

#include "cli/JsonText.h"
#include "cli/TextColumns.h"
#include "engine/Format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <optional>

namespace {

std::string VoltsText(const std::optional<int>& volts) {
    return volts ? std::to_string(*volts) + " V" : "asked";
}

// "10 min", "90 s", "1 h 30 min"; "instrument's time" for a step the instrument times.
std::string StepDurationText(const std::optional<int>& seconds) {
    if (!seconds)
        return "instrument's time";
    // Splits into whole units and leaves out those that are zero: 5400 gives "1 h 30 min", 600
    // gives "10 min" and 90 gives "1 min 30 s".
    const int hours = *seconds / 3600, minutes = *seconds % 3600 / 60, rest = *seconds % 60;
    std::string text;
    if (hours)
        text += std::to_string(hours) + " h";
    // The space goes in only after an earlier unit, so that the text never starts with one.
    if (minutes)
        text += (text.empty() ? "" : " ") + std::to_string(minutes) + " min";
    if (rest)
        text += (text.empty() ? "" : " ") + std::to_string(rest) + " s";
    return text;
}

} // namespace

// The descriptions must be parallel to the entries and at least as many; they are read by the same
// index without a check.
std::string ProcedureListText(const std::vector<ProcedureEntry>& entries,
                              const std::vector<std::string>& descriptions) {
    std::vector<std::array<std::string, 3>> rows = {{"name", "from", "description"}};
    for (std::size_t n = 0; n < entries.size(); ++n)
        rows.push_back(
            {entries[n].name, entries[n].builtIn ? "built in" : "user", descriptions[n]});
    return AlignedRows(rows);
}

// Takes the same parallel lists as the text form, and adds the path, which the table leaves out.
std::string ProcedureListJson(const std::vector<ProcedureEntry>& entries,
                              const std::vector<std::string>& descriptions) {
    QJsonArray list;
    for (std::size_t n = 0; n < entries.size(); ++n)
        list.append(QJsonObject{{"name", JsonString(entries[n].name)},
                                {"built_in", entries[n].builtIn},
                                {"path", JsonString(entries[n].path)},
                                {"description", JsonString(descriptions[n])}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// The colon after the name appears only with a description, so a procedure without one gets a bare
// name as its first line.
std::string ProcedureText(const Procedure& procedure) {
    std::string text =
        procedure.name + (procedure.description.empty() ? "" : ": ") + procedure.description + "\n";
    std::vector<std::array<std::string, 6>> rows = {
        {"step", "point", "voltage", "duration", "interval", "prompt"}};
    for (std::size_t n = 0; n < procedure.steps.size(); ++n) {
        const ProcedureStep& step = procedure.steps[n];
        // Steps are numbered from 1 for the reader, though they are indexed from 0.
        rows.push_back({std::to_string(n + 1), step.point, VoltsText(step.volts),
                        StepDurationText(step.durationSeconds), Format("%d s", step.interval),
                        step.prompt.empty() ? "—" : step.prompt});
    }
    return text + AlignedRows(rows);
}

std::string ProcedureJson(const Procedure& procedure) {
    QJsonArray steps;
    // A reader has to check types here: voltage is a number, or the string "ask" where the
    // procedure leaves it open, and duration_s is null where the instrument times the step. Steps
    // carry no number; their place in the array tells it.
    for (const ProcedureStep& step : procedure.steps)
        steps.append(QJsonObject{
            {"point", JsonString(step.point)},
            {"voltage", step.volts ? QJsonValue(*step.volts) : QJsonValue("ask")},
            {"duration_s", step.durationSeconds ? QJsonValue(*step.durationSeconds) : QJsonValue()},
            {"interval_s", step.interval},
            {"prompt", JsonString(step.prompt)}});
    const QJsonObject object{{"name", JsonString(procedure.name)},
                             {"description", JsonString(procedure.description)},
                             {"steps", steps}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}
