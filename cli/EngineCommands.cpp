// The commands that talk to the instrument, each on a session of the engine (CliSession); `run`
// has a file of its own (RunCommand.cpp).
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/InstrumentSession.h"
#include "cli/JsonText.h"
#include "engine/SafeFileWriter.h"
#include "engine/SettingCommands.h"
#include "engine/StoredSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The read-back settings by their command-line keys, in the backup file's order, the Header last.
std::vector<std::pair<std::string, std::string>> ReadBackValues(const SessionState& state) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(kStoredSettings.size() + 1);
    for (const StoredSetting& setting : kStoredSettings)
        values.emplace_back(KeyForKeyword(setting.keyword), state.*setting.member);
    values.emplace_back(kHeaderSetting.key, state.m_bHeader ? "ON" : "OFF");
    return values;
}

// Whether the instrument is testing now, or nothing after saying why it does not say.
std::optional<bool> Testing(CliSession& session, const std::string& port, int& exit) {
    const CliSession::Outcome outcome = session.AwaitState();
    if (const std::optional<int> stopped = Stopped(session, outcome, port)) {
        exit = *stopped;
        return std::nullopt;
    }
    if (outcome == CliSession::Outcome::TimedOut) {
        Fail("the instrument on " + port + " does not say whether it is testing");
        exit = kExitNoInstrument;
        return std::nullopt;
    }
    return session.State().m_strState == "Test";
}

} // namespace

int RunIdentifyCommand(const Options& options) {
    Connected connected = Connect(options);
    if (connected.exit != kExitDone)
        return connected.exit;
    const SessionState& state = connected.session->State();
    std::vector<std::pair<std::string, std::string>> values = ReadBackValues(state);
    values.insert(values.begin(), {"identity", state.m_strInformation});
    // Asked after the read-back: the settings are the instrument's, its state is now.
    int exit = kExitDone;
    const std::optional<bool> testing = Testing(*connected.session, options.port, exit);
    if (!testing)
        return exit;
    if (options.json) {
        JsonFields object;
        for (const auto& [key, value] : values)
            object.Add(key, JsonString(value));
        object.Add("testing", *testing);
        std::printf("%s\n", object.Text().c_str());
    } else {
        for (const auto& [key, value] : values)
            std::printf("%s=%s\n", key.c_str(), value.c_str());
        std::printf("testing=%s\n", *testing ? "yes" : "no");
    }
    return std::fflush(stdout) == 0 ? kExitDone : kExitFileRefused;
}

int RunStopCommand(const Options& options) {
    // Only the identity is read: every second counts while a test may be running.
    Connected connected = Connect(options, false);
    if (connected.exit != kExitDone)
        return connected.exit;
    const StopReport& report = connected.session->StopForGood();
    const std::string text = StopText(report, options.port);
    if (!report.Confirmed()) {
        Fail(text);
        return kExitStopUnconfirmed;
    }
    std::printf("%s\n", text.c_str());
    return std::fflush(stdout) == 0 ? kExitDone : kExitFileRefused;
}

int RunBackupCommand(const Options& options) {
    Connected connected = Connect(options);
    if (connected.exit != kExitDone)
        return connected.exit;
    if (!ReplaceFileContents(options.file,
                             BackupFileBytes(connected.session->Engine().CurrentSettings()))) {
        Fail("cannot write the backup file " + options.file + ": " + std::strerror(errno));
        return kExitFileRefused;
    }
    return kExitDone;
}

int RunRestoreCommand(const Options& options) {
    const std::optional<BackupSettings> settings = ReadRestoreFile(options.file);
    if (!settings)
        return kExitFileRefused;
    Connected connected = Connect(options);
    if (connected.exit != kExitDone)
        return connected.exit;
    return Restore(*connected.session, *settings, options.port).value_or(kExitDone);
}
