/*
 * Turns the text of a TOML procedure file into a Procedure, or into the first error met, with its
 * key and line where it has them. ReadProcedureFile checks and loads the file, ParseProcedure has
 * the syntax parsed, and ReadProcedure and ReadStep then check keys and values from the top down.
 * The variants hold either the value or the error. The smaller readers fill in the step passed to
 * them and return an error or nothing, where nothing means success.
 */
#include "engine/ProcedureFile.h"

#include "engine/ProcedureRules.h"
#include "engine/SettingCommands.h"
#include "engine/ShownText.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

constexpr std::size_t kLargestFile = 1 << 20;
// The text limits count bytes, not letters: "Ω" takes two in UTF-8.
constexpr std::size_t kLongestText = 500;
constexpr std::size_t kLongestPoint = 32;
constexpr int kLongestInterval = 9999;
// The longest duration the file's syntax reads, so that a step too long is named as such.
constexpr int kLongestWritten = 24 * 3600;

int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// An error at the node's own line. Its step stays 0 here; ReadProcedure fills it in, since the
// readers of a step do not know its number.
ProcedureFileError At(const toml::node& node, std::string key, std::string message) {
    return {LineOf(node), std::move(key), std::move(message)};
}

// Refuses a key of `table` that is not among `known`.
std::optional<ProcedureFileError> UnknownKey(const toml::table& table,
                                             const std::set<std::string_view>& known,
                                             std::string_view where) {
    // The table iterates in key order, not file order, so of several unknown keys the first by
    // name is reported, with the line where that key stands.
    for (auto&& [key, node] : table)
        if (!known.count(key.str()))
            return ProcedureFileError{static_cast<int>(key.source().begin.line),
                                      std::string(key.str()),
                                      std::string("not a key of ") + std::string(where)};
    return std::nullopt;
}

// A text value of at most `longest` bytes, fit to be shown (a description may hold line feeds);
// nothing when absent.
std::variant<std::string, ProcedureFileError> TextOf(const toml::table& table, const char* key,
                                                     std::size_t longest, bool required,
                                                     bool lineFeeds = false) {
    const toml::node* node = table.get(key);
    if (!node) {
        if (required)
            return ProcedureFileError{LineOf(table), key, "missing"};
        // An absent optional text and an empty one give the same result, which is why only
        // required texts are checked for emptiness below.
        return std::string();
    }
    const std::optional<std::string> text = node->value<std::string>();
    if (!text)
        return At(*node, key, "must be a text in quotes");
    if (required && text->empty())
        return At(*node, key, "must not be empty");
    if (text->size() > longest)
        return At(*node, key, "longer than " + std::to_string(longest) + " bytes");
    if (const std::optional<const char*> unfit = UnfitToShow(*text, lineFeeds))
        return At(*node, key, std::string("holds ") + *unfit);
    return *text;
}

std::optional<ProcedureFileError> ReadVoltage(const toml::table& table, ProcedureStep& step) {
    const toml::node* node = table.get("voltage");
    if (!node)
        return ProcedureFileError{LineOf(table), "voltage", "missing"};
    // "ask" is a success that leaves volts empty, the mark that the voltage is asked for when the
    // procedure starts.
    if (node->value<std::string>() == "ask")
        return std::nullopt;
    // The exact read converts nothing: 1000.0 and "1000" in quotes are both refused.
    const std::optional<std::int64_t> volts = node->value_exact<std::int64_t>();
    if (!volts || *volts > 1000 || !IsTestVoltage(static_cast<int>(*volts)))
        return At(*node, "voltage", "must be one of " + TestVoltagesText() + " or \"ask\"");
    step.volts = static_cast<int>(*volts);
    return std::nullopt;
}

