/*
 * Sends queries straight to Instrument::Handle, without line ends or a simulator around it, and
 * compares the replies. One table pairs the long and short form of a query with its header and its
 * factory answer, and it is run through twice, with HEADER off and on. The remaining tests cover
 * what a table of defaults cannot: lower case, a configured identity, and lines that must stay
 * unanswered.
 */
#include "sim/Instrument.h"

#include <gtest/gtest.h>

#include <string>

namespace sim {
namespace {

// One instant serves all calls, as none of the replies checked here depends on elapsed time.
constexpr Millis kQueryNow{0};

// One row serves both header tests. The header equals shortForm without its '?', so a query sent
// in its long form is answered under the short name too.
struct QueryCase {
    const char* longForm;  // as sent, prefix and '?' included
    const char* shortForm; // likewise
    const char* header;    // what HEADER ON puts before the value
    const char* value;     // answer of a fresh instrument
};

// Every query the instrument knows, with the answer of an instrument fresh from the factory.
const QueryCase kQueries[] = {
    {"*IDN?", "*IDN?", "*IDN", "TELKOR,ST5520,000123,1.00"},
    {":STATE?", ":STAT?", ":STAT", "0"},
    {":VMONITOR?", ":VMON?", ":VMON", "0.0"},
    {":RRESULT?", ":RRES?", ":RRES", "0.000E+00"},
    {":VOLTAGE?", ":VOLT?", ":VOLT", "500"},
    {":RANGE?", ":RANG?", ":RANG", "AUTO"},
    {":SPEED?", ":SPE?", ":SPE", "SLOW"},
    {":MTIMER?", ":MTIM?", ":MTIM", "60.00"},
    {":DTIMER?", ":DTIM?", ":DTIM", "0.00"},
    {":LOWER?", ":LOW?", ":LOW", "1.000E+07"},
    {":UPPER?", ":UPP?", ":UPP", "0.000"},
    {":MODE?", ":MOD?", ":MOD", "CONTINUE"},
    {":ALARM?", ":ALAR?", ":ALAR", "OFF"},
    {":SHORT?", ":SHOR?", ":SHOR", "OFF"},
    {":STIMER?", ":STIM?", ":STIM", "0.00"},
    {":BEEPER?", ":BEEP?", ":BEEP", "ON"},
    {":ANALOG?", ":ANAL?", ":ANAL", "FULL"},
    {":SWITCH?", ":SWIT?", ":SWIT", "CONTINUE"},
    {":TSIGNAL?", ":TSIG?", ":TSIG", "SLOW"},
    {":ILOCK?", ":ILOC?", ":ILOC", "OFF"},
    {":KLOCK?", ":KLOC?", ":KLOC", "OFF"},
    {":DOUBLE?", ":DOUB?", ":DOUB", "OFF"},
    {":OUT?", ":OUT?", ":OUT", "OFF"},
    {":DPI?", ":DPI?", ":DPI", "OFF"},
    {":DATA?", ":DATA?", ":DATA", "0.0,0.000E+00,NONE"},
    {":JUDGE?", ":JUDG?", ":JUDG", "NONE"},
    {":DMONITOR?", ":DMON?", ":DMON", "0.00"},
    {":MMONITOR?", ":MMON?", ":MMON", "0.0"},
    {":SMONITOR?", ":SMON?", ":SMON", "0.00"},
    {":SRESULT?", ":SRES?", ":SRES", "OFF"},
    {":ADDRESS?", ":ADDR?", ":ADDR", "1"},
    {":TEMPRATURE?", ":TEMP?", ":TEMP", "23.0"},
    {":DAR?", ":DAR?", ":DAR", "0.00"},
    {":PI?", ":PI?", ":PI", "0.00"},
    {":IRT?", ":IRT?", ":IRT", "0.000E+00"},
    {":VCACULATE?", ":VCAC?", ":VCAC", "1.0000"},
    {":RCACULATE?", ":RCAC?", ":RCAC", "1.0000"},
    {":VREF?", ":VREF?", ":VREF", "2.5000"},
    {":DACSF?", ":DACS?", ":DACS", "1.0000"},
    {":SFRANGE?", ":SFR?", ":SFR", "0"},
    {"*ESR?", "*ESR?", "*ESR", "0"},
};

TEST(QueryReply, EveryQueryAnswersInLongAndShortFormWithoutHeader) {
    // The one instrument is shared by all rows, which also shows that asking changes no answer
    // further down.
    Instrument instrument{SimConfig{}};
    for (const QueryCase& q : kQueries) {
        for (const char* form : {q.longForm, q.shortForm}) {
            SCOPED_TRACE(form);
            EXPECT_EQ(instrument.Handle(form, kQueryNow), q.value);
        }
    }
    // Not in the table, because its answer depends on the very setting in which the two table
    // tests differ.
    EXPECT_EQ(instrument.Handle(":HEADER?", kQueryNow), "OFF");
}

TEST(QueryReply, HeaderOnPutsTheShortFormAndABlankBeforeTheValue) {
    Instrument instrument{SimConfig{}};
    EXPECT_EQ(instrument.Handle(":HEADER ON", kQueryNow), std::nullopt);
    for (const QueryCase& q : kQueries) {
        for (const char* form : {q.longForm, q.shortForm}) {
            SCOPED_TRACE(form);
            // For :VOLTAGE? and :VOLT? alike this is ":VOLT" + " " + "500", that is ":VOLT 500".
            EXPECT_EQ(instrument.Handle(form, kQueryNow), std::string(q.header) + " " + q.value);
        }
    }
    EXPECT_EQ(instrument.Handle(":HEAD?", kQueryNow), ":HEAD ON");
    instrument.Handle(":HEAD OFF", kQueryNow);
    EXPECT_EQ(instrument.Handle(":VOLT?", kQueryNow), "500");
}

TEST(QueryReply, LowerCaseQueriesAreAnswered) {
    Instrument instrument{SimConfig{}};
    EXPECT_EQ(instrument.Handle(":volt?", kQueryNow), "500");
    EXPECT_EQ(instrument.Handle("*idn?", kQueryNow), "TELKOR,ST5520,000123,1.00");
}

TEST(QueryReply, IdentityCarriesTheChosenModelAndSerial) {
    SimConfig config;
    // Only model and serial change; the first and the last field keep their defaults.
    config.identity.model = "ST5520A";
    config.identity.serial = "987654";
    Instrument instrument{config};
    EXPECT_EQ(instrument.Handle("*IDN?", kQueryNow), "TELKOR,ST5520A,987654,1.00");
}

TEST(QueryReply, LinesThatAreNoQueryOfTheInstrumentGetNoReply) {
    Instrument instrument{SimConfig{}};
    // :VOLTAG? lies between the short and the long form, VOLT? lacks its prefix, *VOLT? and :IDN?
    // have the wrong one, and ":VOLT? 1" is a query with an argument. The commands towards the end
    // may take effect, but they are silent as well.
    const char* silent[] = {
        "",       ":FOO?",  ":VOLTAG?", ":VOLTAGES?", "VOLT?",         "*VOLT?",
        ":IDN?",  "*STAT?", ":VOLT? 1", ":STATE? X",  ":START",        ":STOP",
        ":CLEAR", "*RST",   ":VOLTAGE", ":RANGE",     ":VOLTAGE 1000",
    };
    for (const char* line : silent) {
        SCOPED_TRACE(line);
        EXPECT_EQ(instrument.Handle(line, kQueryNow), std::nullopt);
    }
}

} // namespace
} // namespace sim
