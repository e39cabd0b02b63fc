#pragma once
#include "sim/Settings.h"
#include "sim/SimConfig.h"
#include "sim/TestRun.h"
#include "sim/Time.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct CommandLine;

// The instrument behind the serial line: keeps the settings, runs tests, and answers each
// command line with the text of its reply (no line ending), or with nothing.
class Instrument {
public:
    explicit Instrument(const SimConfig& config);

    std::optional<std::string> Handle(std::string_view line, Millis now);

    // A result line as the instrument's data output sends it unasked: volts, ohms, judgement.
    std::string DataLine(Millis now) const;

    const Settings& CurrentSettings() const { return m_settings; }
    const TestRun& Run() const { return m_run; }

private:
    using Values = std::vector<std::string>;
    struct Query {
        char prefix;
        std::string_view longForm;
        std::string_view shortForm;
        std::function<Values(const Instrument&, Millis)> answer;
    };
    struct Action {
        char prefix;
        std::string_view longForm;
        std::string_view shortForm;
        std::function<void(Instrument&, Millis)> act;
    };
    static const std::vector<Query>& Queries();
    static const std::vector<Action>& Actions();

    std::optional<std::string> HandleSetting(const CommandLine& command);
    std::optional<std::string> HandleQuery(const CommandLine& command, Millis now) const;
    void HandleAction(const CommandLine& command, Millis now);

    std::string Line(char prefix, std::string_view shortForm, const Values& values) const;
    std::string Joined(const Values& values) const;
    void Start(Millis now);
    Values Identification() const;
    Values Data(Millis now) const;
    std::string Reading(Millis now) const;
    std::string Judgement(Millis now) const;
    std::string ReadingRatio(double laterSeconds, double earlierSeconds, Millis now) const;

    SimConfig m_config;
    Settings m_settings;
    TestRun m_run;
};

} // namespace sim
