#include "app/Language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstdlib>

namespace {

// The part of a locale or LANGUAGE entry that names the language: "zh" of "zh_CN.UTF-8".
std::string_view LanguagePart(std::string_view entry) {
    return entry.substr(0, entry.find_first_of("_.@"));
}

// The languages the program has texts in, by their locale name; nothing for the others.
std::optional<Language> LanguageOfLocale(std::string_view entry) {
    const std::string_view language = LanguagePart(entry);
    if (language == "zh")
        return Language::Source;
    if (language == "en")
        return Language::English;
    return std::nullopt;
}

} // namespace

std::optional<Language> LanguageNamed(std::string_view name) {
    if (name == "zh")
        return Language::Source;
    if (name == "en")
        return Language::English;
    return std::nullopt;
}

Language LanguageFromEnvironment(const EnvironmentLookup& lookup) {
    if (const std::optional<Language> forced = LanguageNamed(lookup("KESTO_LANG")))
        return *forced;
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = lookup(variable);
        if (!locale.empty())
            break;
    }
    const std::string_view localeLanguage = LanguagePart(locale);
    if (localeLanguage.empty() || localeLanguage == "C" || localeLanguage == "POSIX")
        return Language::Source;
    // LANGUAGE is a list like "de:zh_CN:en"; gettext reads it only when the locale is not C.
    const std::string preferences = lookup("LANGUAGE");
    std::string_view rest = preferences;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        if (const std::optional<Language> language = LanguageOfLocale(rest.substr(0, colon)))
            return *language;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return LanguageOfLocale(locale).value_or(Language::English);
}

std::string ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool UseLanguage(Language language) {
    static QTranslator english;
    QCoreApplication::removeTranslator(&english);
    if (language == Language::Source)
        return true;
    // Built from translations/kesto_en.ts into the program itself.
    return english.load(QStringLiteral(":/i18n/kesto_en.qm")) &&
           QCoreApplication::installTranslator(&english);
}
