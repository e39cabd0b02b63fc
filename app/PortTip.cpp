/*
 * Builds a port's tooltip from the facts that are known, one labelled line for each.
 */
#include "app/PortTip.h"

#include <utility>

std::string PortTip(const ListedPort& port) {
    const std::pair<const char*, const std::string&> known[] = {
        {"Description", port.description},
        {"Manufacturer", port.manufacturer},
        {"Serial number", port.serialNumber},
        {"By-id name", port.byIdLink},
    };
    std::string tip;
    for (const auto& [label, value] : known) {
        if (value.empty())
            continue;
        // The break goes before a line, so none trails the last.
        if (!tip.empty())
            tip += '\n';
        tip += std::string(label) + ": " + value;
    }
    return tip;
}
