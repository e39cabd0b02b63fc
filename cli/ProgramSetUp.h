#pragma once
#include "engine/DataFolder.h"

#include <QCoreApplication>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>

// What every program without a window sets up first (kesto-cli, kesto-web).
inline void SetUpCommandLineProgram() {
    // The window's names, so that every program keeps its settings in one place (the data
    // folder is named by DataFolder(), the same for all: a run of either is imported by the
    // other, and all list the same tests).
    QCoreApplication::setOrganizationName(QStringLiteral("Kesto"));
    QCoreApplication::setApplicationName(QStringLiteral("Kesto"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTO_VERSION));
    // Qt takes the locale from the environment; numbers on the line and in files are always
    // written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // Output whose reader went away (a closed pipe, a browser gone mid-reply) is a failed write
    // to act on, not the end of the process on the spot.
    std::signal(SIGPIPE, SIG_IGN);
}

// Moves the data folder of earlier versions into place, once, and says so on standard error.
inline void TakeUpFormerDataFolder(const char* program) {
    const std::string text = DataFolderMoveText(MoveFormerDataFolder());
    if (!text.empty())
        std::fprintf(stderr, "%s: %s\n", program, text.c_str());
}
