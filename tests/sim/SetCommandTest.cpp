/*
 * Checks settings by a round trip through Instrument::Handle: a command is sent, must get no
 * reply, and a query then shows what was stored. Acceptance and refusal look the same to the
 * sender, so only the query tells them apart. The two table tests build a new instrument for each
 * row; the last test walks the settings table itself and ties it to the Setting enum.
 */
#include "sim/Instrument.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

constexpr Millis kSetNow{0};

// The answer is the value in the instrument's own notation, which need not be the text that was
// sent.
struct SetCase {
    const char* command;
    const char* query;
    const char* answer;
};

TEST(SetCommand, AcceptedValuesAreKeptAndReadBack) {
    // Limits are brought to one leading digit and at least three decimals: 10.00E+06 reads back as
    // 1.000E+07, 12.345E+06 as 1.2345E+07, and zero as 0.000. MTIMER keeps two decimals at 99.99
    // but loses them at 120.40, which reads back as 120.
    const SetCase cases[] = {
        {":VOLTAGE 1000", ":VOLT?", "1000"},
        {":VOLT 25", ":VOLTAGE?", "25"},
        {":volt 250", ":VOLT?", "250"},
        {":RANGE CUR2MA", ":RANG?", "CUR2MA"},
        {":RANG CUR2NA", ":RANGE?", "CUR2NA"},
        {":DPI IRT", ":DPI?", "IRT"},
        {":MODE SEQUENCE", ":MOD?", "SEQUENCE"},
        {":ALARM END", ":ALAR?", "END"},
        {":OUT TYPE1", ":OUT?", "TYPE1"},
        {":SPEED FAST", ":SPE?", "FAST"},
        {":SHORT ON", ":SHOR?", "ON"},
        {":BEEPER OFF", ":BEEP?", "OFF"},
        {":KLOCK ON", ":KLOC?", "ON"},
        {":DOUBLE ON", ":DOUB?", "ON"},
        {":SWITCH TRIGGER", ":SWIT?", "TRIGGER"},
        {":TSIGNAL FAST", ":TSIG?", "FAST"},
        {":ILOCK ON", ":ILOC?", "ON"},
        {":ANALOG EACH", ":ANAL?", "EACH"},
        {":UPPER 10.000E+06", ":UPPER?", "1.000E+07"},
        {":UPPER 10.00E+06", ":UPPER?", "1.000E+07"},
        {":UPP 12.345E+06", ":UPP?", "1.2345E+07"},
        {":UPPER 100000.000E+06", ":UPPER?", "1.000E+11"},
        {":UPPER 99999.999E+06", ":UPPER?", "9.9999999E+10"},
        {":LOWER 5.000E+08", ":LOW?", "5.000E+08"},
        {":LOWER 0.0", ":LOWER?", "0.000"},
        {":LOWER 0.00", ":LOWER?", "0.000"},
        {":LOWER 0.000E+06", ":LOWER?", "0.000"},
        {":LOW 0.0004E+06", ":LOWER?", "4.000E+02"},
        {":MTIMER 1.50", ":MTIM?", "1.50"},
        {":MTIMER 0.03", ":MTIMER?", "0.03"},
        {":MTIMER 0.00", ":MTIMER?", "0.00"},
        {":MTIMER 99.99", ":MTIMER?", "99.99"},
        {":MTIMER 120.40", ":MTIMER?", "120"},
        {":MTIMER 999", ":MTIMER?", "999"},
        {":DTIMER 2.25", ":DTIM?", "2.25"},
        {":DTIM 10.0", ":DTIMER?", "10.00"},
        {":STIMER 1.00", ":STIM?", "1.00"},
        {":STIM 0.05", ":STIMER?", "0.05"},
        {":HEADER ON", ":HEADER?", ":HEAD ON"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.command);
        Instrument instrument{SimConfig{}};
        EXPECT_EQ(instrument.Handle(c.command, kSetNow), std::nullopt);
        EXPECT_EQ(instrument.Handle(c.query, kSetNow), c.answer);
    }
}

TEST(SetCommand, RefusedValuesLeaveTheSettingAsItWas) {
    // Several rows sit just beyond a value accepted above: 24 against 25 for VOLTAGE, 999.01
    // against 999 for MTIMER, 1.01 against 1.00 for STIMER, and 100000.001E+06 against
    // 100000.000E+06 for UPPER.
    const SetCase cases[] = {
        {":VOLTAGE 2000", ":VOLT?", "500"},     {":VOLTAGE 24", ":VOLT?", "500"},
        {":VOLTAGE 500.5", ":VOLT?", "500"},    {":VOLTAGE ABC", ":VOLT?", "500"},
        {":VOLTAGE? 1000", ":VOLT?", "500"},    {":RANGE CUR3MA", ":RANGE?", "AUTO"},
        {":RANGE AUT", ":RANGE?", "AUTO"},      {":RANGE 1", ":RANGE?", "AUTO"},
        {":UPPER -1E+06", ":UPPER?", "0.000"},  {":UPPER 100000.001E+06", ":UPPER?", "0.000"},
        {":UPPER 10E+06X", ":UPPER?", "0.000"}, {":UPPER INF", ":UPPER?", "0.000"},
        {":MTIMER 999.01", ":MTIM?", "60.00"},  {":MTIMER -0.5", ":MTIM?", "60.00"},
        {":MTIMER", ":MTIM?", "60.00"},         {":STIMER 1.01", ":STIM?", "0.00"},
        {":HEADER MAYBE", ":HEAD?", "OFF"},     {":OUT TYPE3", ":OUT?", "OFF"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.command);
        Instrument instrument{SimConfig{}};
        EXPECT_EQ(instrument.Handle(c.command, kSetNow), std::nullopt);
        EXPECT_EQ(instrument.Handle(c.query, kSetNow), c.answer);
    }
}

TEST(SetCommand, RefusalKeepsAChangedSettingToo) {
    Instrument instrument{SimConfig{}};
    // A value other than the default AUTO, so that falling back to the default would be noticed.
    instrument.Handle(":RANGE CUR20UA", kSetNow);
    instrument.Handle(":RANGE BOGUS", kSetNow);
    EXPECT_EQ(instrument.Handle(":RANGE?", kSetNow), "CUR20UA");
}

TEST(SetCommand, ResetBringsBackTheFactorySettings) {
    Instrument instrument{SimConfig{}};
    instrument.Handle(":VOLTAGE 1000", kSetNow);
    instrument.Handle(":HEADER ON", kSetNow);
    instrument.Handle("*RST", kSetNow);
    // The bare 500 shows both resets at once: a header still on would give ":VOLT 500".
    EXPECT_EQ(instrument.Handle(":VOLT?", kSetNow), "500");
}

TEST(SetCommand, EverySettingIsFoundByItsOwnKeywords) {
    for (int n = 0; n < static_cast<int>(Setting::Count); ++n) {
        const SettingEntry& entry = EntryOf(static_cast<Setting>(n));
        SCOPED_TRACE(entry.longForm);
        // A row's own setting must match the value it was fetched by, which fails when table and
        // enum drift apart.
        EXPECT_EQ(entry.setting, static_cast<Setting>(n));
        // Addresses are compared, so a keyword that leads to some other row fails here even if
        // that row looks alike.
        EXPECT_EQ(FindSetting(entry.longForm), &entry);
        EXPECT_EQ(FindSetting(entry.shortForm), &entry);
        // The factory value must be one the setting itself would accept and answer the same.
        EXPECT_EQ(CanonicalValue(entry, entry.defaultValue), std::string(entry.defaultValue));
    }
}

} // namespace
} // namespace sim
