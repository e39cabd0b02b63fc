/*
 * Plays the part of an insulation tester that is driven by text commands. Handle has a line parsed
 * and passes it on: keywords that name a setting go to HandleSetting, other queries to a table of
 * answer functions, and the rest to a table of actions. Answers are computed on demand from the
 * run, the settings and the configured faults, then joined into one line by Line. The time comes
 * in as an argument with each call, so the caller decides which clock the run follows. DataLine
 * gives the same values as the DATA query, without a header.
 */
#include "sim/Instrument.h"

#include "sim/CommandLine.h"
#include "sim/Insulation.h"
#include "sim/NumberText.h"

namespace sim {

namespace {

constexpr std::string_view kMaker = "TELKOR";
constexpr std::string_view kOtherMaker = "ACME";

// Ratios of the readings after 60 s and 30 s (DAR), and after 10 min and 1 min (PI).
constexpr double kDarLater = 60, kDarEarlier = 30;
constexpr double kPiLater = 600, kPiEarlier = 60;

// The clock time in which one second of run time passes.
Millis OneRunSecond(double speed) {
    // At speed 10 a run second passes in 100 ms. The cast drops fractions, so a speed above 1000
    // gives 0 ms. The speed must be greater than zero.
    return Millis(static_cast<Millis::rep>(1000 / speed));
}

} // namespace

const std::vector<Instrument::Query>& Instrument::Queries() {
    using I = Instrument;
    // Built on the first call and shared by all instruments, which works because the functions
    // capture nothing and get the instrument as an argument.
    static const std::vector<Query> queries{
        {'*', "IDN", "IDN", [](const I& i, Millis) { return i.Identification(); }},
        {':', "STATE", "STAT",
         [](const I& i, Millis now) {
             const RunPhase phase = i.m_run.PhaseAt(now);
             // Idle is reported as 0 and discharge as 2; any other phase counts as 1.
             const int state = phase == RunPhase::Idle ? 0 : phase == RunPhase::Discharge ? 2 : 1;
             return Values{std::to_string(state)};
         }},
        {':', "VMONITOR", "VMON",
         [](const I& i, Millis now) { return Values{FormatFixed(i.m_run.VoltsAt(now), 1)}; }},
        {':', "RRESULT", "RRES",
         [](const I& i, Millis now) {
             // With this fault the answer holds two readings, one run second apart and the older
             // first, which Joined then separates with a semicolon.
             if (i.m_config.faults.semicolon)
                 return Values{i.Reading(now - OneRunSecond(i.m_config.speed)), i.Reading(now)};
             return Values{i.Reading(now)};
         }},
        {':', "DATA", "DATA", [](const I& i, Millis now) { return i.Data(now); }},
        {':', "JUDGE", "JUDG", [](const I& i, Millis now) { return Values{i.Judgement(now)}; }},
        {':', "DMONITOR", "DMON",
         [](const I& i, Millis now) {
             return Values{FormatFixed(i.m_run.DelaySecondsAt(now), 2)};
         }},
        {':', "MMONITOR", "MMON",
         [](const I& i, Millis now) {
             // Without a test time the answer is "0.0", so the query still gets a reply.
             return Values{FormatFixed(i.m_run.TestSecondsAt(now).value_or(0), 1)};
         }},
        {':', "SMONITOR", "SMON", [](const I&, Millis) { return Values{"0.00"}; }},
        {':', "SRESULT", "SRES",
         [](const I& i, Millis) {
             // The simulated sample is never shorted, so an enabled short check always passes.
             return Values{i.m_settings.Text(Setting::Short) == "ON" ? "PASS" : "OFF"};
         }},
        {':', "ADDRESS", "ADDR", [](const I&, Millis) { return Values{"1"}; }},
        {':', "TEMPRATURE", "TEMP", [](const I&, Millis) { return Values{"23.0"}; }},
        {':', "DAR", "DAR",
         [](const I& i, Millis now) {
             return Values{i.ReadingRatio(kDarLater, kDarEarlier, now)};
         }},
        {':', "PI", "PI",
         [](const I& i, Millis now) { return Values{i.ReadingRatio(kPiLater, kPiEarlier, now)}; }},
        {':', "IRT", "IRT", [](const I& i, Millis now) { return Values{i.Reading(now)}; }},
        // Calibration figures of an instrument that needs no correction.
        {':', "VCACULATE", "VCAC", [](const I&, Millis) { return Values{"1.0000"}; }},
        {':', "RCACULATE", "RCAC", [](const I&, Millis) { return Values{"1.0000"}; }},
        {':', "VREF", "VREF", [](const I&, Millis) { return Values{"2.5000"}; }},
        {':', "DACSF", "DACS", [](const I&, Millis) { return Values{"1.0000"}; }},
        {':', "SFRANGE", "SFR", [](const I&, Millis) { return Values{"0"}; }},
        {'*', "ESR", "ESR", [](const I&, Millis) { return Values{"0"}; }},
    };
    return queries;
}

const std::vector<Instrument::Action>& Instrument::Actions() {
    static const std::vector<Action> actions{
        {':', "START", "STAR", [](Instrument& i, Millis now) { i.Start(now); }},
        {':', "STOP", "STOP", [](Instrument& i, Millis now) { i.m_run.Stop(now); }},
        {':', "CLEAR", "CLE", [](Instrument& i, Millis now) { i.m_run.ClearReadings(now); }},
        {'*', "RST", "RST",
         [](Instrument& i, Millis now) {
             i.m_run.Stop(now);
             i.m_settings.Reset();
         }},
    };
    return actions;
}

Instrument::Instrument(const SimConfig& config)
    : m_config(config), m_run(config.speed, config.insulation, config.stopKeyAfterSeconds) {}

// Nothing is returned both for a line that fails to parse and for an action, so a caller cannot
// tell the two apart from the result.
std::optional<std::string> Instrument::Handle(std::string_view line, Millis now) {
    const std::optional<CommandLine> command = ParseCommandLine(line);
    if (!command)
        return std::nullopt;
    // Settings are looked up before the tables, so a table entry with ':' and a setting's keyword
    // would never be reached.
    if (command->prefix == ':' && FindSetting(command->keyword))
        return HandleSetting(*command);
    if (command->query)
        return HandleQuery(*command, now);
    HandleAction(*command, now);
    return std::nullopt;
}

// The keyword must already have been found by FindSetting, since the result is dereferenced
// unchecked. A query without argument is answered and an argument without query is stored; the
// other two combinations do nothing and get no reply.
std::optional<std::string> Instrument::HandleSetting(const CommandLine& command) {
    const SettingEntry& entry = *FindSetting(command.keyword);
    if (command.query && command.argument.empty())
        return Line(':', entry.shortForm, {m_settings.Text(entry.setting)});
    if (!command.query && !command.argument.empty())
        m_settings.Set(entry.setting, command.argument);
    return std::nullopt;
}

std::optional<std::string> Instrument::HandleQuery(const CommandLine& command, Millis now) const {
    if (!command.argument.empty())
        return std::nullopt;
    for (const Query& query : Queries()) {
        // Only the full long or short form matches: "RRESULT" and "RRES" do, "RRESU" does not.
        if (query.prefix == command.prefix &&
            (command.keyword == query.longForm || command.keyword == query.shortForm))
            return Line(query.prefix, query.shortForm, query.answer(*this, now));
    }
    return std::nullopt;
}

void Instrument::HandleAction(const CommandLine& command, Millis now) {
    if (!command.argument.empty())
        return;
    for (const Action& action : Actions()) {
        // The return ends the search after the first match; an unknown keyword falls out of the
        // loop without effect.
        if (action.prefix == command.prefix &&
            (command.keyword == action.longForm || command.keyword == action.shortForm))
            return action.act(*this, now);
    }
}

// With the header on, a voltage query is answered ":VMON 500.0", otherwise just "500.0". The short
// form is used even if the question had the long one.
std::string Instrument::Line(char prefix, std::string_view shortForm, const Values& values) const {
    if (m_settings.Text(Setting::Header) != "ON")
        return Joined(values);
    return prefix + std::string(shortForm) + ' ' + Joined(values);
}

std::string Instrument::Joined(const Values& values) const {
    const char separator = m_config.faults.semicolon ? ';' : ',';
    std::string joined;
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (n > 0)
            joined.push_back(separator);
        joined += values[n];
    }
    return joined;
}

