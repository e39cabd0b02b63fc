// procedure list | show: the test procedures built in and the user's own.
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/ProcedureOutput.h"
#include "engine/ProcedureFile.h"

#include <cstdio>

namespace {

// Reads every listed file, since the catalog's entries give a name, a path and an origin while the
// description stands in the file itself. One description is added per entry, readable or not,
// because both output forms pair the two lists by index.
int ListProcedures(const Options& options) {
    const ProcedureCatalog catalog;
    const std::vector<ProcedureEntry> entries = catalog.List();
    std::vector<std::string> descriptions;
    for (const ProcedureEntry& entry : entries) {
        auto parsed = ReadProcedureFile(entry.path);
        // The pointer is null when the file held a mistake, and otherwise points into parsed, so
        // the description is copied out before this pass of the loop ends.
        const auto* procedure = std::get_if<Procedure>(&parsed);
        // A file with a mistake is still listed, so that its owner finds it; show says what.
        descriptions.push_back(procedure ? procedure->description : "(not readable: see show)");
    }
    const std::string text = options.json ? ProcedureListJson(entries, descriptions)
                                          : ProcedureListText(entries, descriptions);
    std::fputs(text.c_str(), stdout);
    return kExitDone;
}

// Tells two failures apart by exit code: kExitNotFound when the catalog knows no such name or
// path, kExitFileRefused when the file is there but cannot be read as a procedure.
int ShowProcedure(const Options& options, const std::string& nameOrPath) {
    const std::optional<ProcedureEntry> entry = ProcedureCatalog().Find(nameOrPath);
    if (!entry) {
        Fail("no procedure or file named " + nameOrPath + " (procedure list names them)");
        return kExitNotFound;
    }
    auto parsed = ReadProcedureFile(entry->path);
    if (const auto* error = std::get_if<ProcedureFileError>(&parsed)) {
        Fail(ErrorText(entry->path, *error));
        return kExitFileRefused;
    }
    // The error has returned above; std::get would throw on it.
    const Procedure& procedure = std::get<Procedure>(parsed);
    const std::string text = options.json ? ProcedureJson(procedure) : ProcedureText(procedure);
    std::fputs(text.c_str(), stdout);
    return kExitDone;
}

} // namespace

// Reads the first operand unchecked, so the caller must pass at least one. The operand count
// belongs to each match: `list` with an extra word, or `show` without a name, falls through to the
// usage message.
int RunProcedureCommand(const Options& options) {
    const std::vector<std::string>& operands = options.operands;
    if (operands[0] == "list" && operands.size() == 1)
        return ListProcedures(options);
    if (operands[0] == "show" && operands.size() == 2)
        return ShowProcedure(options, operands[1]);
    if (operands[0] == "run" && operands.size() == 2)
        return RunProcedure(options, operands[1]);
    Fail("procedure takes `list`, `show NAME|FILE` or `run NAME|FILE`");
    return kExitUsage;
}
