// Test helpers of the preferences store: a store of the current user and host over a private folder
// tree, one-value changes, and child processes. Header-only: for test programs, never for the library.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/prefs/PrefStore.h"
#include "platform/testing/FakeTree.h"

namespace platform::testing {

constexpr char kDomain[] = "com.harlow.SDK";

inline int setValue(const prefs::PrefStore& store, const std::string& key, const prefs::PrefValue& value) {
    return store.update([&](prefs::PrefTable& values) { values.insert_or_assign(key, value); });
}

// Runs body in a child process; answers the child's id.
inline pid_t startChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    return child;
}

inline int waitFor(pid_t child) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

class PrefStoreTest : public ::testing::Test {
protected:
    std::string file() const { return tree_.path("user/ByHost/com.harlow.SDK.host1.json"); }

    // The values; keptAside, when given, receives the one path set aside, or "" when none was.
    prefs::PrefTable read(std::string* keptAside = nullptr) {
        prefs::PrefTable values;
        prefs::PrefReport report;
        EXPECT_EQ(store_.read(values, &report), 0);
        EXPECT_LE(report.keptAside.size(), 1u);
        if (keptAside != nullptr) {
            *keptAside = report.keptAside.empty() ? "" : report.keptAside.front();
        }
        return values;
    }

    FakeTree tree_;
    prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host1"}};
    prefs::PrefStore store_{kDomain, prefs::UserScope::kCurrentUser, prefs::HostScope::kCurrentHost};
};

}  // namespace platform::testing
