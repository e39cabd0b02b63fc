#include "web/WebOptions.h"

#include "cli/ExitCodes.h"
#include "engine/Format.h"

namespace {

// The exit codes kesto-web gives: kesto-cli's numbers where they mean the same.
constexpr ExitCodeMeaning kWebExitCodes[] = {
    {kExitDone, "done (--help, --version)"},
    {kExitUsage, "usage error: a wrong option or value, or an address beyond this machine"},
    {kExitPort, "the address cannot be listened on: another program holds the port"},
    {kExitNoHistory, "the history cannot be opened, or is at another schema version"},
};

// The value of an option given as "--name VALUE" or "--name=VALUE"; `at` moves past it.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& at,
                                       const std::string& name) {
    const std::string& argument = arguments[at];
    if (argument.starts_with(name + "="))
        return argument.substr(name.size() + 1);
    if (argument != name || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments[++at];
}

} // namespace

ParsedWebOptions ParseWebOptions(const std::vector<std::string>& arguments) {
    ParsedWebOptions parsed;
    WebOptions& options = parsed.options;
    std::string listen = kDefaultListen;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (const std::optional<std::string> database =
                       OptionValue(arguments, at, "--database")) {
            options.database = *database;
        } else if (const std::optional<std::string> address =
                       OptionValue(arguments, at, "--listen")) {
            listen = *address;
        } else if (argument == "--database" || argument == "--listen") {
            parsed.error = argument + " needs a value";
        } else {
            parsed.error = "unknown argument " + argument;
        }
        if (!parsed.error.empty())
            return parsed;
    }
    const ListenChoice choice = ParseListenAddress(listen);
    if (choice.address)
        options.listen = *choice.address;
    else
        parsed.error = choice.error;
    return parsed;
}

std::string WebHelpText() {
    std::string text = Format(
        "Usage: kesto-web [--database URI] [--listen ADDR:PORT]\n"
        "\n"
        "Serves the history of tests, read only, as web pages and JSON on a loopback address of\n"
        "this machine. Every local user of the machine can read it there.\n"
        "\n"
        "  --database URI      the history: a SQLite file or a postgresql:// URI (default:\n"
        "                      KESTO_DATABASE, else the window's setting)\n"
        "  --listen ADDR:PORT  where to listen (default %s); ADDR is 127.0.0.1 (or another\n"
        "                      address of 127.0.0.0/8), [::1] or localhost; PORT 0 takes a\n"
        "                      free port\n"
        "  -h, --help          this text\n"
        "      --version       the program's version\n"
        "\n"
        "Exit status:\n",
        kDefaultListen);
    for (const ExitCodeMeaning& exit : kWebExitCodes)
        text += Format("  %-3d %s\n", static_cast<int>(exit.code), exit.meaning);
    return text;
}

std::string WebVersionText() {
    return Format("kesto-web %s\n", KESTO_VERSION);
}
