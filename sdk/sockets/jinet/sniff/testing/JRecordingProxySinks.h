// Test helper: a resolver and a script collector that keep what the sniffers report, as texts that a
// table can compare: "<kind> <host>:<port> <level> <word0>,<word1>" and "<url> <level> <flag>". For
// test programs only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jinet/sniff/IProxyResolver.h"
#include "sockets/jinet/sniff/IScriptCollector.h"

namespace sockets::jinet::testing {

class JRecordingProxySinks : public IProxyResolver, public IScriptCollector {
public:
    void addProxy(const JProxyHostPort& proxy, const JSpecRank& rank, const JDetectionFlags& flags) override {
        proxies.push_back(std::to_string(proxy.kind) + " " + proxy.host.c_str() + ":" +
                          std::to_string(proxy.port) + " " + std::to_string(rank.level) + " " +
                          std::to_string(flags.word0) + "," + std::to_string(flags.word1));
        EXPECT_EQ(rank.count, 1u);
    }
    void addScript(const QDString& url, const JSpecRank& rank, uint32_t sourceFlags) override {
        scripts.push_back(std::string(url.c_str()) + " " + std::to_string(rank.level) + " " +
                          std::to_string(sourceFlags));
        EXPECT_EQ(rank.count, 1u);
    }

    std::vector<std::string> proxies;
    std::vector<std::string> scripts;
};

}  // namespace sockets::jinet::testing
