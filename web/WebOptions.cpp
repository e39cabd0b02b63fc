/*
 * Turns kesto-web's arguments into a WebOptions, or into one line saying why they cannot be used,
 * and makes the help and version texts. Two tables drive the parsing: one maps options with free
 * text to their fields, the other maps numeric limits to a field and a range. ParseWebOptions
 * walks the arguments with a shared index, which OptionValue moves on when a value stands in an
 * argument of its own. The checks that need several options together, such as a certificate with
 * its key, run only after the walk, so the order of the options does not matter. The first error
 * ends the work and leaves the options half filled.
 */
#include "web/WebOptions.h"

#include "cli/ExitCodes.h"
#include "engine/Format.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace {

// The exit codes kesto-web gives: kesto-cli's numbers where they mean the same.
constexpr ExitCodeMeaning kWebExitCodes[] = {
    {kExitDone, "done (--help, --version; a user added or removed)"},
    {kExitUsage, "a wrong option or value, a file it cannot read, a key or users file others "
                 "may\n      read or change, a certificate not valid now, or an address beyond "
                 "this machine\n      without TLS and a users file"},
    {kExitPort, "the address cannot be listened on: another program holds the port"},
    {kExitNoHistory, "the history cannot be opened, or is at another schema version"},
    {kExitNotFound, "user remove: no such user in the file"},
};

// The options that take a value, and where each puts it.
const std::map<std::string, std::optional<std::string> WebOptions::*> kFileOptions = {
    {"--database", &WebOptions::database}, {"--tls-cert", &WebOptions::tlsCertificate},
    {"--tls-key", &WebOptions::tlsKey},    {"--users", &WebOptions::users},
    {"--title", &WebOptions::title},
};

// The limits, each a whole number within its range.
struct LimitOption {
    // As typed, leading dashes included: it is matched against the argument and quoted in the
    // error.
    const char* name;
    // A pointer to the field, so that one loop can fill whichever limit was named.
    unsigned ServerLimits::*member;
    // Both bounds are themselves allowed: --threads takes 1 and 256, but neither 0 nor 257.
    unsigned least;
    unsigned most;
};
// A row here is enough for a limit to be parsed, range-checked and reported when its value is
// missing. The help text is written by hand and needs its own line. 1 << 20 is 1048576.
constexpr LimitOption kLimitOptions[] = {
    {"--max-header-bytes", &ServerLimits::maxHeaderBytes, 1024, 1 << 20},
    {"--max-body-bytes", &ServerLimits::maxBodyBytes, 1024, 1 << 20},
    {"--max-connections", &ServerLimits::maxConnections, 1, 1 << 20},
    {"--max-connections-per-address", &ServerLimits::maxConnectionsPerAddress, 1, 1 << 20},
    {"--idle-timeout", &ServerLimits::idleTimeoutSeconds, 1, 86400},
    {"--header-timeout", &ServerLimits::headerTimeoutSeconds, 1, 3600},
    {"--threads", &ServerLimits::threads, 1, 256},
};

// Matches the bare name only, not "--threads=8": ParseWebOptions asks this once no value was
// found, to tell a missing value from an unknown argument.
bool IsLimitOption(const std::string& argument) {
    return std::any_of(std::begin(kLimitOptions), std::end(kLimitOptions),
                       [&](const LimitOption& limit) { return argument == limit.name; });
}

