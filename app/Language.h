#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The two languages the program speaks: its own texts as written (the messages partly Chinese,
// the captions English), and English throughout.
enum class Language { Source, English };

// "zh" or "en", as given to --lang or in KESTO_LANG; nothing for any other name.
std::optional<Language> LanguageNamed(std::string_view name);

// One environment variable's value; empty when it is not set.
using EnvironmentLookup = std::function<std::string(const char* name)>;

// The language the environment asks for. KESTO_LANG forces one. Otherwise the locale of
// messages decides as for any gettext program: the first of LC_ALL, LC_MESSAGES, LANG that is
// set names it; C or POSIX (or none) keeps the source texts; else LANGUAGE, when set, lists the
// languages in order of preference, and the first one the program has (Chinese, English) wins;
// any other locale gets English.
Language LanguageFromEnvironment(const EnvironmentLookup& lookup);

// The process's own environment.
std::string ProcessEnvironment(const char* name);

// Shows every translated text of the program in `language` from now on; false when the
// translation could not be loaded (the source texts stay).
bool UseLanguage(Language language);
