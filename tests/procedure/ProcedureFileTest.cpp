// Procedure files as engineers write them by hand: what is read, and what is refused with the
// line and the key at fault.
#include "engine/ProcedureFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Unwraps a parse that is expected to succeed. A refusal is recorded as a failure and an empty
// Procedure returned, so a caller has to check the number of steps before indexing them.
Procedure Parsed(std::string_view text) {
    auto parsed = ParseProcedure(text);
    if (auto* error = std::get_if<ProcedureFileError>(&parsed)) {
        ADD_FAILURE() << ErrorText("text", *error);
        return {};
    }
    return std::get<Procedure>(parsed);
}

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
    // "10m" is ten minutes, held as 600 seconds.
    EXPECT_EQ(first.durationSeconds, 600);
    EXPECT_EQ(first.interval, 5);
    EXPECT_EQ(first.prompt, "Line lead to U.");
    const ProcedureStep& second = procedure.steps[1];
    EXPECT_FALSE(second.volts) << "asked for when the procedure starts";
    EXPECT_FALSE(second.durationSeconds) << "the instrument's own measure time";
    // The second step leaves out the interval, and 1 is what it gets.
    EXPECT_EQ(second.interval, 1);
    EXPECT_TRUE(second.prompt.empty());
}

struct Refused {
    const char* name;
    const char* text;
    // Counted from 1; 0 means that no line can be named, as for a file without steps.
    int line;
    // Empty when the syntax itself is broken and no key can be blamed.
    const char* key;
    // A part of the full error text, not the whole of it, so a case pins only the words that
    // matter to it.
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const Refused& c, std::ostream* out) {
    *out << c.name;
}

class RefusedFile : public testing::TestWithParam<Refused> {};

TEST_P(RefusedFile, NamesTheLineAndTheKey) {
    auto parsed = ParseProcedure(GetParam().text);
    const auto* error = std::get_if<ProcedureFileError>(&parsed);
    // Stops here when the text was accepted, because the checks below dereference the error.
    ASSERT_TRUE(error) << "accepted";
    EXPECT_EQ(error->line, GetParam().line) << error->message;
    EXPECT_EQ(error->key, GetParam().key) << error->message;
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
                "duration", "at most a day"},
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

// A day is 86400 seconds, so "24h" is just accepted and "86401s" is one second too long. The
// number must be whole and above zero, with a lower-case unit directly after it.
TEST(StepDuration, TakesSecondsMinutesAndHoursUpToADay) {
    EXPECT_EQ(ParseStepDuration("90s"), 90);
    EXPECT_EQ(ParseStepDuration("10m"), 600);
    EXPECT_EQ(ParseStepDuration("24h"), 86400);
    for (const char* wrong : {"", "s", "0s", "-5s", "1.5m", "10 m", "10M", "86401s", "1d"})
        EXPECT_FALSE(ParseStepDuration(wrong)) << wrong;
}

// /dev/zero never comes to an end, so a reader that did not check the kind of file first would go
// on reading it without limit.
TEST(ProcedureFile, ANonFileIsRefusedWithoutReading) {
    auto parsed = ReadProcedureFile("/dev/zero");
    ASSERT_TRUE(std::holds_alternative<ProcedureFileError>(parsed));
    EXPECT_EQ(std::get<ProcedureFileError>(parsed).message, "is not a file");
}

// The procedures the package installs, each read as a user's file would be.
class BuiltIn : public testing::TestWithParam<const char*> {};

TEST_P(BuiltIn, IsReadWithoutError) {
    const std::string path = std::string(KESTO_BUILT_IN_PROCEDURES "/") + GetParam() + ".toml";
    auto parsed = ReadProcedureFile(path);
    // FAIL returns from the test, so the std::get below is reached only when the file was read as
    // a procedure.
    if (auto* error = std::get_if<ProcedureFileError>(&parsed))
        FAIL() << ErrorText(path, *error);
    const Procedure& procedure = std::get<Procedure>(parsed);
    // The name inside the file must equal the file's name without ".toml"; renaming one means
    // renaming the other.
    EXPECT_EQ(procedure.name, GetParam());
    ASSERT_FALSE(procedure.steps.empty());
    EXPECT_TRUE(procedure.steps[0].durationSeconds);
}

INSTANTIATE_TEST_SUITE_P(Procedures, BuiltIn,
                         testing::Values("spot", "pi", "step-voltage", "motor-phases",
                                         "transformer"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in the name
                             // of a parameterized case, so "step-voltage" becomes "step_voltage".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(BuiltInProcedures, StepVoltageRisesOnOneConnectionAndPhasesPromptEachMove) {
    // Returns the steps by value, so they outlive the parse result they come from. If a file is
    // refused, std::get throws and GoogleTest reports the test as failed.
    const auto steps = [](const char* name) {
        return std::get<Procedure>(
                   ReadProcedureFile(std::string(KESTO_BUILT_IN_PROCEDURES "/") + name + ".toml"))
            .steps;
    };
    const std::vector<ProcedureStep> stepVoltage = steps("step-voltage");
    const std::vector<int> rising = {125, 250, 500, 1000};
    // Must hold before the loop, which indexes both vectors with the same n.
    ASSERT_EQ(stepVoltage.size(), rising.size());
    for (std::size_t n = 0; n < stepVoltage.size(); ++n) {
        EXPECT_EQ(stepVoltage[n].volts, rising[n]);
        EXPECT_EQ(stepVoltage[n].durationSeconds, 60);
        EXPECT_EQ(stepVoltage[n].point, stepVoltage[0].point);
        // Only the first step may carry a prompt: the comparison is false for n = 0, where a
        // prompt is required, and true for the steps after it, where none is allowed.
        EXPECT_EQ(stepVoltage[n].prompt.empty(), n > 0) << "one connection, asked for once";
    }
    // Each phase needs its leads moved, so here, unlike in the step-voltage procedure, every step
    // must have a prompt.
    for (const ProcedureStep& step : steps("motor-phases")) {
        EXPECT_EQ(step.durationSeconds, 600);
        EXPECT_FALSE(step.prompt.empty()) << step.point;
    }
}

} // namespace
