#pragma once
#include <string>
#include <vector>

// The text of a procedure file for the tests: a step per entry, in order.
struct StepText {
    std::string point;
    int volts = 500;
    std::string duration; // as the file writes it: "2s", "10m"
    std::string prompt{}; // none when empty
};

inline std::string ProcedureText(const std::string& name, const std::vector<StepText>& steps) {
    std::string text = "name = \"" + name + "\"\n";
    for (const StepText& step : steps) {
        text += "[[step]]\npoint = \"" + step.point +
                "\"\nvoltage = " + std::to_string(step.volts) + "\nduration = \"" + step.duration +
                "\"\n";
        if (!step.prompt.empty())
            text += "prompt = \"" + step.prompt + "\"\n";
    }
    return text;
}