std::optional<ProcedureFileError> ReadDuration(const toml::table& table, ProcedureStep& step) {
    const toml::node* node = table.get("duration");
    if (!node)
        return std::nullopt;
    const std::optional<std::string> text = node->value<std::string>();
    const std::string limit = "at most " + std::to_string(kLongestMeasureSeconds) +
                              " s, the longest test the instrument ends by itself";
    // A bare number such as 90 is no text and so has no unit; it gets the same message as a text
    // that does not parse.
    step.durationSeconds = text ? ParseStepDuration(*text) : std::nullopt;
    if (!step.durationSeconds)
        return At(*node, "duration", "must be a time such as \"90s\" or \"10m\", " + limit);
    // A separate check from the syntax, so that the message can name the seconds: "17m" parses to
    // 1020 and is refused as too long, while "16m" gives 960 and passes.
    if (*step.durationSeconds > kLongestMeasureSeconds)
        return At(*node, "duration",
                  std::to_string(*step.durationSeconds) + " s is too long: " + limit +
                      " (a step is one run: several would reset the insulation's polarisation)");
    return std::nullopt;
}

std::optional<ProcedureFileError> ReadInterval(const toml::table& table, ProcedureStep& step) {
    const toml::node* node = table.get("interval");
    if (!node)
        return std::nullopt;
    // Absent, the interval keeps the default of 1 from ProcedureStep. The range is checked on the
    // 64-bit value, before it is narrowed to int.
    const std::optional<std::int64_t> seconds = node->value_exact<std::int64_t>();
    if (!seconds || *seconds < 1 || *seconds > kLongestInterval)
        return At(*node, "interval", "must be a whole number of seconds, 1 to 9999");
    step.interval = static_cast<int>(*seconds);
    return std::nullopt;
}

std::variant<ProcedureStep, ProcedureFileError> ReadStep(const toml::table& table) {
    // Unknown keys come first, so that a misspelt "voltage" is reported as the wrong key it is and
    // not as a missing voltage.
    if (auto unknown =
            UnknownKey(table, {"point", "voltage", "duration", "interval", "prompt"}, "a step"))
        return *unknown;
    ProcedureStep step;
    auto point = TextOf(table, "point", kLongestPoint, true);
    if (auto* error = std::get_if<ProcedureFileError>(&point))
        return *error;
    step.point = std::get<std::string>(point);
    auto prompt = TextOf(table, "prompt", kLongestText, false);
    if (auto* error = std::get_if<ProcedureFileError>(&prompt))
        return *error;
    step.prompt = std::get<std::string>(prompt);
    // All three must have run before the check below, which compares the duration with the
    // interval.
    for (auto read : {ReadVoltage, ReadDuration, ReadInterval})
        if (auto error = read(table, step))
            return *error;
    // The rules need two readings of every step; a step without a duration is checked against
    // the instrument's measure time when it runs.
    if (step.durationSeconds && !ReadingsFit(*step.durationSeconds, step.interval)) {
        // The error points at the interval's line if one is written. Otherwise the default
        // interval is at fault and the duration's line is used; that node exists, because
        // durationSeconds is set only from it.
        const toml::node* interval = table.get("interval");
        return At(interval ? *interval : *table.get("duration"), "interval",
                  std::to_string(step.interval) + " s leaves fewer than " +
                      std::to_string(kReadingsNeeded) + " readings in the step's " +
                      std::to_string(*step.durationSeconds) +
                      " s: at most half the duration, so that a fall can be seen");
    }
    return step;
}

