#pragma once

// A process's resident memory now and at its peak so far, in KiB (VmRSS and VmHWM of
// /proc/PID/status); 0 when it is not there.
struct ResidentMemory {
    long nowKib = 0;
    long peakKib = 0;
};
ResidentMemory ResidentMemoryOf(int pid);
