#pragma once
#include "serial/PortList.h"

#include <string>
#include <vector>

// `ports`: the window's Port list with what the system knows of each port.

// A header row, then a row per port in the list's order, the columns aligned: port, kind
// (virtual or hardware), description, manufacturer, serial number, by-id name; "-" where the
// system knows nothing. Nothing at all for an empty list.
std::string PortsText(const std::vector<ListedPort>& ports);

// A JSON array, an object per port in the list's order: path, hardware, description,
// manufacturer, serial_number, by_id (null where the system knows nothing).
std::string PortsJson(const std::vector<ListedPort>& ports);
