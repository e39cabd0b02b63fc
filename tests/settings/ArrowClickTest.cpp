// A click on an arrow whose step brings up a real modal message box: the box takes the mouse
// release, so only the arrow itself can know that the click is over.
#include "app/KestoDlg.h"
#include "framework/UpDownControl.h"
#include "support/SimulatorProcess.h"
#include "ui/ControlIds.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// Clicks OK on every message box that comes up, as the operator would, and counts them.
class OperatorClosingBoxes {
public:
    OperatorClosingBoxes() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            ++boxes;
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        m_timer.start();
    }
    int boxes = 0;

private:
    QTimer m_timer;
};

struct ArrowCase {
    const char* name;
    int spin;
    int edit;
    const char* shows; // after one step up
};

void PrintTo(const ArrowCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrowClickTest : public ::testing::TestWithParam<ArrowCase> {
protected:
    void SetUp() override {
        dlg.Create();
        dlg.show();
    }
    CKestoDlg dlg; // with the real message boxes
};

TEST_P(ArrowClickTest, ClickThatRaisesAMessageStepsOnceAndStops) {
    const ArrowCase& c = GetParam();
    OperatorClosingBoxes operatorAtHand;
    // Typing 0 into the interval box brings the range message at once.
    dlg.Item<QLineEdit>(IDC_EDIT_INTERVAL)->setText("0");
    ASSERT_EQ(operatorAtHand.boxes, 1);

    // The step collects the boxes, so the click brings the message again; the operator lets go
    // of the mouse while it is up, and then clicks OK.
    auto* arrows = dlg.Item<framework::UpDownControl>(c.spin);
    QTest::mousePress(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, 2));
    EXPECT_EQ(operatorAtHand.boxes, 2);
    EXPECT_EQ(dlg.GetDlgItemText(c.edit), c.shows);

    // Long enough for the arrow's repeat to have stepped several times, were it still going.
    RunEventsUntil([&] { return dlg.GetDlgItemText(c.edit) != c.shows; }, 1500);
    EXPECT_EQ(dlg.GetDlgItemText(c.edit), c.shows);
    EXPECT_EQ(operatorAtHand.boxes, 2);
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, 2));
}

INSTANTIATE_TEST_SUITE_P(Arrows, ArrowClickTest,
                         ::testing::Values(ArrowCase{"IntervalArrowFromAnInvalidInterval",
                                                     IDC_SPIN_INTERVAL, IDC_EDIT_INTERVAL, "1"},
                                           ArrowCase{"UpperArrowWhileTheIntervalIsInvalid",
                                                     IDC_SPIN_UPPER, IDC_EDIT_UPPER, "0.01"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