// Unasked lines carry no header: no question was asked that it could name.
std::string Instrument::DataLine(Millis now) const {
    return Joined(Data(now));
}

// The three figures are read once, as the run starts, whereas Judgement looks up its limits each
// time it is asked.
void Instrument::Start(Millis now) {
    m_run.Start({m_settings.Number(Setting::Voltage), m_settings.Number(Setting::DelayTime),
                 m_settings.Number(Setting::MeasureTime)},
                now);
}

// The identity is a single value with its own commas, so the semicolon fault leaves it unchanged.
Instrument::Values Instrument::Identification() const {
    const std::string_view maker = m_config.faults.wrongIdentity ? kOtherMaker : kMaker;
    const Identity& id = m_config.identity;
    return {std::string(maker) + "," + id.model + "," + id.serial + "," + id.firmware};
}

// One time serves all three values, so they describe the same moment of the run.
Instrument::Values Instrument::Data(Millis now) const {
    return {FormatFixed(m_run.VoltsAt(now), 1), Reading(now), Judgement(now)};
}

// A missing reading is sent as zero; Judgement tells that case apart with "NONE".
std::string Instrument::Reading(Millis now) const {
    return FormatExponent(m_run.ReadingAt(now).value_or(0), 3);
}

std::string Instrument::Judgement(Millis now) const {
    const std::optional<double> ohms = m_run.ReadingAt(now);
    if (!ohms)
        return "NONE";
    const double upper = m_settings.Number(Setting::Upper);
    const bool tooLow = *ohms < m_settings.Number(Setting::Lower);
    // An upper limit of 0 means no upper limit. A reading equal to either limit passes.
    const bool tooHigh = upper > 0 && *ohms > upper;
    return tooLow || tooHigh ? "FAIL" : "PASS";
}

// The ratio comes from the insulation model at the two fixed times, not from readings taken during
// the run. Until the test has lasted to the later time the answer is "0.00": DAR at 45 s gives
// that, at 60 s the ratio.
std::string Instrument::ReadingRatio(double laterSeconds, double earlierSeconds, Millis now) const {
    if (m_run.TestSecondsAt(now).value_or(0) < laterSeconds)
        return "0.00";
    return FormatFixed(InsulationOhms(laterSeconds) / InsulationOhms(earlierSeconds), 2);
}

} // namespace sim
