/*
 * Swaps the application's message boxes, questions, file dialogs and clocks for functions that
 * record what was asked and answer from public members. A test sets answers and clock readings
 * before running the code, then looks at the recorded texts. The destructor puts the saved
 * functions back, so the object must outlive the code that calls them.
 */
#pragma once
#include "engine/Clock.h"
#include "framework/Services.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Replaces message boxes, file dialogs and the clocks for one test, and puts the real ones back.
class FakeServices {
public:
    FakeServices() : m_saved(framework::GetServices()), m_savedClocks(GetClocks()) {
        framework::Services& s = framework::GetServices();
        s.messageBox = [this](QWidget*, const std::string& text) { messages.push_back(text); };
        s.askYesNo = [this](QWidget*, const std::string& text) {
            questions.push_back(text);
            return answerYes;
        };
        s.askChoice = [this](QWidget*, const std::string& text,
                             const std::vector<std::string>& buttons) {
            questions.push_back(text);
            choiceButtons = buttons;
            return choice;
        };
        // Answers are used up in order: with one path queued, the first request gets it and the
        // second finds the queue empty, which reads as a cancelled dialog.
        s.fileDialog = [this](QWidget*, const framework::FileDialogRequest& request) {
            fileRequests.push_back(request);
            if (fileAnswers.empty())
                return std::optional<std::string>();
            std::optional<std::string> answer = fileAnswers.front();
            fileAnswers.pop_front();
            return answer;
        };
        Clocks& clocks = GetClocks();
        // The members are read at each call, so a value the test changes counts at once; until
        // then the clocks stand still.
        clocks.now = [this] { return now; };
        clocks.monotonic = [this] { return monotonic; };
        clocks.wallClock = [this] { return wallClock; };
    }
    ~FakeServices() {
        framework::GetServices() = m_saved;
        GetClocks() = m_savedClocks;
    }
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answerYes = true;
    // The buttons of the last question with buttons of its own, and the index chosen there.
    std::vector<std::string> choiceButtons;
    int choice = 0;
    std::vector<framework::FileDialogRequest> fileRequests;
    std::deque<std::optional<std::string>> fileAnswers; // nullopt = operator cancels
    // Read as UTC this is the moment wallClock holds: 1625303107 is 32707 seconds into its day, 9
    // h 5 min 7 s.
    LocalTime now{2021, 7, 3, 9, 5, 7};
    std::chrono::nanoseconds monotonic{0};
    std::chrono::system_clock::time_point wallClock{std::chrono::seconds(1625303107)};

private:
    framework::Services m_saved;
    Clocks m_savedClocks;
};
