#pragma once
#include <string>

// The one folder of the programs' data, named after the program as the XDG rule has it:
// $XDG_DATA_HOME/kesto (~/.local/share/kesto when unset). The run journals, the history and
// the user's procedures are in it, for the window, kesto-cli and kesto-web alike. (Settings are
// QSettings', under ~/.config.) While the folder of earlier versions ($XDG_DATA_HOME/Kesto/Kesto)
// could not be moved there, and nothing is there yet, that one is still named.
std::string DataFolder();

// What became of the folder earlier versions kept the data in ($XDG_DATA_HOME/Kesto/Kesto).
struct DataFolderMove {
    enum class Outcome {
        NothingToMove, // there is no former folder
        Moved,         // it was renamed to the data folder, whole
        BothExist,     // the data folder is there already: the former one is left as it is
        NotAFolder,    // the former name is not a folder: it is left as it is
        Failed,        // the rename failed (another file system, no permission): left as it
                       // is, and still the data folder
    };
    Outcome outcome = Outcome::NothingToMove;
    std::string from;   // the former folder
    std::string to;     // the data folder
    std::string reason; // the system's words for a failed rename
};

// Moves the former folder to the data folder once, by one rename(2) that never replaces
// anything: either all of it is in the new place or all of it stays in the old one.
DataFolderMove MoveFormerDataFolder();

// What a program says of a move: one line, nothing when there was nothing to move.
std::string DataFolderMoveText(const DataFolderMove& move);
