// The command line of a benchmark program: its own flags are taken out first, then Google Benchmark
// reads the rest. "--help" prints the program's own usage before the library's flags, so that every
// program documents what it adds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qdbench {

// Removes every "--<name>=<value>" from argv (argc shrinks accordingly) and returns the value of the
// last one, or nothing when the flag is absent.
std::optional<std::string> takeFlag(int* argc, char** argv, const char* name);

// True when argv holds "--<name>=<value>"; argv is left as it is (for Google Benchmark's own flags,
// which a program may need to know were given).
bool hasFlag(int argc, char** argv, const char* name);

// Takes the flag every program shares, "--iterations=<n>" (each benchmark registered through
// registerMeasured or registerComparison runs exactly n iterations instead of as many as its minimum
// time needs, so that counting tools such as callgrind divide by a known number of requests), then hands argv
// to Google Benchmark; on "--help" prints usage, the shared flag, then the library's flags, and exits. False,
// after naming them on stderr, when arguments are left that none knows or the iteration count is not a
// positive number.
bool initialize(int* argc, char** argv, const char* usage);

// The count of "--iterations=<n>"; 0 when the flag was not given.
int64_t fixedIterations();

}  // namespace qdbench
