#pragma once
#include "serial/PortList.h"

#include <string>

// What the Port list shows of a port while the pointer rests on it: a line for each thing the
// system knows of it. Empty for a virtual port, which the system knows nothing of.
std::string PortTip(const ListedPort& port);
