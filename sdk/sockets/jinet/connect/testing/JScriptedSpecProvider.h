// Test helper: a connection-spec provider that records the clients' requests and answers only
// when the test tells it to (or at once, with a connection spec set for that). It holds each listener weakly,
// as providers do, and forgets it on cancelAcquire, so an answer after a withdrawal reaches
// nobody. For test programs only; one scheduler thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/IConnectionSpecProvider.h"

namespace sockets::jinet::testing {

class JScriptedSpecProvider : public IConnectionSpecProvider {
public:
    // The requests in order: "acquire", "reacquire <host> <flag>", "cancel".
    const std::vector<std::string>& calls() const { return calls_; }
    // The listener of the last request, and the one a cancelAcquire named, by address.
    IConnectionSpecListener* lastRequester() const { return lastRequester_; }
    IConnectionSpecListener* lastCancelled() const { return lastCancelled_; }
    // When set, every request is answered inside the call with this connection spec.
    void answerAtOnce(const JConnectionSpecPtr& spec) { atOnce_ = spec; }

    // Answers the pending request; false when none is pending or its client is gone.
    bool answer(const JConnectionSpecPtr& spec) {
        const IConnectionSpecListenerPtr listener = take();
        if (listener == nullptr) {
            return false;
        }
        listener->handleSpecAcquired(spec);
        return true;
    }
    bool answerFailure(const QDResult& failure) {
        const IConnectionSpecListenerPtr listener = take();
        if (listener == nullptr) {
            return false;
        }
        listener->handleSpecAcquireFailed(failure);
        return true;
    }

    void setConfig(JInetConfig* /*config*/) override {}
    void setSpecStore(JConnectionSpecStore* /*store*/) override {}
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& /*provider*/) override {}
    void setPorts(const std::vector<uint32_t>& ports) override { ports_ = ports; }
    const std::vector<uint32_t>& getPorts() const override { return ports_; }
    ISpecCompiler* getSpecCompiler() const override { return nullptr; }
    void addTargetAddresses(const JAddressList& /*addresses*/) override {}
    void removeTargetAddresses(const JAddressList& /*addresses*/) override {}
    bool findTargetAddressData(const JAddressPtr& /*address*/,
                               std::shared_ptr<QDMemBlock>& /*serverId*/) const override {
        return false;
    }
    void start() override {}
    void stop() override {}
    void acquireSpec(jscheduler::IScheduler* /*scheduler*/,
                     const IConnectionSpecListenerPtr& listener) override {
        calls_.push_back("acquire");
        request(listener);
    }
    void cancelAcquire(jscheduler::IScheduler* /*scheduler*/, IConnectionSpecListener* listener) override {
        calls_.push_back("cancel");
        lastCancelled_ = listener;
        pending_.reset();
    }
    void requestCda() override { calls_.push_back("cda"); }
    void reacquireSpec(const JAddressPtr& address, bool possibleResolveFailure,
                       jscheduler::IScheduler* /*scheduler*/,
                       const IConnectionSpecListenerPtr& listener) override {
        calls_.push_back(std::string("reacquire ") + address->getHostOrAddressText().c_str() +
                         (possibleResolveFailure ? " 1" : " 0"));
        request(listener);
    }

private:
    void request(const IConnectionSpecListenerPtr& listener) {
        pending_ = listener;
        lastRequester_ = listener.get();
        if (atOnce_ != nullptr) {
            answer(atOnce_);
        }
    }
    IConnectionSpecListenerPtr take() {
        const IConnectionSpecListenerPtr listener = pending_.lock();
        pending_.reset();
        return listener;
    }

    std::vector<std::string> calls_;
    std::vector<uint32_t> ports_;
    std::weak_ptr<IConnectionSpecListener> pending_;  // the client waiting for an answer
    IConnectionSpecListener* lastRequester_ = nullptr;
    IConnectionSpecListener* lastCancelled_ = nullptr;
    JConnectionSpecPtr atOnce_;
};

}  // namespace sockets::jinet::testing
