/*
 * Reads the status text line by line; past the six characters of a label, `stol` skips the padding
 * and stops before the unit.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <string>

ResidentMemory ResidentMemoryOf(int pid) {
    ResidentMemory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            memory.nowKib = std::stol(line.substr(6));
        else if (line.starts_with("VmHWM:"))
            memory.peakKib = std::stol(line.substr(6));
    }
    return memory;
}
