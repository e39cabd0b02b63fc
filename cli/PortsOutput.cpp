/*
 * Turns the list of ports into the text to be printed, as an aligned table or as a JSON array.
 * Both forms keep the list's order and differ in how they show a field the system left empty: the
 * table puts a dash through Known, the JSON a null through KnownOrNull. Nothing is printed here;
 * the caller gets the finished string.
 */
#include "cli/PortsOutput.h"

#include "cli/JsonText.h"
#include "cli/TextColumns.h"

#include <array>

namespace {

// A row with more cells does not compile, but one with fewer does and leaves its last cells empty,
// so this number, the header and the port rows change together.
constexpr std::size_t kColumnCount = 6;
using Row = std::array<std::string, kColumnCount>;

std::string Known(const std::string& text) {
    return text.empty() ? "-" : text;
}

QJsonValue KnownOrNull(const std::string& text) {
    return text.empty() ? QJsonValue(QJsonValue::Null) : JsonString(text);
}

} // namespace

std::string PortsText(const std::vector<ListedPort>& ports) {
    if (ports.empty())
        return {};
    std::vector<Row> rows = {{"PORT", "KIND", "DESCRIPTION", "MANUFACTURER", "SERIAL", "BY-ID"}};
    for (const ListedPort& port : ports)
        rows.push_back({port.path, port.hardware ? "hardware" : "virtual", Known(port.description),
                        Known(port.manufacturer), Known(port.serialNumber), Known(port.byIdLink)});
    return AlignedRows(rows);
}

std::string PortsJson(const std::vector<ListedPort>& ports) {
    std::string text = "[";
    for (const ListedPort& port : ports) {
        // The text is just the bracket, one character long, until the first port is in, so the
        // comma comes only before the second and later ones.
        text += text.size() > 1 ? ",\n" : "\n";
        text += JsonFields()
                    .Add("path", JsonString(port.path))
                    .Add("hardware", port.hardware)
                    .Add("description", KnownOrNull(port.description))
                    .Add("manufacturer", KnownOrNull(port.manufacturer))
                    .Add("serial_number", KnownOrNull(port.serialNumber))
                    .Add("by_id", KnownOrNull(port.byIdLink))
                    .Text();
    }
    // An empty list becomes "[]" on one line.
    return text + (ports.empty() ? "]\n" : "\n]\n");
}
