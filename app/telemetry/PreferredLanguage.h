// The user's first preferred language as a language tag ("en-US"), from the locale variables in the
// order that gettext consults them: LANGUAGE (a list separated by ':'), LC_ALL, LC_MESSAGES, LANG.
// Stateless; safe on any thread as long as the environment is not changed meanwhile.
#pragma once

#include <functional>
#include <string>

namespace app::telemetry {

// Reads one environment variable: its value, or null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// The tag of the first locale name found: "en_US.UTF-8" gives "en-US" (the code set and any "@" modifier
// dropped, '_' becoming '-'), "C" and "POSIX" give "en". Unset or empty variables, and names holding
// anything but ASCII letters, digits, '_' and '-' before the code set, are passed over; "en" when none is
// left.
std::string preferredLanguage(const EnvironmentReader& environment);

}  // namespace app::telemetry