std::variant<Procedure, ProcedureFileError> ReadProcedure(const toml::table& file) {
    if (auto unknown = UnknownKey(file, {"name", "description", "step"}, "a procedure"))
        return *unknown;
    Procedure procedure;
    auto name = TextOf(file, "name", kLongestPoint * 2, true);
    if (auto* error = std::get_if<ProcedureFileError>(&name))
        return *error;
    procedure.name = std::get<std::string>(name);
    auto description = TextOf(file, "description", kLongestText, false, true);
    if (auto* error = std::get_if<ProcedureFileError>(&description))
        return *error;
    procedure.description = std::get<std::string>(description);

    const toml::node* steps = file.get("step");
    const toml::array* list = steps ? steps->as_array() : nullptr;
    if (!steps)
        return ProcedureFileError{0, "step", "no [[step]]: a procedure needs one at least"};
    // Refuses a single [step] table, which is no array, and also an empty array, so an accepted
    // procedure has at least one step. It also makes the as_table() call in the loop below valid
    // for each element.
    if (!list || !list->is_array_of_tables())
        return At(*steps, "step", "must be written as [[step]] tables");
    for (const toml::node& node : *list) {
        auto step = ReadStep(*node.as_table());
        if (auto* error = std::get_if<ProcedureFileError>(&step)) {
            // Only the steps read so far are in the list, so with two stored the failing one is
            // step 3.
            error->step = static_cast<int>(procedure.steps.size()) + 1;
            return *error;
        }
        procedure.steps.push_back(std::get<ProcedureStep>(step));
    }
    return procedure;
}

} // namespace

bool IsTestVoltage(int volts) {
    // Compared as text, because the instrument's voltages are kept as the strings of its setting
    // list; TestVoltagesText draws on the same list, so message and check agree.
    return std::any_of(std::begin(setting_items::kVoltage), std::end(setting_items::kVoltage),
                       [&](const char* text) { return std::to_string(volts) == text; });
}

std::string TestVoltagesText() {
    std::string list;
    for (const char* volts : setting_items::kVoltage)
        list += (list.empty() ? "" : ", ") + std::string(volts);
    return list;
}

// Parts that are 0 or empty are left out: a file "p.toml" without steps gives "p.toml: step: no
// [[step]]: a procedure needs one at least".
std::string ErrorText(const std::string& source, const ProcedureFileError& error) {
    std::string text = source;
    if (error.line > 0)
        text.append(1, ':').append(std::to_string(error.line));
    text += ": ";
    if (error.step > 0)
        text += "step " + std::to_string(error.step) + ", ";
    if (!error.key.empty())
        text += error.key + ": ";
    return text + error.message;
}

std::optional<int> ParseStepDuration(std::string_view text) {
    if (text.size() < 2)
        return std::nullopt;
    const char unit = text.back();
    // A scale of 0 marks an unknown unit. It is tested first in the condition below, which keeps
    // the division by scale from dividing by zero.
    const int scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : 0;
    int count = 0;
    const std::string_view digits = text.substr(0, text.size() - 1);
    // The digits must be used up to the unit: "1.5m" stops at the point and is refused. A minus
    // sign is read but fails the test for at least 1. Dividing the limit instead of multiplying
    // the count avoids overflow: minutes may go up to 86400 / 60 = 1440.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (scale == 0 || error != std::errc() || end != digits.data() + digits.size() || count < 1 ||
        count > kLongestWritten / scale)
        return std::nullopt;
    return count * scale;
}

std::variant<Procedure, ProcedureFileError> ParseProcedure(std::string_view text) {
    try {
        // The parsed table lives only until this statement ends; the Procedure holds its own
        // copies of the texts.
        return ReadProcedure(toml::parse(text));
    } catch (const toml::parse_error& error) {
        return ProcedureFileError{
            static_cast<int>(error.source().begin.line), {}, std::string(error.description())};
    }
}

std::variant<Procedure, ProcedureFileError> ReadProcedureFile(const std::string& path) {
    // A regular file only: a pipe or a device named by mistake would hold the read up.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return ProcedureFileError{0, {}, "is not a file"};
    // Checked before the contents are read, so that a huge file named by mistake is not loaded
    // into memory; exactly 1048576 bytes still pass.
    if (std::filesystem::file_size(path, error) > kLargestFile)
        return ProcedureFileError{0, {}, "larger than 1 MiB: not a procedure file"};
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    if (!file)
        return ProcedureFileError{0, {}, "cannot be read"};
    return ParseProcedure(text);
}
