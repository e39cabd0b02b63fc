// The Port list follows what is plugged in: it is built again each time it drops down.
#include "app/KestoDlg.h"
#include "app/PortTip.h"
#include "support/FakeServices.h"
#include "support/SimulatorProcess.h"
#include "ui/ControlIds.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads the list by index, so the result keeps the order shown in the box.
std::vector<std::string> Items(const CKestoDlg& dlg) {
    std::vector<std::string> items;
    for (int index = 0; index < dlg.ComboCount(IDC_COMBO_PORT); ++index)
        items.push_back(dlg.ComboItemText(IDC_COMBO_PORT, index));
    return items;
}

bool Listed(const CKestoDlg& dlg, const std::string& port) {
    const std::vector<std::string> items = Items(dlg);
    return std::find(items.begin(), items.end(), port) != items.end();
}

// Starts no simulator of its own: each test decides when a port comes and goes, relative to the
// dialog made in SetUp.
class PortDropDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.Create();
        dlg.show();
    }
    // The operator opens the list, and closes it again without picking.
    void DropDown() {
        // The combo box is reached as a Qt widget because showPopup, the call that makes the list
        // drop down, belongs to QComboBox.
        auto* combo = dlg.Item<QComboBox>(IDC_COMBO_PORT);
        combo->showPopup();
        combo->hidePopup();
    }
    FakeServices services;
    CKestoDlg dlg;
};

TEST_F(PortDropDownTest, LinkMadeAfterStartAppearsAndADeadOneGoesKeepingTheText) {
    // Kept to show at the end that neither typing in the box nor rebuilding the list changes the
    // picked port.
    const std::string picked = dlg.m_strPort;
    dlg.SetDlgItemText(IDC_COMBO_PORT, "/dev/ttyTYPED");
    std::string link;
    {
        // Started after the dialog has filled its list, and ended by the closing brace of this
        // block, which leaves `link` naming a port that is gone.
        SimulatorProcess instrument;
        link = instrument.Link();
        // The new link must still be missing here, which shows that dropping the list down is what
        // brings it in.
        EXPECT_FALSE(Listed(dlg, link));
        DropDown();
        EXPECT_TRUE(Listed(dlg, link));
        EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_PORT), "/dev/ttyTYPED");
    }
    DropDown();
    EXPECT_FALSE(Listed(dlg, link));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COMBO_PORT), "/dev/ttyTYPED");
    EXPECT_EQ(dlg.m_strPort, picked); // OPEN still opens the port picked last
}

TEST_F(PortDropDownTest, ListedPortShownInTheBoxStaysSelected) {
    SimulatorProcess instrument;
    DropDown();
    ASSERT_TRUE(Listed(dlg, instrument.Link()));
    dlg.SetDlgItemText(IDC_COMBO_PORT, instrument.Link());
    // The second rebuild is the one under test: the port is now both in the list and in the box,
    // and must come out selected.
    DropDown();
    // Asked for after the rebuild, since the port's index may have changed with it.
    const int selected = dlg.ComboGetCurSel(IDC_COMBO_PORT);
    EXPECT_EQ(dlg.ComboItemText(IDC_COMBO_PORT, selected), instrument.Link());
    EXPECT_EQ(dlg.ComboItemTip(IDC_COMBO_PORT, selected), ""); // a virtual port: nothing known
}

// Calls PortTip on a hand-filled port, so no dialog and no real adapter is needed.
TEST(PortTip, SaysWhatTheSystemKnowsOneThingALine) {
    ListedPort adapter;
    adapter.path = "/dev/ttyUSB0";
    adapter.hardware = true;
    adapter.description = "USB-Serial Controller";
    adapter.manufacturer = "Prolific Technology Inc.";
    adapter.serialNumber = "A1B2";
    adapter.byIdLink = "/dev/serial/by-id/usb-Prolific_A1B2-if00-port0";
    EXPECT_EQ(PortTip(adapter), "Description: USB-Serial Controller\n"
                                "Manufacturer: Prolific Technology Inc.\n"
                                "Serial number: A1B2\n"
                                "By-id name: /dev/serial/by-id/usb-Prolific_A1B2-if00-port0");
    // An empty field takes its label and its line break with it: of four lines two remain, with
    // one break between them and none at the end.
    adapter.manufacturer.clear();
    adapter.byIdLink.clear();
    EXPECT_EQ(PortTip(adapter), "Description: USB-Serial Controller\nSerial number: A1B2");
    // With nothing known the tip is empty, without bare labels.
    EXPECT_EQ(PortTip(ListedPort{}), "");
}

} // namespace
