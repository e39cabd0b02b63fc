#pragma once

// What kesto-cli's exit status says; scripts branch on it, so a code keeps its meaning.
enum ExitCode : int {
    kExitDone = 0,
    kExitUsage = 2,            // a wrong command, option or value; nothing was opened or sent
    kExitPort = 3,             // the port is missing, or another program holds it
    kExitNoInstrument = 4,     // no answer on the line, or the answer of another instrument
    kExitLineLost = 5,         // the line went during the dialogue; the records taken are kept
    kExitFileRefused = 6,      // a file that cannot be read, is no backup, or cannot be written;
                               // a run whose records could not all be written
    kExitNoHistory = 7,        // the history cannot be opened, read or written; runs are kept
    kExitNotFound = 8,         // no such asset or test in the history, or no such procedure
    kExitFlagged = 9,          // a procedure's verdict is fail or incomplete, or a flag is raised
    kExitStopUnconfirmed = 10, // the instrument did not confirm a stop: it may still be testing
    kExitAborted = 11,         // a procedure aborted at a prompt (q, or --confirm-with refused)
    kExitNotStopped = 12,      // the instrument was not read in the stop state before a start
    kExitHungUp = 129,         // ended by SIGHUP (the terminal or the session closed)
    kExitInterrupted = 130,    // ended by SIGINT (Ctrl+C): 128 + the signal's number
    kExitQuit = 131,           // ended by SIGQUIT (Ctrl+\\)
    kExitBrokenPipe = 141,     // standard output's reader went away (SIGPIPE's number)
    kExitTerminated = 143,     // ended by SIGTERM
    kExitFileSizeLimit = 153,  // a file reached the file-size limit (SIGXFSZ, ulimit -f)
};

struct ExitCodeMeaning {
    ExitCode code;
    const char* meaning;
};

// The codes as --help and the manual page list them.
inline constexpr ExitCodeMeaning kExitCodeMeanings[] = {
    {kExitDone, "done"},
    {kExitUsage, "usage error: wrong command, option or value"},
    {kExitPort, "the port is missing or busy"},
    {kExitNoInstrument, "no answer on the line, or not this instrument"},
    {kExitLineLost, "the line was lost (records taken so far are kept)"},
    {kExitFileRefused, "a file was refused: unreadable, not a backup, or not writable; or the "
                       "records could not all be written (the run is stopped, its journal kept)"},
    {kExitNoHistory,
     "the history could not be opened, read or written (a run stays in its journal)"},
    {kExitNotFound, "no such asset or test in the history, or no such procedure"},
    {kExitFlagged, "a procedure's verdict is fail or incomplete, a step ended early, or a flag is "
                   "raised (its measurements are stored as always)"},
    {kExitStopUnconfirmed,
     "a stop was sent but not confirmed: the instrument may still be testing"},
    {kExitAborted, "a procedure was aborted at a prompt: q, n, no, abort or the end of input, or "
                   "--confirm-with's command did not exit 0 (the steps done are stored)"},
    {kExitNotStopped, "a start was refused: the instrument is testing (or discharging, in error, "
                      "or its state reply unreadable); no start command was sent"},
    {kExitHungUp, "ended by SIGHUP: the terminal or session closed (a run is stopped first)"},
    {kExitInterrupted, "interrupted by SIGINT, Ctrl+C (a run is stopped first)"},
    {kExitQuit, "ended by SIGQUIT, Ctrl+\\ (a run is stopped first)"},
    {kExitBrokenPipe, "standard output was closed, a broken pipe (a run is stopped first)"},
    {kExitTerminated, "ended by SIGTERM (a run is stopped first)"},
    {kExitFileSizeLimit, "a file reached the file-size limit, SIGXFSZ (ulimit -f): its write "
                         "failed (a run is stopped first)"},
};
