// The library exports exactly the functions of its export list, and nothing else of its own or of the
// standard library it instantiates.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <set>
#include <string>

namespace {

// Reads both symbol sets first and compares them only at the end, so every missing name and every
// extra name is reported, not just the first.
TEST(ExportList, TheLibraryExportsExactlyTheListedFunctions) {
    std::set<std::string> listed;
    // QD_EXPORT_LIST names the list file, one symbol per line; blank lines are skipped, so a
    // trailing newline adds no empty name.
    std::ifstream list(QD_EXPORT_LIST);
    ASSERT_TRUE(list.is_open()) << QD_EXPORT_LIST;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty()) {
            listed.insert(line);
        }
    }
    // The set drops duplicates, so this counts 28 distinct names, not 28 lines.
    EXPECT_EQ(listed.size(), 28u);

    std::set<std::string> exported;
    // QD_LIBRARY_FILE must be a string literal, since it is pasted into the command; nm prints
    // only the defined dynamic symbols, demangled.
    FILE* symbols = popen("nm -D --defined-only --demangle '" QD_LIBRARY_FILE "'", "r");
    ASSERT_NE(symbols, nullptr);
    char buffer[4096];
    while (fgets(buffer, sizeof(buffer), symbols) != nullptr) {
        // "<address> <type> <name>"
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        const size_t address = line.find(' ');
        // The name is everything after the second space, so a demangled "f(int, char)" keeps its
        // inner spaces; a line with fewer than two spaces is skipped.
        const size_t type = address == std::string::npos ? address : line.find(' ', address + 1);
        if (type != std::string::npos) {
            exported.insert(line.substr(type + 1));
        }
    }
    // pclose gives nm's exit status; any nonzero status fails the test, because the listing may
    // then be incomplete.
    ASSERT_EQ(pclose(symbols), 0);

    for (const std::string& name : listed) {
        EXPECT_TRUE(exported.count(name) == 1) << "not exported: " << name;
    }
    for (const std::string& name : exported) {
        EXPECT_TRUE(listed.count(name) == 1) << "exported but not listed: " << name;
    }
}

}  // namespace
