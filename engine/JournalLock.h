#pragma once
#include "serial/FileDescriptor.h"

#include <optional>
#include <string>

// The advisory lock (flock) that tells whether a run's journal still has its writer. The
// program writing a run holds the exclusive lock for as long as the run lasts, stored included;
// the kernel drops it when that program ends, however it ends. A program that imports journals
// takes the shared lock, which it gets only once the writer is gone, and holds it while it
// imports, so that the writer never takes a run up again under it. Two importers may hold it at
// once: the history stores a run key once.

enum class JournalHold { Writer, Importer };

struct JournalHolding {
    std::optional<FileDescriptor> lock; // held while this lives; nothing when not taken
    bool busy = false;                  // another program holds a lock that excludes this one
    int error = 0;                      // errno when the file could not be opened or locked
};

// Takes the lock without waiting.
JournalHolding HoldJournal(const std::string& journalPath, JournalHold hold);
