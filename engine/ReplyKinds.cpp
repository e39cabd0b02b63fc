/*
 * Maps command names to kind numbers and back through one constant table, where a name's position
 * is its kind. ClassifyCommand searches the table from the front, and ReplyKindName indexes it
 * directly. The assertions between them tie the enumerators to the table at build time, so the two
 * lists cannot drift apart unnoticed where they are checked. Nothing here changes at run time.
 */
#include "engine/ReplyKinds.h"

#include <array>
#include <string_view>

namespace {

// Short forms spelled like their long forms never win: the long form comes first.
constexpr std::array<std::string_view, kReplyKindCount> kNames = {
    "START",
    "STOP",
    "STATE?",
    "DATA?",
    "JUDGE?",
    "RRESULT?",
    "CLEAR",
    "VMONITOR?",
    "VOLTAGE?",
    "RANGE?",
    "SPEED?",
    "MTIMER?",
    "MMONITOR?",
    "DTIMER?",
    "DMONITOR?",
    "LOWER?",
    "UPPER?",
    "MODE?",
    "ALARM?",
    "SHORT?",
    "STIMER?",
    "SMONITOR?",
    "SRESULT?",
    "BEEPER?",
    "ANALOG?",
    "SWITCH?",
    "TSIGNAL?",
    "ILOCK?",
    "KLOCK?",
    "HEADER?",
    "LOCAL",
    "ADDRESS?",
    "OUT?",
    "TEMPRATURE?",
    "DPI?",
    "DAR?",
    "PI?",
    "IRT?",
    "VCACULATE?",
    "RCACULATE?",
    "VREF?",
    "DACSF?",
    "SFRANGE?",
    "ESR?",
    "IDN?",
    // short forms, in the same order
    "STAR",
    "STOP",
    "STAT?",
    "DATA?",
    "JUDG?",
    "RRES?",
    "CLE",
    "VMON?",
    "VOLT?",
    "RANG?",
    "SPE?",
    "MTIM?",
    "MMON?",
    "DTIM?",
    "DMON?",
    "LOW?",
    "UPP?",
    "MOD?",
    "ALAR?",
    "SHOR?",
    "STIM?",
    "SMON?",
    "SRES?",
    "BEEP?",
    "ANAL?",
    "SWIT?",
    "TSIG?",
    "ILOC?",
    "KLOC?",
    "HEAD?",
    "LOC",
    "ADDR?",
    "OUT?",
    "TEMP?",
    "DPI?",
    "DAR?",
    "PI?",
    "IRT?",
    "VCAC?",
    "RCAC?",
    "VREF?",
    "DACS?",
    "SFR?",
    "ESR?",
    "IDN?",
};

// Each named kind is the index of its long form, and its short form follows the long forms.
static_assert(ReplyKind::FirstShortForm == kReplyKindCount / 2);
// One assertion for each long form: an enumerator or table row inserted, removed or moved on one
// side only stops the build here. A new kind needs its long form, its short form and its
// assertion.
static_assert(kNames[ReplyKind::Start] == "START");
static_assert(kNames[ReplyKind::Stop] == "STOP");
static_assert(kNames[ReplyKind::State] == "STATE?");
static_assert(kNames[ReplyKind::Data] == "DATA?");
static_assert(kNames[ReplyKind::Judge] == "JUDGE?");
static_assert(kNames[ReplyKind::Result] == "RRESULT?");
static_assert(kNames[ReplyKind::Clear] == "CLEAR");
static_assert(kNames[ReplyKind::VMonitor] == "VMONITOR?");
static_assert(kNames[ReplyKind::Voltage] == "VOLTAGE?");
static_assert(kNames[ReplyKind::Range] == "RANGE?");
static_assert(kNames[ReplyKind::Speed] == "SPEED?");
static_assert(kNames[ReplyKind::MeasureTimer] == "MTIMER?");
static_assert(kNames[ReplyKind::MeasureMonitor] == "MMONITOR?");
static_assert(kNames[ReplyKind::DelayTimer] == "DTIMER?");
static_assert(kNames[ReplyKind::DelayMonitor] == "DMONITOR?");
static_assert(kNames[ReplyKind::Lower] == "LOWER?");
static_assert(kNames[ReplyKind::Upper] == "UPPER?");
static_assert(kNames[ReplyKind::Mode] == "MODE?");
static_assert(kNames[ReplyKind::Alarm] == "ALARM?");
static_assert(kNames[ReplyKind::Short] == "SHORT?");
static_assert(kNames[ReplyKind::ShortTimer] == "STIMER?");
static_assert(kNames[ReplyKind::ShortMonitor] == "SMONITOR?");
static_assert(kNames[ReplyKind::ShortResult] == "SRESULT?");
static_assert(kNames[ReplyKind::Beeper] == "BEEPER?");
static_assert(kNames[ReplyKind::Analog] == "ANALOG?");
static_assert(kNames[ReplyKind::Switch] == "SWITCH?");
static_assert(kNames[ReplyKind::TestSignal] == "TSIGNAL?");
static_assert(kNames[ReplyKind::InterLock] == "ILOCK?");
static_assert(kNames[ReplyKind::KeyLock] == "KLOCK?");
static_assert(kNames[ReplyKind::Header] == "HEADER?");
static_assert(kNames[ReplyKind::Local] == "LOCAL");
static_assert(kNames[ReplyKind::Address] == "ADDRESS?");
static_assert(kNames[ReplyKind::Out] == "OUT?");
// The table's spelling is what a typed command is compared with, so respelling an entry changes
// which command is recognised.
static_assert(kNames[ReplyKind::Temperature] == "TEMPRATURE?");
static_assert(kNames[ReplyKind::DarPiIrt] == "DPI?");
static_assert(kNames[ReplyKind::Dar] == "DAR?");
static_assert(kNames[ReplyKind::Pi] == "PI?");
static_assert(kNames[ReplyKind::Irt] == "IRT?");
static_assert(kNames[ReplyKind::VCalculate] == "VCACULATE?");
static_assert(kNames[ReplyKind::RCalculate] == "RCACULATE?");
static_assert(kNames[ReplyKind::VReference] == "VREF?");
static_assert(kNames[ReplyKind::DacScale] == "DACSF?");
static_assert(kNames[ReplyKind::ScaleRange] == "SFRANGE?");
static_assert(kNames[ReplyKind::Esr] == "ESR?");
static_assert(kNames[ReplyKind::Identity] == "IDN?");
// Two samples from the second half show the offset: State is 2, so its short form stands at 45 + 2
// = 47. The other short forms have no assertion and depend on being listed in the order of the
// long ones.
static_assert(kNames[ReplyKind::FirstShortForm + ReplyKind::State] == "STAT?");
static_assert(kNames[ReplyKind::FirstShortForm + ReplyKind::Identity] == "IDN?");

} // namespace

// Kinds 0 to 89 have a name; ReplyKind::None (90) and anything else out of range give an empty
// string, not a null pointer. Returning data() as a C string works because every view covers a
// whole literal, which ends in NUL; a view cut from a longer string would run on.
const char* ReplyKindName(int kind) {
    return kind >= 0 && kind < kReplyKindCount ? kNames[static_cast<size_t>(kind)].data() : "";
}

std::uint8_t ClassifyCommand(const std::string& command) {
    // substr(1) throws on an empty string, so this has to come first. A single character passes
    // and leaves an empty name, which equals no entry.
    if (command.empty())
        return ReplyKind::None;
    // The first character is dropped whatever it is; ":STAT?" and "*STAT?" both give 47.
    const std::string name = command.substr(1);
    // Going from the front makes the long form win where both are spelled alike: ":STOP" gives 1,
    // not 46. The match is exact, so lower case or a trailing argument gives None.
    for (size_t kind = 0; kind < kNames.size(); ++kind)
        if (name == kNames[kind])
            return static_cast<std::uint8_t>(kind);
    return ReplyKind::None;
}