// Digits only, within the option's range; nothing for anything else.
std::optional<unsigned> LimitValueOf(const std::string& text, const LimitOption& limit) {
    // Nine digits at most keep the number at or below 999999999, which fits a 32-bit unsigned
    // long, so std::stoul below cannot throw for overflow, nor for text without digits. A sign, a
    // space or a decimal point is refused here too; leading zeros pass, "0008" being 8.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long value = std::stoul(text);
    if (value < limit.least || value > limit.most)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

// Takes a limit at `at`: false when it is none; a value it does not take is said in `error`.
bool TakeLimitOption(const std::vector<std::string>& arguments, std::size_t& at,
                     ServerLimits& limits, std::string& error) {
    // Trying the names in turn is unambiguous although --max-connections begins
    // --max-connections-per-address: OptionValue wants the whole name, or the name followed by
    // "=".
    for (const LimitOption& limit : kLimitOptions) {
        const std::optional<std::string> text = OptionValue(arguments, at, limit.name);
        if (!text)
            continue;
        if (const std::optional<unsigned> value = LimitValueOf(*text, limit))
            limits.*limit.member = *value;
        else
            error = Format("%s takes a whole number from %u to %u, not \"%s\"", limit.name,
                           limit.least, limit.most, text->c_str());
        // True even when the value was refused, since the argument was recognised and used up. The
        // caller has to look at `error` before it goes on.
        return true;
    }
    return false;
}

// Longer than any name of a plant's history; a page's foot holds it.
constexpr std::size_t kMostTitleBytes = 200;

// Why `title` cannot name the history on pages; empty when it can.
std::string TitleError(const std::string& title) {
    // The size counts bytes, not characters: a title of two-byte UTF-8 letters can have 100 of
    // them.
    if (title.empty() || title.size() > kMostTitleBytes)
        return "--title takes 1 to 200 bytes of text";
    for (const char c : title) {
        // The cast matters where char is signed: a byte of a UTF-8 letter such as 0xC3 would be
        // negative there, hence below 0x20, and an accented title would be refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "--title holds a control character";
    }
    return {};
}

// Takes an option with a value at `at` (--listen's into `listen`); false when it is none.
bool TakeFileOption(const std::vector<std::string>& arguments, std::size_t& at, WebOptions& options,
                    std::string& listen) {
    // --listen stays text for now, because ParseListenAddress reads it, or the default in its
    // place, once after the walk.
    if (const std::optional<std::string> address = OptionValue(arguments, at, "--listen")) {
        listen = *address;
        return true;
    }
    for (const auto& [name, member] : kFileOptions) {
        if (const std::optional<std::string> value = OptionValue(arguments, at, name)) {
            // A repeated option overwrites the earlier value, so the last one counts. An empty
            // value, as in "--users=", still sets the field, which is not the same as leaving the
            // option out.
            options.*member = *value;
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& at,
                                       const std::string& name) {
    const std::string& argument = arguments[at];
    // The "=" form leaves `at` where it is, and what follows the first "=" is the value, further
    // "=" signs included: "--database=a=b" gives "a=b".
    if (argument.starts_with(name + "="))
        return argument.substr(name.size() + 1);
    // With nothing after the name, `at` does not move, so the caller can still report this
    // argument as one that needs a value.
    if (argument != name || at + 1 >= arguments.size())
        return std::nullopt;
    // Stops on the value, and the caller's loop steps beyond it: for "--threads 8 --help", `at`
    // goes from 0 to 1 here and to 2 in the loop. The next argument is taken whatever it looks
    // like, even if it starts with dashes.
    return arguments[++at];
}

ParsedWebOptions ParseWebOptions(const std::vector<std::string>& arguments) {
    ParsedWebOptions parsed;
    WebOptions& options = parsed.options;
    std::string listen = kDefaultListen;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--help" || argument == "-h") {
            // Does not end the walk: a wrong argument later on the line, or a failed check after
            // it, still sets the error beside this flag.
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (TakeLimitOption(arguments, at, options.limits, parsed.error)) {
            // The error was empty before this argument, as every earlier one returns at once, so
            // text in it now belongs to this limit.
            if (!parsed.error.empty())
                return parsed;
        } else if (!TakeFileOption(arguments, at, options, listen)) {
            // Both Take functions have declined, which leaves two cases: a known option standing
            // last without its value, or a name in neither table. "--users" at the end gives
            // "--users needs a value"; "--user" gives "unknown argument --user".
            const bool takesValue = argument == "--listen" || kFileOptions.contains(argument) ||
                                    IsLimitOption(argument);
            parsed.error =
                takesValue ? argument + " needs a value" : "unknown argument " + argument;
            return parsed;
        }
    }
    // Run for the default address as well, so that options.listen is set from a parsed address
    // whenever parsing gets past this point.
    const ListenChoice choice = ParseListenAddress(listen);
    if (!choice.address) {
        parsed.error = choice.error;
        return parsed;
    }
    options.listen = *choice.address;
    const std::string titleError = options.title ? TitleError(*options.title) : std::string();
    // The order of the checks counts. A certificate without a key, or a key without a certificate,
    // is caught by the second one, so the third can test tlsKey alone and know that the
    // certificate is there too. An address other machines reach then needs TLS and --users both;
    // one of them is not enough.
    if (!titleError.empty())
        parsed.error = titleError;
    else if (options.tlsCertificate.has_value() != options.tlsKey.has_value())
        parsed.error = "--tls-cert and --tls-key go together";
    else if (!options.listen.OnlyThisMachine() && (!options.tlsKey || !options.users))
        parsed.error = listen +
                       " is reached from other machines: serving the history there needs TLS "
                       "and a users file (--tls-cert, --tls-key and --users); without them, "
                       "listen on 127.0.0.1, [::1] or localhost";
    return parsed;
}

std::string WebHelpText() {
    // The whole text is a format string with a single %s, for the default address, so a literal
    // percent sign in it has to be doubled. The defaults of the limits are spelled out here and
    // have to change along with those in ServerLimits.
    std::string text = Format(
        "Usage: kesto-web [--database URI] [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE]\n"
        "                 [--users FILE] [--title TEXT] [LIMITS]\n"
        "       kesto-web user add|remove NAME --users FILE\n"
        "\n"
        "Serves the history of tests, read only, as web pages and JSON. On a loopback address\n"
        "of this machine it asks for no login without --users: every local user of the\n"
        "machine can read it. On an address other machines reach it serves only over TLS, to\n"
        "users who log in.\n"
        "\n"
        "  --database URI      the history: a SQLite file or a postgresql:// URI (default:\n"
        "                      KESTO_DATABASE, else the window's setting)\n"
        "  --listen ADDR:PORT  where to listen (default %s); ADDR an IP address ([::1]\n"
        "                      and other IPv6 ones in brackets; 0.0.0.0 or [::] for all of\n"
        "                      this machine's) or localhost; PORT 0 takes a free port\n"
        "  --tls-cert FILE     serve HTTPS with this certificate (PEM; the chain after it)\n"
        "  --tls-key FILE      and this private key (PEM, not encrypted)\n"
        "  --users FILE        ask for a login of the users in FILE (kesto-web user add)\n"
        "  --title TEXT        what pages call the history (default: the PostgreSQL\n"
        "                      database's name, or the SQLite file's name without folders)\n"
        "  -h, --help          this text\n"
        "      --version       the program's version\n"
        "\n"
        "Limits, so that no client, however many or slow, holds the others up:\n"
        "  --max-header-bytes N      the request line and headers, in bytes (default 16384;\n"
        "                            beyond: 431 and the connection closed)\n"
        "  --max-body-bytes N        a request's body, in bytes (default 16384; only the\n"
        "                            login form has one; beyond: 413)\n"
        "  --max-connections N       connections open at once, in all (default 1024)\n"
        "  --max-connections-per-address N\n"
        "                            connections open at once from one address (default 64)\n"
        "  --idle-timeout S          a connection sending nothing for S seconds is closed\n"
        "                            (default 30)\n"
        "  --header-timeout S        the TLS handshake and the whole request must arrive\n"
        "                            within S seconds (default 10)\n"
        "  --threads N               the threads that make pages (default 4); reports and\n"
        "                            logins have lanes of their own\n"
        "\n"
        "  user add NAME       add a user to --users FILE, or give one a new password; the\n"
        "                      password is read from the terminal, twice\n"
        "  user remove NAME    remove a user from --users FILE\n"
        "\n"
        "Exit status:\n",
        kDefaultListen);
    // Two spaces, the code padded to three columns and one more space put the meaning at column
    // six, which is why the continued lines in kWebExitCodes are indented by six spaces.
    for (const ExitCodeMeaning& exit : kWebExitCodes)
        text += Format("  %-3d %s\n", static_cast<int>(exit.code), exit.meaning);
    return text;
}

std::string WebVersionText() {
    return Format("kesto-web %s\n", KESTO_VERSION);
}
