/*
 * Checks how a language is picked from environment variables and from a short name. Each
 * EnvironmentCase pairs a set of variables with the language they must lead to, and the
 * parameterized test answers the lookups of LanguageFromEnvironment from that map instead of the
 * real environment. LanguageNamed is tested directly, since it takes nothing but the name.
 */
#include "app/Language.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

struct EnvironmentCase {
    std::map<std::string, std::string> variables;
    Language expected;
};

// Lets GoogleTest print a failing case readably, for example "LANG=en_US.UTF-8 -> English". The
// map keeps the variables in name order, so a case prints the same way each time.
std::ostream& operator<<(std::ostream& out, const EnvironmentCase& c) {
    for (const auto& [name, value] : c.variables)
        out << name << '=' << value << ' ';
    return out << "-> " << (c.expected == Language::Source ? "source" : "English");
}

class LanguageChoice : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(LanguageChoice, FollowsTheLocaleAsUsersExpect) {
    const auto& variables = GetParam().variables;
    const Language chosen = LanguageFromEnvironment([&](const char* name) {
        const auto found = variables.find(name);
        // An absent variable and an empty one both come back as an empty string, so the lookup
        // cannot tell them apart.
        return found == variables.end() ? std::string() : found->second;
    });
    EXPECT_EQ(chosen, GetParam().expected);
}

// An entry of LANGUAGE that is neither Chinese nor English is passed over, unlike such a LANG:
// "de:zh_CN:en" gives Source, because zh_CN is reached before en.
INSTANTIATE_TEST_SUITE_P(
    Environments, LanguageChoice,
    ::testing::Values(
        // Chinese and C/POSIX keep the texts as written.
        EnvironmentCase{{}, Language::Source}, EnvironmentCase{{{"LANG", "C"}}, Language::Source},
        EnvironmentCase{{{"LANG", "C.UTF-8"}}, Language::Source},
        EnvironmentCase{{{"LANG", "POSIX"}}, Language::Source},
        EnvironmentCase{{{"LANG", "zh_CN.UTF-8"}}, Language::Source},
        EnvironmentCase{{{"LANG", "zh_TW.UTF-8"}}, Language::Source},
        // Any other locale gets English.
        EnvironmentCase{{{"LANG", "en_US.UTF-8"}}, Language::English},
        EnvironmentCase{{{"LANG", "de_DE.UTF-8"}}, Language::English},
        EnvironmentCase{{{"LANG", "ja_JP.UTF-8"}}, Language::English},
        EnvironmentCase{{{"LANG", "sr_RS@latin"}}, Language::English},
        // LC_ALL before LC_MESSAGES before LANG; empty ones do not count.
        EnvironmentCase{{{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}},
                        Language::English},
        EnvironmentCase{{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}}, Language::Source},
        EnvironmentCase{{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "C"}}, Language::Source},
        EnvironmentCase{{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}}, Language::Source},
        // LANGUAGE gives the order of preference, but not under the C locale.
        EnvironmentCase{{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:zh_CN:en"}}, Language::Source},
        EnvironmentCase{{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_US:zh_CN"}}, Language::English},
        EnvironmentCase{{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "fr"}}, Language::Source},
        EnvironmentCase{{{"LANG", "C"}, {"LANGUAGE", "en"}}, Language::Source},
        // KESTO_LANG forces one; a name it does not know is not taken.
        EnvironmentCase{{{"LANG", "zh_CN.UTF-8"}, {"KESTO_LANG", "en"}}, Language::English},
        EnvironmentCase{{{"LANG", "en_US.UTF-8"}, {"KESTO_LANG", "zh"}}, Language::Source},
        EnvironmentCase{{{"LANG", "en_US.UTF-8"}, {"KESTO_LANG", "fr"}}, Language::English}));

// The match is exact and case-sensitive; a locale such as zh_CN is no language name here and gives
// nullopt.
TEST(LanguageNamed, KnowsExactlyZhAndEn) {
    EXPECT_EQ(LanguageNamed("zh"), Language::Source);
    EXPECT_EQ(LanguageNamed("en"), Language::English);
    for (const char* other : {"", "ZH", "zh_CN", "english", "de"})
        EXPECT_EQ(LanguageNamed(other), std::nullopt) << other;
}

} // namespace
