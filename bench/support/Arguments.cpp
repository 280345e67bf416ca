/*
 * Keeps a program's own flags out of Google Benchmark's way. initialize takes "--iterations=<n>"
 * out of argv, keeps the count for fixedIterations, then hands the rest to the library with
 * printHelp as its help printer. valueOf is the one matcher behind takeFlag and hasFlag.
 * fixedIterations returns 0 until initialize has run with the flag, so initialize must come before
 * any benchmark is registered.
 */
#include "bench/support/Arguments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

namespace qdbench {

namespace {

// The program's usage for the help printer, which Google Benchmark calls without arguments.
const char* gUsage = "";
// Of "--iterations=<n>"; 0 without it.
int64_t gIterations = 0;

void printHelp() {
    std::fputs(gUsage, stdout);
    std::fputs(
        "\nFlag of every program:\n"
        "  --iterations=<n>  run each compared benchmark (the HTTP programs' clients) for exactly n\n"
        "                    iterations instead of for its minimum time, for counting tools\n",
        stdout);
    std::fputs("\nGoogle Benchmark flags:\n", stdout);
    benchmark::PrintDefaultHelp();
}

// The value of argument when it is "--<name>=<value>"; null otherwise.
const char* valueOf(const char* argument, const char* name) {
    const size_t length = std::strlen(name);
    // When either prefix differs, strncmp stops at the first mismatch or terminator, so argument[2
    // + length] is only read once the whole "--<name>" matched. Its check rejects a longer flag:
    // "--iterationsX=1" has 'X' there.
    if (std::strncmp(argument, "--", 2) != 0 || std::strncmp(argument + 2, name, length) != 0 ||
        argument[2 + length] != '=') {
        return nullptr;
    }
    // For "--iterations=7", length is 10, the '=' is at index 12 and the value starts at 13: "7".
    return argument + 3 + length;
}

}  // namespace

std::optional<std::string> takeFlag(int* argc, char** argv, const char* name) {
    std::optional<std::string> value;
    // argv[0] stays. Every other argument that does not match is moved down in its order, and a
    // repeated flag keeps the last value.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (const char* given = valueOf(argv[i], name)) {
            value = given;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return value;
}

bool hasFlag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (valueOf(argv[i], name) != nullptr) {
            return true;
        }
    }
    return false;
}

bool initialize(int* argc, char** argv, const char* usage) {
    gUsage = usage;
    if (const std::optional<std::string> iterations = takeFlag(argc, argv, "iterations")) {
        char* end = nullptr;
        gIterations = std::strtoll(iterations->c_str(), &end, 10);
        // Rejects "--iterations=" with nothing after it, trailing text such as "5x", and zero or
        // negative counts.
        if (iterations->empty() || *end != '\0' || gIterations <= 0) {
            std::fprintf(stderr, "%s: --iterations needs a positive number\n", argv[0]);
            return false;
        }
    }
    benchmark::Initialize(argc, argv, printHelp);
    // ReportUnrecognizedArguments is true when arguments are left over, hence the negation.
    return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

int64_t fixedIterations() {
    return gIterations;
}

}  // namespace qdbench
