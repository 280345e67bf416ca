// Test helper: the scripted connection-spec provider with a protocol compiler to hand out, counting how often
// it was asked for it. For test programs only; one scheduler thread.
#pragma once

#include "sockets/jinet/connect/testing/JScriptedSpecProvider.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"

namespace sockets::jinet::testing {

class JCompilingSpecProvider : public JScriptedSpecProvider {
public:
    explicit JCompilingSpecProvider(ISpecCompiler* compiler = nullptr) : compiler_(compiler) {}

    void setCompiler(ISpecCompiler* compiler) { compiler_ = compiler; }
    int compilerRequests() const { return compilerRequests_; }
    // The addresses registered and not yet removed, and whether stop was called.
    const JAddressList& targets() const { return targets_; }
    bool stopped() const { return stopped_; }

    ISpecCompiler* getSpecCompiler() const override {
        ++compilerRequests_;
        return compiler_;
    }
    void addTargetAddresses(const JAddressList& addresses) override {
        targets_.insert(targets_.end(), addresses.begin(), addresses.end());
    }
    void removeTargetAddresses(const JAddressList& addresses) override {
        for (const JAddressPtr& address : addresses) {
            for (auto found = targets_.begin(); found != targets_.end(); ++found) {
                if (*found == address) {
                    targets_.erase(found);
                    break;
                }
            }
        }
    }
    void stop() override { stopped_ = true; }

private:
    ISpecCompiler* compiler_;  // not owned
    mutable int compilerRequests_ = 0;
    JAddressList targets_;
    bool stopped_ = false;
};

}  // namespace sockets::jinet::testing
