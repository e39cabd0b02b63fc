// The plan of a test of several as its measurements carry it: read back as written, and any
// plan that is not whole read as none, which never lets a test pass.
#include "history/ProcedurePlan.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

TEST(ProcedurePlan, EveryStepOfTheProcedureIsInThePlaceOfEachStep) {
    // The middle step has no voltage of its own, so the test also shows that an absent voltage
    // reaches the plan and survives the trip through JSON.
    const Procedure procedure{
        "motor-phases",
        "",
        {{"U-E", 500, 60, 1, ""}, {"V-E", std::nullopt, 60, 1, ""}, {"W-E", 1000, 60, 1, ""}}};
    const std::vector<PlannedStep> plan = {
        {1, "U-E", 500}, {2, "V-E", std::nullopt}, {3, "W-E", 1000}};
    for (std::size_t step = 0; step < procedure.steps.size(); ++step) {
        const MeasurementPlace place = PlaceOfStep("key", procedure, step);
        // A place counts steps from 1 while the procedure's vector is indexed from 0, so index 0
        // must come out as step 1.
        EXPECT_EQ(place.step, static_cast<int>(step) + 1);
        EXPECT_EQ(place.point, procedure.steps[step].point);
        EXPECT_EQ(place.plan, plan);
    }
    EXPECT_EQ(PlanOf(PlanJson(plan)), plan);
}

struct PlanCase {
    const char* name;
    const char* json;
    std::size_t steps; // 0: not known
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanRead : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanRead, IsWholeOrNone) {
    // Text that does not parse gives a null document, which is neither array nor object and so
    // reaches PlanOf as a null value.
    const QJsonDocument document = QJsonDocument::fromJson(GetParam().json);
    const QJsonValue value = document.isArray()    ? QJsonValue(document.array())
                             : document.isObject() ? QJsonValue(document.object())
                                                   : QJsonValue();
    // The size is enough to tell a whole plan from none: where one step of two is faulty, the
    // answer must be 0 and not the 1 that dropping the faulty step would give.
    EXPECT_EQ(PlanOf(value).size(), GetParam().steps);
}

// A step may lack its volts, as step 2 of the first case does, and the plan still reads as whole
// with 2 steps. Volts present but given as text void the plan.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRead,
    ::testing::Values(
        PlanCase{"Whole", R"([{"step":1,"point":"U-E","volts":500},{"step":2,"point":"V-E"}])", 2},
        PlanCase{"Missing", "", 0}, PlanCase{"Empty", "[]", 0},
        PlanCase{"NotAnArray", R"({"step":1,"point":"U-E"})", 0},
        PlanCase{"AStepWithoutItsNumber", R"([{"step":1,"point":"U-E"},{"point":"V-E"}])", 0},
        PlanCase{"AStepWithoutItsPoint", R"([{"step":1}])", 0},
        PlanCase{"TwoStepsOfOneNumber", R"([{"step":1,"point":"U-E"},{"step":1,"point":"V-E"}])",
                 0},
        PlanCase{"AStepBelowOne", R"([{"step":0,"point":"U-E"}])", 0},
        PlanCase{"AFractionalStep", R"([{"step":1.5,"point":"U-E"}])", 0},
        PlanCase{"VoltsThatAreNoNumber", R"([{"step":1,"point":"U-E","volts":"500"}])", 0},
        PlanCase{"AStepThatIsNoObject", R"([1])", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
