// Test helper: a connection-spec provider creator (any of 100-107) that makes compiling scripted connection
// spec providers: each answers every request, one-address requests included, at once with the connection spec
// given (none: it waits for the test; port 0: the provider's first port, so each target is reached at its
// own port), and hands out the compiler given. It keeps what it made and
// records each provider's set-up calls. For test programs only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/cda/IConnectionSpecProviderCreator.h"
#include "sockets/jinet/connect/testing/JCompilingSpecProvider.h"

namespace sockets::jinet::testing {

class JScriptedSpecProviderCreator : public IConnectionSpecProviderCreator {
public:
    JScriptedSpecProviderCreator(uint32_t id, ISpecCompiler* compiler, JConnectionSpecPtr spec)
        : id_(id), compiler_(compiler), spec_(std::move(spec)) {}

    // A provider that records its set-up: "config", "store", "auth", "ports <n>", "targets <n>",
    // "start".
    class Provider : public JCompilingSpecProvider {
    public:
        using JCompilingSpecProvider::JCompilingSpecProvider;
        void setConfig(JInetConfig* config) override {
            setUp.push_back(config != nullptr ? "config" : "no config");
        }
        void setSpecStore(JConnectionSpecStore* /*store*/) override { setUp.push_back("store"); }
        void setAuthProvider(const std::shared_ptr<JAuthProvider>& /*provider*/) override {
            setUp.push_back("auth");
        }
        void setPorts(const std::vector<uint32_t>& ports) override {
            JCompilingSpecProvider::setPorts(ports);
            setUp.push_back("ports " + std::to_string(ports.size()));
        }
        void addTargetAddresses(const JAddressList& addresses) override {
            JCompilingSpecProvider::addTargetAddresses(addresses);
            setUp.push_back("targets " + std::to_string(addresses.size()));
        }
        void start() override { setUp.push_back("start"); }

        std::vector<std::string> setUp;
    };

    uint32_t getServiceId() const override { return id_; }
    IConnectionSpecProviderPtr createProvider(const TPortList& ports) override {
        const auto provider = std::make_shared<Provider>(compiler_);
        if (spec_ != nullptr && spec_->port == 0 && !ports.empty()) {
            auto own = std::make_shared<JConnectionSpec>(*spec_);
            own->port = static_cast<uint16_t>(ports.front());
            provider->answerAtOnce(own);
        } else if (spec_ != nullptr) {
            provider->answerAtOnce(spec_);
        }
        made.push_back(provider);
        return provider;
    }

    std::vector<std::shared_ptr<Provider>> made;

private:
    const uint32_t id_;
    ISpecCompiler* const compiler_;  // not owned
    const JConnectionSpecPtr spec_;
};

}  // namespace sockets::jinet::testing
