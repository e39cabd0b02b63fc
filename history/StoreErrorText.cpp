/*
 * Turns a StoreError into one sentence, choosing the wording by its problem and filling in the
 * location. The detail or the schema version found is added only in the cases that use it, so
 * whoever makes the error must set the field its problem needs.
 */
#include "history/StoreErrorText.h"

#include "engine/Format.h"

std::string StoreErrorText(const StoreError& error, const std::string& location) {
    switch (error.problem) {
    case StoreProblem::Unreachable:
        return Format("the history at %s cannot be reached: %s", location.c_str(),
                      error.detail.c_str());
    // The error's detail is not shown here, so SQLite's own words are lost unless the caller
    // reports them itself.
    case StoreProblem::NotADatabase:
        return Format("%s is not a history database (damaged?); it was left as it is",
                      location.c_str());
    case StoreProblem::TooNew:
        return Format("the history at %s was made by a newer version of this program (schema "
                      "%d); it was left as it is",
                      location.c_str(), error.foundVersion);
    case StoreProblem::TooOld:
        return Format("the history at %s is at schema %d, older than this program's %d; it was "
                      "left as it is: the desktop program (kesto) or kesto-cli upgrades it when it "
                      "opens it",
                      location.c_str(), error.foundVersion, HistoryStore::kSchemaVersion);
    case StoreProblem::Failed:
        return Format("the history at %s refused the request: %s", location.c_str(),
                      error.detail.c_str());
    // SqliteFailure() puts the free bytes into the detail when it knows them, so they appear
    // within the brackets.
    case StoreProblem::DiskFull:
        return Format("the disk holding the history at %s is full (%s); it was left as it is",
                      location.c_str(), error.detail.c_str());
    case StoreProblem::ReadOnlyFile:
        return Format("the history at %s can be read but not written: %s", location.c_str(),
                      error.detail.c_str());
    case StoreProblem::ReadOnlyMount:
        return Format("the history at %s can be read but not written: its file system is mounted "
                      "read-only (%s)",
                      location.c_str(), error.detail.c_str());
    case StoreProblem::Gone:
        return Format("the history at %s is gone: %s; nothing was stored there", location.c_str(),
                      error.detail.c_str());
    // Listed instead of a `default`, so that a compiler that checks switches over enums can point
    // out a new problem that has no sentence yet.
    case StoreProblem::None:
        break;
    }
    return {};
}
