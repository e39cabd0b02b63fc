/*
 * Plays sequences of arrow steps on the real window and checks the text each one leaves in its
 * box. A step signal from an arrow control reaches the window's handler, which reads the box,
 * moves the number and writes it back in the format of its band. The scale found by that step is
 * kept for the box's next step, so the clicks of a case depend on their order. Nothing here may
 * send a command.
 */
#include "framework/UpDownControl.h"
#include "support/ControllerFixture.h"
#include "ui/ControlIds.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

constexpr int kUp = -1, kDown = 1;         // a click on either arrow
constexpr int kHeldUp = -5, kHeldDown = 5; // an arrow held
// For limits, 5 steps ten times as far as a click and 20 a hundred times: from 50 the lower limit
// goes to 50.10, then to 51.10. For times and the interval, 5 and 20 both step tenfold.
constexpr int kHeldLongerUp = -20, kHeldLongerDown = 20;

// One action of the operator: optionally type into the box beside the arrows, then step them.
struct Click {
    int spin;
    const char* typed; // nullptr: the box keeps what the last step showed
    int delta;
    const char* shows;
};

struct UpDownCase {
    const char* name;
    // Runs in order on one window, so each click starts from the text and scale the earlier ones
    // left. Every case gets a fresh window.
    std::vector<Click> clicks;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const UpDownCase& c, std::ostream* os) {
    *os << c.name;
}

int EditBeside(int spin) {
    switch (spin) {
    case IDC_SPIN_UPPER:
        return IDC_EDIT_UPPER;
    case IDC_SPIN_LOWER:
        return IDC_EDIT_LOWER;
    case IDC_SPIN_MEASURE_TIME:
        return IDC_EDIT_MEASURE_TIME;
    case IDC_SPIN_DELAY_TIME:
        return IDC_EDIT_DELAY_TIME;
    case IDC_SPIN_SHORT_TIME:
        return IDC_EDIT_SHORT_TIME;
    // Stands for the interval arrows, but any id not listed above would end up here too.
    default:
        return IDC_EDIT_INTERVAL;
    }
}

constexpr int U = IDC_SPIN_UPPER, L = IDC_SPIN_LOWER, M = IDC_SPIN_MEASURE_TIME,
              D = IDC_SPIN_DELAY_TIME, S = IDC_SPIN_SHORT_TIME, I = IDC_SPIN_INTERVAL;

