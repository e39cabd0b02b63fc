#pragma once
#include <cstdint>
#include <string>

// The reply kinds: the index of a command name in a table of 45 long forms followed by their 45
// short forms (kind 45 + n is the short form of kind n). The reply to a query is read according
// to the kind in force when its line ends. Unscoped, so that a kind is stored in the 8-bit
// expected-reply member as it stands.
struct ReplyKind {
    enum : std::uint8_t {
        Start,
        Stop,
        State,
        Data,
        Judge,
        Result,
        Clear,
        VMonitor,
        Voltage,
        Range,
        Speed,
        MeasureTimer,
        MeasureMonitor,
        DelayTimer,
        DelayMonitor,
        Lower,
        Upper,
        Mode,
        Alarm,
        Short,
        ShortTimer,
        ShortMonitor,
        ShortResult,
        Beeper,
        Analog,
        Switch,
        TestSignal,
        InterLock,
        KeyLock,
        Header,
        Local,
        Address,
        Out,
        Temperature,
        DarPiIrt,
        Dar,
        Pi,
        Irt,
        VCalculate,
        RCalculate,
        VReference,
        DacScale,
        ScaleRange,
        Esr,
        Identity,
        FirstShortForm, // kind FirstShortForm + n is the short form of kind n
        None = 90,      // a command that matches no entry
    };
};
constexpr int kReplyKindCount = ReplyKind::None;

// A short form's kind as its long form's; every other kind as it is.
constexpr int LongFormKind(int kind) {
    return kind >= ReplyKind::FirstShortForm && kind < kReplyKindCount
               ? kind - ReplyKind::FirstShortForm
               : kind;
}

// The command name of a kind, without its leading ':' or '*'.
const char* ReplyKindName(int kind);

// Kind of a command typed by the operator: the text from its second character on, compared whole
// with the table in order; the first equal entry wins, none gives ReplyKind::None.
std::uint8_t ClassifyCommand(const std::string& upperCaseCommand);
