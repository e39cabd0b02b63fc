/*
 * Translates between command names and reply kind numbers through one table, where an entry's
 * position is its kind. ClassifyCommand searches it from the front and ReplyKindName indexes it,
 * so moving an entry renumbers kinds in both directions.
 */
#include "app/ReplyKinds.h"

#include <array>

namespace {

// Short forms spelled like their long forms never win: the long form comes first.
constexpr std::array<const char*, kReplyKindCount> kNames = {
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

} // namespace

// The range check also catches kReplyKindNone, which is one past the last index, and yields an
// empty string rather than a null pointer.
const char* ReplyKindName(int kind) {
    return kind >= 0 && kind < kReplyKindCount ? kNames[static_cast<size_t>(kind)] : "";
}

std::uint8_t ClassifyCommand(const std::string& command) {
    // substr(1) throws on an empty string, so that case leaves first. A lone prefix character
    // gives an empty name, which matches no entry.
    if (command.empty())
        return kReplyKindNone;
    const std::string name = command.substr(1);
    // ":STAT?" gives 47, while ":DATA?" gives 3 and never 48, its short-form twin. The comparison
    // is case-sensitive and whole, so a name followed by a parameter matches nothing.
    for (size_t kind = 0; kind < kNames.size(); ++kind)
        if (name == kNames[kind])
            return static_cast<std::uint8_t>(kind);
    return kReplyKindNone;
}