// A box starts with scale 1, a step of 0.01. So 5000 first becomes 5000.01, shown as 5000 but
// leaving scale 100, and only the next click gives 5001. Likewise 99.99 goes up to 100.0 with
// scale 10, and stepping back takes 0.1 off, to 99.90. Past either end the value wraps: 0.00 down
// gives 100000, and up from there gives 0.00. Deltas other than 1, 5 and 20 move nothing, but the
// text is still rewritten, 12.3 as 12.30.
const UpDownCase kCases[] = {
    {"LowerWrapsBelowZeroToTheTopAndBack",
     {{L, "0.00", kDown, "100000"}, {L, nullptr, kUp, "0.00"}}},
    {"UpperCrossesAHundredToOneDecimal", {{U, "99.99", kUp, "100.0"}, {U, nullptr, kUp, "100.1"}}},
    {"UpperStepsBackWithTheScaleTheLastClickLeft",
     {{U, "99.99", kUp, "100.0"}, {U, nullptr, kDown, "99.90"}}},
    {"UpperFreshScaleStepsAHundredthThatRoundsAway",
     {{U, "5000", kUp, "5000"}, {U, nullptr, kUp, "5001"}}},
    {"UpperHeldStepsAboveTenThousand",
     {{U, "20000", kUp, "20000"},
      {U, nullptr, kHeldLongerUp, "21000"},
      {U, nullptr, kHeldUp, "21100"},
      {U, nullptr, kDown, "21090"}}},
    {"LowerHeldStepsBelowAHundred",
     {{L, "50", kHeldUp, "50.10"},
      {L, nullptr, kHeldLongerUp, "51.10"},
      {L, nullptr, kDown, "51.09"}}},
    {"EachBoxKeepsItsOwnScale",
     {{U, "5000", kUp, "5000"},
      {L, "5000", kUp, "5000"},
      {L, nullptr, kUp, "5001"},
      {U, nullptr, kUp, "5001"}}},
    {"LowerBelowZeroGoesToTheTop", {{L, "-5", kUp, "100000"}}},
    {"UpperTooLargeForADoubleWrapsToZero", {{U, "1e999", kUp, "0.00"}}},
    {"UpperNotANumberStepsFromZero", {{U, "abc", kUp, "0.01"}}},
    {"MeasureTimeKeepsTheGapAndWraps",
     {{M, "0.00", kUp, "0.05"},
      {M, nullptr, kDown, "0.00"},
      {M, nullptr, kDown, "999"},
      {M, nullptr, kUp, "0.00"}}},
    {"MeasureTimeHeldStepsAboveTen",
     {{M, "50.0", kUp, "50.0"},
      {M, nullptr, kHeldUp, "51.0"},
      {M, nullptr, kHeldLongerUp, "52.0"}}},
    {"DelayTimeCrossesTenToOneDecimal",
     {{D, "9.99", kUp, "10.0"}, {D, nullptr, kUp, "10.1"}, {D, nullptr, kHeldLongerUp, "11.1"}}},
    {"DelayTimeWholeSecondsFromAHundred",
     {{D, "150", kUp, "150"},
      {D, nullptr, kUp, "151"},
      {D, nullptr, kHeldUp, "161"},
      {D, nullptr, kHeldLongerDown, "151"}}},
    {"DelayTimeStopsAtAFiftiethThenGoesToZero",
     {{D, "0.06", kDown, "0.05"}, {D, nullptr, kDown, "0.00"}}},
    {"ShortTimeWrapsAtOne",
     {{S, "1.00", kUp, "0.00"}, {S, nullptr, kDown, "1.00"}, {S, "0.00", kUp, "0.05"}}},
    {"ShortTimeHeldStepsATenth",
     {{S, "0.50", kHeldLongerUp, "0.60"}, {S, nullptr, kHeldDown, "0.50"}}},
    {"IntervalWrapsAtBothEnds", {{I, "1", kDown, "9999"}, {I, "9999", kUp, "1"}}},
    {"IntervalHeldStepsTen",
     {{I, "9995", kHeldUp, "1"},
      {I, "9995", kHeldLongerUp, "1"},
      {I, "50", kHeldLongerDown, "40"}}},
    {"IntervalHoldingZeroAfterAFailedCheckGoesUpToOne", {{I, "0", kUp, "1"}}},
    {"IntervalHoldingZeroAfterAFailedCheckGoesDownToTheTop", {{I, "0", kDown, "9999"}}},
    {"AnotherStepSizeLeavesTheNumberButWritesItAnew",
     {{U, "12.3", -3, "12.30"}, {M, "150.4", 2, "150"}, {S, "0.5", 7, "0.50"}, {I, "5", 7, "5"}}},
};

class UpDown : public ControllerTest, public ::testing::WithParamInterface<UpDownCase> {};

TEST_P(UpDown, StepsTheBoxAsTheArrowsSay) {
    for (const Click& click : GetParam().clicks) {
        const int edit = EditBeside(click.spin);
        // Setting the text runs the box's change handler as well. The rows that type 0 into the
        // interval box thus also raise its range message, which the fixture collects and this test
        // doesn't check.
        if (click.typed)
            dlg.Item<QLineEdit>(edit)->setText(click.typed);
        // The arrows announce the step; the window routes it to the box's handler.
        emit dlg.Item<framework::UpDownControl>(click.spin)->deltaPos(click.delta);
        EXPECT_EQ(dlg.GetDlgItemText(edit), click.shows)
            << "typed " << (click.typed ? click.typed : "nothing") << ", step " << click.delta;
    }
    EXPECT_TRUE(dlg.m_strLog.empty()); // the arrows never send
}

INSTANTIATE_TEST_SUITE_P(Boxes, UpDown, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using UpDownMembers = ControllerTest;

TEST_F(UpDownMembers, ArrowsLeaveTheMembersAsTheBoxesShow) {
    dlg.Item<QLineEdit>(IDC_EDIT_UPPER)->setText("99.99");
    // Calls the handler directly, without the arrow's signal. The member has to follow the
    // rewritten box, from 99.99 to 100.0, or member and screen would disagree after a step.
    dlg.OnDeltaposSpinUpper(kUp);
    EXPECT_EQ(dlg.m_strUpper, "100.0");
    dlg.Item<QLineEdit>(IDC_EDIT_INTERVAL)->setText("9999");
    dlg.OnDeltaposSpinInterval(kUp);
    // 9999 is the top of the interval, so one step up wraps to 1, and the integer member takes the
    // wrapped value.
    EXPECT_EQ(dlg.m_nInterval, 1);
}

} // namespace
