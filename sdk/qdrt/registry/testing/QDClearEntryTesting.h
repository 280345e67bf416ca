// Test helper of the registry entries: private preference folders, the logger captured, and the values
// stored for a domain. Header-only: for test programs, never for the library.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/prefs/PrefStore.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/log/testing/QDLogCapture.h"

class QDClearEntryTest : public ::testing::Test {
protected:
    using HostScope = platform::prefs::HostScope;
    using PrefStore = platform::prefs::PrefStore;
    using PrefTable = platform::prefs::PrefTable;
    using PrefValue = platform::prefs::PrefValue;
    using UserScope = platform::prefs::UserScope;

    void SetUp() override { ASSERT_TRUE(log_.attach()); }

    // What the preferences hold for the domain in this user's and this host's scope.
    PrefTable stored(const std::string& domain, UserScope user = UserScope::kCurrentUser,
                     HostScope host = HostScope::kCurrentHost) {
        PrefTable values;
        EXPECT_EQ(PrefStore(domain, user, host).read(values), 0);
        return values;
    }

    void store(const std::string& domain, const std::string& key, const PrefValue& value) {
        ASSERT_EQ(PrefStore(domain, UserScope::kCurrentUser, HostScope::kCurrentHost)
                      .update([&](PrefTable& values) { values.insert_or_assign(key, value); }),
                  0);
    }

    platform::testing::FakeTree tree_;
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host"}};
    QDLogCapture log_;
};
