/*
 * Tests UriOpener against shell scripts that SetUp writes into a temporary folder and that are
 * used as the opener. Each script appends its arguments to one shared file, so a test compares the
 * recorded lines with the address it sent, and ends with the status its name gives. awaitStatus
 * runs the default main context, where alone the completion can run, until the status arrives or a
 * guard timeout fires.
 */
#include "platform/browser/UriOpener.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TemporaryFiles.h"

namespace platform::browser {
namespace {

// A stand-in opener: writes each argument on a line of its own to "arguments" beside it, then ends as its
// name says ("opener-<status>" exits with that status, "opener-signal" kills itself).
class UriOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qdtest::makeTemporaryFolder("uri-opener", folder_));
        for (const char* ending : {"0", "4", "signal"}) {
            const std::string path = folder_ + "/opener-" + ending;
            // The signal script kills its own shell with TERM, so the watch sees an end by signal;
            // the others exit with their number.
            const std::string end =
                std::string(ending) == "signal" ? "kill -TERM $$" : std::string("exit ") + ending;
            ASSERT_TRUE(
                qdtest::writeTextFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >>'" +
                                                arguments() + "'\n" + end + "\n"));
            ASSERT_EQ(0, chmod(path.c_str(), 0700));
        }
    }
    void TearDown() override { qdtest::removeTemporaryFolder(folder_); }

    std::string arguments() const { return folder_ + "/arguments"; }
    std::string openerPath(const std::string& ending) const { return folder_ + "/opener-" + ending; }

    std::vector<std::string> recordedArguments() const {
        std::ifstream file(arguments());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Runs the default main context until the opener's outcome arrived; the bound only guards a hung child.
    static std::optional<int> awaitStatus(const UriOpener& opener, const std::string& address) {
        std::optional<int> status;
        // The completion writes into the local status; the loop below runs the context until it
        // does.
        if (!opener.open(address, [&](int ended) { status = ended; })) {
            ADD_FAILURE() << "the opener did not start";
            return status;
        }
        bool expired = false;
        // A 60 s timeout on the same context ends the loop if the child hangs; it is removed only
        // when it did not fire, since a fired source has already removed itself.
        const guint guard = g_timeout_add_seconds(60, &markExpired, &expired);
        while (!status && !expired) {
            // Blocks until some source is ready, either the child watch or the guard.
            g_main_context_iteration(nullptr, TRUE);
        }
        if (!expired) {
            g_source_remove(guard);
        }
        return status;
    }

    static gboolean markExpired(gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }

    std::string folder_;
    std::vector<std::string> log_;
};

TEST_F(UriOpenerTest, PassesTheAddressAsOneArgumentAndReportsHowTheOpenerEnded) {
    struct Case {
        const char* ending;
        const char* address;
        int status;
    };
    const Case cases[] = {
        {"0", "https://palvo.example/features/quick-one-click-meetings", 0},
        {"0", "https://palvo.example/a b;$(touch x)`id`'\"|&>y", 0},
        {"4", "https://palvo.example/", 4},
        {"signal", "https://palvo.example/", UriOpener::kSignalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ending) + " " + c.address);
        // The recording file is deleted before each case so only that case's arguments appear.
        std::remove(arguments().c_str());
        log_.clear();
        const UriOpener opener([this](const std::string& line) { log_.push_back(line); },
                               openerPath(c.ending));
        EXPECT_EQ(std::optional<int>(c.status), awaitStatus(opener, c.address));
        // Exactly one recorded line equal to the address shows that the shell characters of the
        // second case were neither split nor rewritten.
        EXPECT_EQ(std::vector<std::string>{c.address}, recordedArguments());
        // onOpenerEnded logs only nonzero statuses, kSignalled included.
        EXPECT_EQ(c.status == 0 ? 0u : 1u, log_.size());
    }
}

TEST_F(UriOpenerTest, FindsTheOpenerOnPath) {
    // Renamed to xdg-open and placed first on PATH, the script is what the default program name
    // resolves to.
    ASSERT_EQ(0, rename(openerPath("0").c_str(), (folder_ + "/" + UriOpener::kOpener).c_str()));
    const char* path = std::getenv("PATH");
    const std::string saved = path == nullptr ? "" : path;
    ASSERT_EQ(0, setenv("PATH", (folder_ + ":" + saved).c_str(), 1));
    // nullptr gives an empty log, which open and the watch both check before logging.
    const UriOpener opener(nullptr);
    const std::optional<int> status = awaitStatus(opener, "https://palvo.example/");
    // PATH is restored before the expectations run.
    ASSERT_EQ(0, setenv("PATH", saved.c_str(), 1));
    EXPECT_EQ(std::optional<int>(0), status);
    EXPECT_EQ(std::vector<std::string>{"https://palvo.example/"}, recordedArguments());
}

TEST_F(UriOpenerTest, RefusesOptionLikeAddressesAndMissingOpeners) {
    struct Case {
        std::string program;
        const char* address;
        const char* line;
    };
    const Case cases[] = {
        {openerPath("0"), "", "Refused to open the address \"\""},
        {openerPath("0"), "--help", "Refused to open the address \"--help\""},
        {folder_ + "/missing", "https://palvo.example/", "did not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        log_.clear();
        const UriOpener opener([this](const std::string& line) { log_.push_back(line); }, c.program);
        bool called = false;
        EXPECT_FALSE(opener.open(c.address, [&](int) { called = true; }));
        // Runs every pending source without blocking, so any completion that had been queued would
        // run and set called before the check.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        EXPECT_FALSE(called);
        ASSERT_EQ(1u, log_.size());
        // Only part of the line is matched, since for the missing program it ends with GLib's
        // error text.
        EXPECT_NE(std::string::npos, log_[0].find(c.line)) << log_[0];
        EXPECT_TRUE(recordedArguments().empty());
    }
}

}  // namespace
}  // namespace platform::browser
