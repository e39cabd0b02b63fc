#pragma once
#include "app/KestoDlg.h"
#include "app/ProcedureWindow.h"
#include "engine/Clock.h"
#include "support/FakeServices.h"
#include "support/SimulatorLog.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"
#include "support/WindowOnSimulator.h"

#include <QTableWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// The Procedure window on the main window's connection to the simulator, which logs every line
// it receives.
class ProcedureWindowOnSimulator : public ::testing::Test {
protected:
    static constexpr int kLimitMs = 30000;

    void SetUp() override {
        // The runs on the simulator's real seconds, so that R(t) is drawn as the engineer sees it.
        GetClocks() = RealClocks();
        ASSERT_TRUE(OpenWindowOnSimulator(dlg, instrument.Link(), dir.path() / "runs", kLimitMs));
        dlg.OpenProcedureWindow();
        window = dlg.m_pProcedureWnd;
        ASSERT_NE(window, nullptr);
    }
    // A procedure file of the test's; chosen in the window.
    void Choose(const std::string& text) {
        const std::string path = (dir.path() / "procedure.toml").string();
        std::ofstream(path) << text;
        ASSERT_TRUE(window->Choose(QString::fromStdString(path)));
    }
    std::size_t RecordsOfLastRun() {
        const std::vector<::Run>& runs = dlg.m_pRuns->Runs();
        return runs.empty() ? 0 : runs.back().records.size();
    }
    QString StateShown(int step) {
        return window->Steps()->item(step, ProcedureWindow::ColumnState)->text();
    }
    long Received(const std::string& line) { return CountOf(ReceivedLines(log), line); }

    TempDir dir;
    const std::string log = (dir.path() / "received.log").string();
    SimulatorProcess instrument{{"--log", log}};
    FakeServices services;
    CKestoDlg dlg;
    ProcedureWindow* window = nullptr;
};
