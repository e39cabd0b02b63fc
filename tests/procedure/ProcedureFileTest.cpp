// Procedure files as engineers write them by hand: what is read, and what is refused with the
// line and the key at fault.
#include "engine/ProcedureFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// For texts that should be accepted. A refusal is recorded as a non-fatal failure in the parser's
// own words and an empty Procedure comes back, so the caller keeps running. A test must therefore
// assert the number of steps before it indexes them.
Procedure Parsed(std::string_view text) {
    auto parsed = ParseProcedure(text);
    if (auto* error = std::get_if<ProcedureFileError>(&parsed)) {
        ADD_FAILURE() << ErrorText("text", *error);
        return {};
    }
    return std::get<Procedure>(parsed);
}

// The first step sets each of its keys and the second only point and voltage, so the second shows
// what the parser fills in for keys left out.
TEST(ProcedureFile, ReadsEveryKeyOfAStep) {
    const Procedure procedure = Parsed(R"(
name = "two phases"
description = "U then V"

[[step]]
point = "U-E"
voltage = 1000
duration = "10m"
interval = 5
prompt = "Line lead to U."

[[step]]
point = "V-E"
voltage = "ask"
)");
    EXPECT_EQ(procedure.name, "two phases");
    EXPECT_EQ(procedure.description, "U then V");
    ASSERT_EQ(procedure.steps.size(), 2u);
    const ProcedureStep& first = procedure.steps[0];
    EXPECT_EQ(first.point, "U-E");
    EXPECT_EQ(first.volts, 1000);
    // "10m" is stored in seconds: 10 * 60 = 600.
    EXPECT_EQ(first.durationSeconds, 600);
    EXPECT_EQ(first.interval, 5);
    EXPECT_EQ(first.prompt, "Line lead to U.");
    const ProcedureStep& second = procedure.steps[1];
    EXPECT_FALSE(second.volts) << "asked for when the procedure starts";
    EXPECT_FALSE(second.durationSeconds) << "the instrument's own measure time";
    // An interval left out becomes 1, not an unset value. The OneSecondStepAtTheDefaultInterval
    // case below depends on this default.
    EXPECT_EQ(second.interval, 1);
    EXPECT_TRUE(second.prompt.empty());
}

// One file text that must be refused, with the error expected for it.
struct Refused {
    const char* name;
    const char* text;
    // Counted from 1; 0 where there is no line to point at, as when the file has no step at all.
    int line;
    // The key as the file spells it, misspelling included; empty when the syntax itself is broken
    // and no key can be blamed.
    const char* key;
    // Any part of the full error text, so a case can pin down the position, the reason or both.
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Refused& c, std::ostream* out) {
    *out << c.name;
}

class RefusedFile : public testing::TestWithParam<Refused> {};

