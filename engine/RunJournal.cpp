#include "engine/RunJournal.h"

#include "engine/Format.h"
#include "engine/JournalLock.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kSyncPeriod = std::chrono::seconds(10);
constexpr int kMostNameAttempts = 100;
constexpr std::size_t kLongestInstrumentName = 64;

} // namespace

std::string RunJournal::KeyLine(std::string_view key) {
    return std::string(kKeyLinePrefix) + std::string(key) + '\n';
}

std::string RunJournal::NewKey() {
    std::random_device random;
    std::string key;
    for (int word = 0; word < 4; ++word)
        key += Format("%08x", static_cast<unsigned>(random()));
    return key;
}

std::string RunJournal::FileName(std::int64_t startWallMs, const std::string& instrument,
                                 int attempt) {
    const std::time_t seconds = static_cast<std::time_t>(startWallMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::string safe;
    // The cut and the replacement work on bytes, so a character of two bytes becomes two
    // underscores. "ST 5520/1" becomes "ST_5520_1".
    for (const char c : instrument.substr(0, kLongestInstrumentName)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        safe += plain ? c : '_';
    }
    if (safe.empty())
        safe = "unknown";
    std::string name = Format("%04d%02d%02d-%02d%02d%02d_", local.tm_year + 1900, local.tm_mon + 1,
                              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec) +
                       safe;
    // Two runs started within the same second get a number each after the first.
    if (attempt > 0)
        name += Format("-%d", attempt + 1);
    return name + ".csv";
}

bool RunJournal::Begin(const std::string& folder, std::int64_t startWallMs,
                       const std::string& instrument, std::string_view header) {
    End();
    Release();
    m_path.clear();
    m_key = NewKey();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
        const std::string path =
            (std::filesystem::path(folder) / FileName(startWallMs, instrument, attempt)).string();
        FileDescriptor file(::open(
            path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.IsOpen() && errno == EEXIST)
            continue;
        if (!file.IsOpen())
            return false;
        m_path = path;
        m_file.emplace(std::move(file));
        m_lastSync = std::chrono::steady_clock::now();
        // Owned before anything is in it: a program that finds the run's test file beside it
        // finds it locked while this one lives.
        TakeOwnership();
        return Append(KeyLine(m_key) + std::string(header));
    }
    return false;
}

bool RunJournal::Append(std::string_view row) {
    if (!m_file)
        return false;
    // One write per row: a row is in the file, or (on a full disk) the journal stops here.
    if (!WriteAll(m_file->Get(), row)) {
        const int cause = errno; // the write's reason, for the message
        m_file.reset();
        errno = cause;
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastSync >= kSyncPeriod) {
        ::fdatasync(m_file->Get());
        m_lastSync = now;
    }
    return true;
}

bool RunJournal::Resume() {
    if (m_file || m_path.empty())
        return m_file.has_value();
    // The file must still be there: a new one in its place would lack the header row.
    FileDescriptor file(::open(m_path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen())
        return false;
    // Given up after a store: taken again unless an import holds the journal now (the run's
    // store at its end completes what that import stores).
    TakeOwnership();
    struct stat status {};
    char last = '\n';
    if (::fstat(file.Get(), &status) == 0 && status.st_size > 0 &&
        ::pread(file.Get(), &last, 1, status.st_size - 1) == 1 && last != '\n' &&
        !WriteAll(file.Get(), "\n"))
        return false;
    m_file.emplace(std::move(file));
    m_lastSync = std::chrono::steady_clock::now();
    return true;
}

void RunJournal::TakeOwnership() {
    if (m_owner)
        return;
    JournalHolding holding = HoldJournal(m_path, JournalHold::Writer);
    if (holding.lock)
        m_owner.emplace(std::move(*holding.lock));
}

void RunJournal::Release() {
    m_owner.reset();
}

bool RunJournal::Removed() const {
    struct stat status {};
    return m_file && ::fstat(m_file->Get(), &status) == 0 && status.st_nlink == 0;
}

bool RunJournal::WriteAnew(std::string_view content) {
    m_file.reset();
    // The lock of the removed file guards nothing any more.
    Release();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), error);
    FileDescriptor file(::open(
        m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.IsOpen())
        return false;
    m_file.emplace(std::move(file));
    TakeOwnership();
    return Append(KeyLine(m_key) + std::string(content));
}

void RunJournal::End() {
    if (!m_file)
        return;
    ::fdatasync(m_file->Get());
    // m_path is kept, since Resume and Path still need it.
    m_file.reset();
}
