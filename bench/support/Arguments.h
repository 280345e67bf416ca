// The command line of a benchmark program: its own flags are taken out first, then Google Benchmark
// reads the rest. "--help" prints the program's own usage before the library's flags, so that every
// program documents what it adds.
#pragma once

#include <optional>
#include <string>

namespace qdbench {

// Removes every "--<name>=<value>" from argv (argc shrinks accordingly) and returns the value of the
// last one, or nothing when the flag is absent.
std::optional<std::string> takeFlag(int* argc, char** argv, const char* name);

// True when argv holds "--<name>=<value>"; argv is left as it is (for Google Benchmark's own flags,
// which a program may need to know were given).
bool hasFlag(int argc, char** argv, const char* name);

// Hands argv to Google Benchmark; on "--help" prints usage, then the library's flags, and exits.
// False, after naming them on stderr, when arguments are left that neither knows.
bool initialize(int* argc, char** argv, const char* usage);

}  // namespace qdbench