TEST_P(RefusedFile, NamesTheLineAndTheKey) {
    auto parsed = ParseProcedure(GetParam().text);
    // The pointer looks into `parsed`, so the result has to stay a named variable for as long as
    // the error is read.
    const auto* error = std::get_if<ProcedureFileError>(&parsed);
    ASSERT_TRUE(error) << "accepted";
    EXPECT_EQ(error->line, GetParam().line) << error->message;
    EXPECT_EQ(error->key, GetParam().key) << error->message;
    // The error itself holds no file name; ErrorText puts the given one in front, which is why
    // some cases expect "f.toml:4:".
    EXPECT_NE(ErrorText("f.toml", *error).find(GetParam().says), std::string::npos)
        << ErrorText("f.toml", *error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    testing::Values(
        Refused{"VoltageTheInstrumentLacks",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 2500\n", 4, "voltage",
                "step 1, voltage: must be one of 25, 50, 100, 125, 250, 500, 1000"},
        Refused{"VoltageAsText", "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = \"500\"\n", 4,
                "voltage", "f.toml:4: step 1, voltage"},
        Refused{"VoltageMissing", "name = \"p\"\n[[step]]\npoint = \"U-E\"\n", 2, "voltage",
                "voltage: missing"},
        Refused{"DurationWithoutUnit",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\nduration = \"90\"\n", 5,
                "duration", "\"90s\""},
        Refused{"DurationOverADay",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\nduration = \"25h\"\n", 5,
                "duration", "at most 999 s"},
        Refused{"StepLongerThanTheInstrumentTimes",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\nduration = \"1000s\"\n", 5,
                "duration",
                "step 1, duration: 1000 s is too long: at most 999 s, the longest test"},
        Refused{"AnHourLongStep",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\nduration = \"1h\"\n", 5,
                "duration", "3600 s is too long"},
        Refused{"IntervalLongerThanTheStep",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\nduration = \"10s\"\n"
                "interval = 20\n",
                6, "interval", "20 s leaves fewer than 2 readings in the step's 10 s"},
        Refused{"IntervalAsLongAsTheStep",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\ninterval = 60\n"
                "duration = \"1m\"\n",
                5, "interval", "at most half the duration"},
        Refused{"IntervalJustOverHalfTheStep",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\nduration = \"9s\"\n"
                "interval = 5\n",
                6, "interval", "fewer than 2 readings"},
        Refused{"OneSecondStepAtTheDefaultInterval",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\nduration = \"1s\"\n", 5,
                "interval", "1 s leaves fewer than 2 readings"},
        Refused{"IntervalZero",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\ninterval = 0\n", 5,
                "interval", "1 to 9999"},
        Refused{"MisspeltKey",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\ndurration = \"1m\"\n", 5,
                "durration", "not a key of a step"},
        Refused{"SecondStepAtFault",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\n[[step]]\npoint = \"\"\n"
                "voltage = 500\n",
                6, "point", "step 2, point: must not be empty"},
        Refused{"NoSteps", "name = \"p\"\n", 0, "step", "needs one at least"},
        Refused{"StepNotATableArray", "name = \"p\"\nstep = 3\n", 2, "step", "[[step]]"},
        Refused{"NoName", "[[step]]\npoint = \"U-E\"\nvoltage = 500\n", 1, "name", "missing"},
        Refused{"UnknownTopLevelKey", "name = \"p\"\nvolts = 500\n", 2, "volts",
                "not a key of a procedure"},
        Refused{"BrokenSyntax", "name = \"p\n", 1, "", "f.toml:1: "},
        Refused{"ControlCharacterInAPrompt",
                "name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\nprompt = \"a\\u001bb\"\n",
                5, "prompt", "control character"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// The accepting side of the limits refused above: 999 s passes where 1000 s does not, and 5 s in a
// 10 s step leaves exactly two readings.
TEST(ProcedureFile, TakesTheLongestStepTheInstrumentTimesAndAnIntervalOfHalfTheStep) {
    const Procedure procedure = Parsed("name = \"p\"\n[[step]]\npoint = \"U-E\"\nvoltage = 500\n"
                                       "duration = \"999s\"\n[[step]]\npoint = \"V-E\"\n"
                                       "voltage = 500\nduration = \"10s\"\ninterval = 5\n");
    ASSERT_EQ(procedure.steps.size(), 2u);
    EXPECT_EQ(procedure.steps[0].durationSeconds, 999);
    EXPECT_EQ(procedure.steps[1].interval, 5);
}

// Prompts and point labels reach the terminal and the window as they stand: a text that would
// move the cursor or reorder what is shown is refused with its line.
struct UnfitText {
    const char* name;
    const char* key;
    // The doubled backslash leaves the escape for the TOML parser to decode. A raw control
    // character other than a tab would already be a syntax error in TOML and would not reach the
    // check on shown text.
    const char* value; // TOML escapes
    // All that follows "holds " in the error; unlike Refused::says it is compared whole.
    const char* says;
};

void PrintTo(const UnfitText& c, std::ostream* out) {
    *out << c.name;
}

class UnfitShownText : public testing::TestWithParam<UnfitText> {};

TEST_P(UnfitShownText, IsRefusedWithItsLine) {
    const UnfitText& c = GetParam();
    const std::string text = std::string("name = \"p\"\n[[step]]\nvoltage = 500\n") + c.key +
                             " = \"" + c.value + "\"\n" +
                             (std::string(c.key) == "point" ? "" : "point = \"U-E\"\n");
    auto parsed = ParseProcedure(text);
    const auto* error = std::get_if<ProcedureFileError>(&parsed);
    ASSERT_TRUE(error) << "accepted";
    EXPECT_EQ(ErrorText("f.toml", *error),
              std::string("f.toml:4: step 1, ") + c.key + ": holds " + c.says);
}

// The control characters come from below U+0020, from U+007F and from U+0080 to U+009F; the
// bidirectional ones from both the embedding and override group (U+202A, U+202E) and the isolates
// (U+2066, U+2069).
INSTANTIATE_TEST_SUITE_P(
    Texts, UnfitShownText,
    testing::Values(
        UnfitText{"EscapeInAPrompt", "prompt", "a\\u001bb", "a control character"},
        UnfitText{"BellInAPrompt", "prompt", "a\\u0007", "a control character"},
        UnfitText{"LineFeedInAPrompt", "prompt", "a\\nb", "a control character"},
        UnfitText{"CarriageReturnInAPrompt", "prompt", "a\\rb", "a control character"},
        UnfitText{"DeleteInAPrompt", "prompt", "a\\u007fb", "a control character"},
        UnfitText{"NextLineInAPrompt", "prompt", "a\\u0085b", "a control character"},
        UnfitText{"CsiInAPrompt", "prompt", "a\\u009b2J", "a control character"},
        UnfitText{"RightToLeftOverrideInAPrompt", "prompt", "a\\u202eb",
                  "a bidirectional override"},
        UnfitText{"LeftToRightEmbeddingInAPrompt", "prompt", "a\\u202ab",
                  "a bidirectional override"},
        UnfitText{"IsolateInAPrompt", "prompt", "a\\u2066b", "a bidirectional override"},
        UnfitText{"PopIsolateInAPrompt", "prompt", "a\\u2069b", "a bidirectional override"},
        UnfitText{"OverrideInAPoint", "point", "U\\u202e-E", "a bidirectional override"},
        UnfitText{"EscapeInAPoint", "point", "U\\u001b[2J", "a control character"},
        UnfitText{"C1InAPoint", "point", "U\\u0080", "a control character"}),
    [](const testing::TestParamInfo<UnfitText>& info) { return std::string(info.param.name); });

// The limits of the refusal: a tab is allowed in a prompt, and a line feed in a description though
// not in a prompt. U+00A9, U+200F and U+2070 share their first UTF-8 byte with refused characters,
// so a check on that byte alone would fail here.
TEST(ProcedureFile, TakesTabsSignsAndLettersOfAnyScriptAndADescriptionOfSeveralLines) {
    const Procedure procedure = Parsed(
        "name = \"p\"\ndescription = \"one\\ntwo\"\n[[step]]\npoint = \"\u00b5\u03a9-\u6e2c\"\n"
        "voltage = 500\nprompt = \"a\\tb \u00a9 \u200f\u2070\"\n");
    ASSERT_EQ(procedure.steps.size(), 1u);
    EXPECT_EQ(procedure.description, "one\ntwo");
    EXPECT_EQ(procedure.steps[0].point, "\u00b5\u03a9-\u6e2c");
    EXPECT_EQ(procedure.steps[0].prompt, "a\tb \u00a9 \u200f\u2070");
}

TEST(StepDuration, TakesSecondsMinutesAndHoursUpToADay) {
    EXPECT_EQ(ParseStepDuration("90s"), 90);
    EXPECT_EQ(ParseStepDuration("10m"), 600);
    // 24 * 3600 = 86400 is the largest value taken here; "86401s" below is one too many. The 999 s
    // limit of a step is applied separately, when a procedure is parsed.
    EXPECT_EQ(ParseStepDuration("24h"), 86400);
    // In turn: nothing, no number, zero, a negative, a fraction, a space, a capital unit, over a
    // day, and an unknown unit.
    for (const char* wrong : {"", "s", "0s", "-5s", "1.5m", "10 m", "10M", "86401s", "1d"})
        EXPECT_FALSE(ParseStepDuration(wrong)) << wrong;
}

TEST(ProcedureFile, ANonFileIsRefusedWithoutReading) {
    // /dev/zero never reaches its end, so a reader that did not first check the kind of file would
    // not return.
    auto parsed = ReadProcedureFile("/dev/zero");
    ASSERT_TRUE(std::holds_alternative<ProcedureFileError>(parsed));
    EXPECT_EQ(std::get<ProcedureFileError>(parsed).message, "is not a file");
}

// The procedures the package installs, each read as a user's file would be.
class BuiltIn : public testing::TestWithParam<const char*> {};

TEST_P(BuiltIn, IsReadWithoutError) {
    const std::string path = std::string(KESTO_BUILT_IN_PROCEDURES "/") + GetParam() + ".toml";
    auto parsed = ReadProcedureFile(path);
    // FAIL leaves the test at once, so the std::get below is reached only when a Procedure is
    // held.
    if (auto* error = std::get_if<ProcedureFileError>(&parsed))
        FAIL() << ErrorText(path, *error);
    const Procedure& procedure = std::get<Procedure>(parsed);
    // The name inside the file must match the file's name without its extension.
    EXPECT_EQ(procedure.name, GetParam());
    ASSERT_FALSE(procedure.steps.empty());
    EXPECT_TRUE(procedure.steps[0].durationSeconds);
}

INSTANTIATE_TEST_SUITE_P(Procedures, BuiltIn,
                         testing::Values("spot", "pi", "step-voltage", "motor-phases",
                                         "transformer"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name, so "step-voltage" becomes "step_voltage". The change is made
                             // on a copy; the parameter keeps its hyphen and still names the file.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(BuiltInProcedures, StepVoltageRisesOnOneConnectionAndPhasesPromptEachMove) {
    // Returns the steps by value, so they outlive the temporary parse result. A refused file makes
    // std::get throw, which fails the test.
    const auto steps = [](const char* name) {
        return std::get<Procedure>(
                   ReadProcedureFile(std::string(KESTO_BUILT_IN_PROCEDURES "/") + name + ".toml"))
            .steps;
    };
    const std::vector<ProcedureStep> stepVoltage = steps("step-voltage");
    const std::vector<int> rising = {125, 250, 500, 1000};
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(stepVoltage.size(), rising.size());
    for (std::size_t n = 0; n < stepVoltage.size(); ++n) {
        EXPECT_EQ(stepVoltage[n].volts, rising[n]);
        EXPECT_EQ(stepVoltage[n].durationSeconds, 60);
        EXPECT_EQ(stepVoltage[n].point, stepVoltage[0].point);
        // The prompt must be empty exactly when n > 0: the first step has to ask for the
        // connection and the later ones must not ask again.
        EXPECT_EQ(stepVoltage[n].prompt.empty(), n > 0) << "one connection, asked for once";
    }
    // A list without steps would pass this loop unnoticed; BuiltIn already asserts that this file
    // has some.
    for (const ProcedureStep& step : steps("motor-phases")) {
        EXPECT_EQ(step.durationSeconds, 600);
        EXPECT_FALSE(step.prompt.empty()) << step.point;
    }
}

} // namespace
