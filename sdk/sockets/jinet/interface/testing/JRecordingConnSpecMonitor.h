// Test helper: a connection-spec monitor (service 302) that records what the monitor host hands
// it, the credentials copied out. For test programs only.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "sockets/jinet/interface/IJInetConnSpecMonitor.h"

namespace sockets::jinet::testing {

class JRecordingConnSpecMonitor : public IJInetConnSpecMonitor {
public:
    struct Notice {
        ConnectionSpecPtr spec;
        std::string user;
        std::string password;
        std::string domain;
        bool secure;  // all three texts arrived secure
    };

    uint32_t getServiceId() const override { return 302; }
    void notify(const ConnectionSpecPtr& spec, const JCredentials& credentials) override {
        std::lock_guard<std::mutex> guard(mutex_);
        notices_.push_back({spec, credentials.getUser().c_str(), credentials.getPassword().c_str(),
                            credentials.getDomain().c_str(),
                            credentials.getUser().isSecure() && credentials.getPassword().isSecure() &&
                                credentials.getDomain().isSecure()});
    }
    std::vector<Notice> notices() {
        std::lock_guard<std::mutex> guard(mutex_);
        return notices_;
    }

private:
    std::mutex mutex_;
    std::vector<Notice> notices_;
};

}  // namespace sockets::jinet::testing
