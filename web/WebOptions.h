#pragma once
#include "web/ListenAddress.h"

#include <optional>
#include <string>
#include <vector>

// kesto-web's command line: [--database URI] [--listen ADDR:PORT] [--help] [--version].
struct WebOptions {
    std::optional<std::string> database; // none: KESTO_DATABASE, else the window's setting
    ListenAddress listen;
    bool help = false;
    bool version = false;
};

struct ParsedWebOptions {
    WebOptions options;
    std::string error; // a usage error, said in one line; empty when the line is understood
};

// `arguments` without the program's name.
ParsedWebOptions ParseWebOptions(const std::vector<std::string>& arguments);

std::string WebHelpText();
std::string WebVersionText();
