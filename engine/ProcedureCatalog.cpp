/*
 * Lists the procedure files of two folders and finds one by name or path. Both folders go through
 * one map keyed by file name, so a name appears once and the list comes out sorted. A lookup
 * searches that list before it tries the text as a path. Nothing is cached: each call reads the
 * folders again.
 */
#include "engine/ProcedureCatalog.h"

#include "engine/DataFolder.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".toml";

void AddFolder(const std::string& folder, bool builtIn,
               std::map<std::string, ProcedureEntry>& entries) {
    // A folder that is missing or cannot be opened sets the error and yields no entries, so the
    // other folder's procedures are still listed.
    std::error_code error;
    for (const fs::directory_entry& file : fs::directory_iterator(folder, error)) {
        if (!file.is_regular_file(error) || file.path().extension() != kSuffix)
            continue;
        const std::string name = file.path().stem().string();
        entries.insert_or_assign(name, ProcedureEntry{name, file.path().string(), builtIn});
    }
}

} // namespace

ProcedureCatalog::ProcedureCatalog()
    : ProcedureCatalog(
          (QCoreApplication::applicationDirPath() + "/../share/kesto/procedures").toStdString(),
          DataFolder() + "/procedures") {}

ProcedureCatalog::ProcedureCatalog(std::string builtInFolder, std::string userFolder)
    : m_builtInFolder(std::move(builtInFolder)), m_userFolder(std::move(userFolder)) {}

std::vector<ProcedureEntry> ProcedureCatalog::List() const {
    std::map<std::string, ProcedureEntry> entries;
    AddFolder(m_builtInFolder, true, entries);
    // Must come second: the later insert replaces a built-in entry of the same name.
    AddFolder(m_userFolder, false, entries);
    std::vector<ProcedureEntry> list;
    list.reserve(entries.size());
    for (auto& [name, entry] : entries)
        list.push_back(std::move(entry));
    return list;
}

std::optional<ProcedureEntry> ProcedureCatalog::Find(const std::string& nameOrPath) const {
    const std::vector<ProcedureEntry> list = List();
    const auto named = std::find_if(list.begin(), list.end(), [&](const ProcedureEntry& entry) {
        return entry.name == nameOrPath;
    });
    if (named != list.end())
        return *named;
    std::error_code error;
    // A file named by path needs no .toml suffix and is marked as not built in.
    if (fs::is_regular_file(nameOrPath, error))
        return ProcedureEntry{fs::path(nameOrPath).stem().string(), nameOrPath, false};
    return std::nullopt;
}
