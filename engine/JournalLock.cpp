/*
 * Opens the journal only to put a non-blocking flock on it, and hands the open descriptor on in
 * the result, because the lock lasts only while that file stays open.
 */
#include "engine/JournalLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>

JournalHolding HoldJournal(const std::string& journalPath, JournalHold hold) {
    JournalHolding holding;
    FileDescriptor file(::open(journalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen()) {
        holding.error = errno;
        return holding;
    }
    const int kind = hold == JournalHold::Writer ? LOCK_EX : LOCK_SH;
    int locked;
    do
        locked = ::flock(file.Get(), kind | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // A lock held elsewhere sets error as well; busy tells it from other failures.
        holding.busy = errno == EWOULDBLOCK;
        holding.error = errno;
        return holding;
    }
    holding.lock.emplace(std::move(file));
    return holding;
}
