// The host tests' own preferences: for its lifetime the library's settings go to a temporary folder
// (the user's configuration folder of the process), never the machine user's. The log file goes where
// the product writes it. Made at the start of a test, before the library starts.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class HostSandbox {
public:
    HostSandbox() {
        char pattern[] = "/tmp/qdhost-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            folder_ = pattern;
            setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        }
    }
    ~HostSandbox() {
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    HostSandbox(const HostSandbox&) = delete;
    HostSandbox& operator=(const HostSandbox&) = delete;

    // Empty when no folder could be made.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};
