/*
 * Runs preferredLanguage over a table of environments and checks the tag it returns for each. Each
 * environment is a map read by a lambda that answers null for any name the map lacks, and
 * SCOPED_TRACE names the case that fails.
 */
#include "app/telemetry/PreferredLanguage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace app::telemetry {
namespace {

TEST(PreferredLanguageTest, TakesTheFirstUsableLocaleInGettextsOrder) {
    const struct {
        const char* name;
        std::map<std::string, std::string> variables;
        const char* tag;
    } cases[] = {
        {"nothing set", {}, "en"},
        {"LANG with a code set", {{"LANG", "en_US.UTF-8"}}, "en-US"},
        {"C and POSIX speak English", {{"LANG", "C.UTF-8"}}, "en"},
        {"POSIX", {{"LC_ALL", "POSIX"}}, "en"},
        {"a modifier goes", {{"LANG", "sr_RS.UTF-8@latin"}}, "sr-RS"},
        {"a language alone", {{"LANG", "de"}}, "de"},
        {"LANGUAGE before LC_ALL", {{"LANGUAGE", "fr_CA:en"}, {"LC_ALL", "de_DE.UTF-8"}}, "fr-CA"},
        {"LANGUAGE's first usable entry", {{"LANGUAGE", "::pt_BR:en"}, {"LANG", "de_DE"}}, "pt-BR"},
        {"LC_ALL before LC_MESSAGES", {{"LC_ALL", "it_IT"}, {"LC_MESSAGES", "es_ES"}}, "it-IT"},
        {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}}, "es-ES"},
        {"empty values are passed over", {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "nl_NL"}}, "nl-NL"},
        {"an unusable name is passed over", {{"LC_ALL", "en US\"}"}, {"LANG", "da_DK"}}, "da-DK"},
        {"a path is no locale", {{"LANG", "/usr/share/x"}}, "en"},
    };
    // "en US\"}" fails on its space, so LC_ALL is passed over and "da_DK" from LANG gives "da-DK".
    // "/usr/share/x" fails on '/', and with nothing else set the result is "en".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto environment = [&](const char* name) -> const char* {
            const auto found = c.variables.find(name);
            // The pointer points into the case's map, which outlives the call.
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(preferredLanguage(environment), c.tag);
    }
}

}  // namespace
}  // namespace app::telemetry
