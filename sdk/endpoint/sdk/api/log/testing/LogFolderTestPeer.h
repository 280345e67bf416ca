// Test helper: for its lifetime the library's log folder goes under a test's own root instead of the
// temporary directory. Made at the start of a test, before any start of the runtime. Header-only: for
// test programs, never for the library.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "endpoint/sdk/api/log/LogFolder.h"

namespace endpoint::sdk::api::log {

class LogFolderTestPeer {
public:
    // root ends in "/", as the temporary directory does.
    explicit LogFolderTestPeer(std::string root) : previous_(LogFolder::rootOverride()) {
        LogFolder::rootOverride() = std::move(root);
    }
    ~LogFolderTestPeer() { LogFolder::rootOverride() = previous_; }
    LogFolderTestPeer(const LogFolderTestPeer&) = delete;
    LogFolderTestPeer& operator=(const LogFolderTestPeer&) = delete;

private:
    const std::optional<std::string> previous_;
};

}  // namespace endpoint::sdk::api::log
