// Test helper: the runtime of a test writes only into a folder of its own. Preferences (the settings
// migration) and the log folder go under a temporary tree, the logger keeps the records it buffers from
// now on and debug lines are off again at the end. Made at the start of a test, before the runtime
// starts. Header-only: for test programs, never for the library.
#pragma once

#include <string>

#include "endpoint/sdk/api/log/testing/LogFolderTestPeer.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/log/QDLogger.h"

namespace endpoint::sdk::api::testing {

class RuntimeSandbox {
public:
    RuntimeSandbox() {
        tree_.makeFolder("logs");
        QDLogger::clearBuffer();
        QDLogger::setBufferEnabled(true);
    }
    ~RuntimeSandbox() { QDLogger::setDebugEnabled(false); }
    RuntimeSandbox(const RuntimeSandbox&) = delete;
    RuntimeSandbox& operator=(const RuntimeSandbox&) = delete;

    const platform::testing::FakeTree& tree() const { return tree_; }
    // The root the log folder goes under, ending in "/".
    std::string logRoot() const { return tree_.path("logs/"); }
    // The folder of the log file.
    std::string logFolder() const { return logRoot() + "HarlowLogs/HarlowSDK"; }

private:
    platform::testing::FakeTree tree_;
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host"}};
    log::LogFolderTestPeer logRoot_{tree_.path("logs/")};
};

}  // namespace endpoint::sdk::api::testing
