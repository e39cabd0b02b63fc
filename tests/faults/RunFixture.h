#pragma once
#include "app/KestoDlg.h"
#include "engine/SendKinds.h"
#include "support/ControllerFixture.h"
#include "support/FakeServices.h"
#include "support/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

constexpr int kTicksPerSecond = 10;

inline int RecordLines(const CKestoDlg& dlg) {
    return static_cast<int>(std::count(dlg.m_strTestText.begin(), dlg.m_strTestText.end(), '\n'));
}

inline bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

inline void StartPollingRun(CKestoDlg& dlg) {
    dlg.m_bIntervalEnable = 1;
    dlg.UpdateData(false);
    dlg.OnButtonStart();
}

// A measurement run with interval polling on, against a scripted instrument on the far end of
// the pseudo-terminal that answers each poll the moment it is asked.
class RunTest : public ControllerTest {
protected:
    // Connected, the read-back chain over, START pressed.
    void StartRun() {
        Connect();
        dlg.m_nReadbackStep = ReadbackStep::Over;
        PressPollingStart();
        ASSERT_EQ(Wire(8), ":START\r\n");
    }

    // START pressed with interval polling on, the instrument in the stop state.
    void PressPollingStart() {
        dlg.m_bIntervalEnable = 1;
        dlg.UpdateData(false);
        PressStart();
    }

    // What a healthy instrument answers to the lines the controller wrote.
    std::string Answers(std::string_view written) const {
        std::string answers;
        for (size_t end = written.find("\r\n"); end != std::string_view::npos;
             end = written.find("\r\n")) {
            const std::string_view line = written.substr(0, end);
            written.remove_prefix(end + 2);
            if (line == ":STATE?")
                answers += state + "\r\n";
            else if (line == ":VMONITOR?")
                answers += "500.0\r\n";
            else if (line == ":RRESULT?")
                answers += result + "\r\n";
        }
        return answers;
    }

    // One tick, then the instrument answers what it was asked, in time for the next tick.
    void AnsweredTick() {
        dlg.OnTimer(1);
        const std::string answers = Answers(WireNow());
        if (!answers.empty())
            peer.deliver(answers);
    }

    void RunSeconds(int seconds) {
        for (int tick = 0; tick < seconds * kTicksPerSecond; ++tick)
            AnsweredTick();
    }

    // One more tick, which takes in the answers to the last polls; its own poll goes unanswered.
    void Settle() {
        dlg.OnTimer(1);
        WireNow();
    }

    std::string state = "1";
    std::string result = "2.500E+09";
};

// The controller against the simulator program, ticks delivered directly and a few milliseconds
// apart, so that the simulator's replies come in between as they would between real ticks.
class SimulatorRunTest : public ::testing::Test {
protected:
    void SetUp() override { dlg.Create(); }

    // Ticks until `done` holds, at most `limit` ticks; returns whether it held.
    template <class Predicate> bool TickUntil(Predicate done, int limit) {
        for (int tick = 0; tick < limit && !done(); ++tick) {
            dlg.OnTimer(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return done();
    }

    // OPEN and the whole read-back chain. The identity reply is awaited before the tick that
    // judges it; the simulator answers the rest of the chain well within the pace of the ticks.
    void Connect(const SimulatorProcess& simulator) {
        // A second opening of the line, made before the controller takes it for itself, shows
        // when a reply waits to be read.
        const int probe =
            ::open(simulator.Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        dlg.m_strPort = simulator.Link();
        dlg.OnButtonOpen();
        dlg.OnTimer(1);
        WaitForInput(probe);
        ::close(probe);
        TickUntil([&] { return dlg.m_nReadbackStep >= ReadbackStep::Over; },
                  2 * ReadbackStep::Over);
        ASSERT_TRUE(services.messages.empty()) << services.messages.front();
        ASSERT_GE(dlg.m_nReadbackStep, ReadbackStep::Over);
        ASSERT_EQ(dlg.m_strDeviceId, "ST5520_000123");
    }

    FakeServices services;
    CKestoDlg dlg;

private:
    static void WaitForInput(int fd) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int waiting = 0;
        while ((::ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};
