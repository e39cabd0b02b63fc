#pragma once
#include <string>

// Why a command's output could not be written, and the exit status that says it: the reader of
// standard output went away (a closed pipe), the file-size limit was reached (SIGXFSZ), or the
// file or device refused it (a full disk).
struct OutputFailure {
    std::string message;
    int exit = 0;
};

// True when nobody reads the other end of a pipe or socket any more.
bool ReaderGone(int fd);

// Writing `what` ("the records to r.csv") failed for `reason`.
OutputFailure WriteFailure(const std::string& what, const std::string& reason);
// Standard output's reader went away.
OutputFailure StandardOutputClosed();
