// Test helpers: services of every kind of id a network instance keeps, each writing what the
// instance does to it into a shared event list, so that a test can read the order of the wiring
// calls. For test programs only.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sockets/jinet/auth/IUserCredentialsStore.h"
#include "sockets/jinet/cda/IConnectionSpecProviderCreator.h"
#include "sockets/jinet/interface/ICredentialsUiService.h"
#include "sockets/jinet/interface/IJInetAuxCreator.h"
#include "sockets/jinet/interface/IJInetConnectionProviderCreatorInit.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JSpecProviderBrokerTestPeer.h"

namespace sockets::jinet::testing {

// What happened, in order; shared by the services of one test and written from any thread.
class JEventList {
public:
    void add(std::string event) {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> guard(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

using JEventListPtr = std::shared_ptr<JEventList>;

// A service of any id that is none of the classes the ids stand for.
class JPlainService : public IJInetService {
public:
    explicit JPlainService(uint32_t id) : id_(id) {}
    uint32_t getServiceId() const override { return id_; }

private:
    const uint32_t id_;
};

// The text of a wiring call's argument: "null"/"empty" or "set".
inline std::string shown(const void* pointer) {
    return pointer == nullptr ? "null" : "set";
}

// A socket-provider creator (108-115) that records its set-up calls as "<id> config set", ...
class JRecordingProviderCreator : public IJInetConnectionProviderCreatorInit {
public:
    JRecordingProviderCreator(uint32_t id, JEventListPtr events) : id_(id), events_(std::move(events)) {}
    ~JRecordingProviderCreator() override { events_->add(std::to_string(id_) + " released"); }

    uint32_t getServiceId() const override { return id_; }
    void setConfig(JInetConfig* config) override {
        this->config = config;
        events_->add(std::to_string(id_) + " config " + shown(config));
    }
    void setAuthProvider(const JAuthProviderPtr& provider) override {
        events_->add(std::to_string(id_) + " provider " + shown(provider.get()));
    }
    void setBroker(JSpecProviderBroker* broker) override {
        this->broker = broker;
        events_->add(std::to_string(id_) + " broker " + shown(broker));
    }

    JInetConfig* config = nullptr;          // as last set
    JSpecProviderBroker* broker = nullptr;  // as last set

private:
    const uint32_t id_;
    const JEventListPtr events_;
};

// An auxiliary creator (116-119) that records its set-up calls and hands out new integers.
class JRecordingAuxCreator : public IJInetAuxCreator {
public:
    JRecordingAuxCreator(uint32_t id, JEventListPtr events) : id_(id), events_(std::move(events)) {}

    uint32_t getServiceId() const override { return id_; }
    void setConfig(JInetConfig* config) override {
        events_->add(std::to_string(id_) + " config " + shown(config));
    }
    void setAuthProvider(const JAuthProviderPtr& provider) override {
        events_->add(std::to_string(id_) + " provider " + shown(provider.get()));
    }
    std::shared_ptr<void> createObject() override { return std::make_shared<uint32_t>(id_); }

private:
    const uint32_t id_;
    const JEventListPtr events_;
};

// A connection-spec provider creator (100-107).
class JIdleSpecProviderCreator : public IConnectionSpecProviderCreator {
public:
    explicit JIdleSpecProviderCreator(uint32_t id) : id_(id) {}
    uint32_t getServiceId() const override { return id_; }
    IConnectionSpecProviderPtr createProvider(const TPortList& /*ports*/) override { return nullptr; }

private:
    const uint32_t id_;
};

// The credentials-UI service (300): answers every request with the scripted code and user name and
// records each as "show <scheme>|<realm>|<address>" and each cancel as "cancel".
class JScriptedCredentialsUiService : public ICredentialsUiService {
public:
    explicit JScriptedCredentialsUiService(JEventListPtr events) : events_(std::move(events)) {}

    uint32_t getServiceId() const override { return 300; }
    QDResult showCredentialsRequest(const char* scheme, const char* realm, const char* address,
                                    JCredentials& credentials, bool* persist) override {
        events_->add(std::string("show ") + scheme + "|" + realm + "|" + address);
        (void)credentials.setUser("scripted user");
        *persist = true;
        return answer;
    }
    void cancelCredentialsRequest() override { events_->add("cancel"); }

    QDResultCode answer = QDError::eNoError;

private:
    const JEventListPtr events_;
};

// A credentials store that records the prompts it is given ("ui set") and its shutdown, with
// whether the instance's broker (when known) had forgotten its configuration by then.
class JRecordingCredentialsStore : public IUserCredentialsStore {
public:
    explicit JRecordingCredentialsStore(JEventListPtr events) : events_(std::move(events)) {}

    bool hasCredentials(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/) override {
        return false;
    }
    void getCredentials(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/,
                        IAcquireCredentialsListener* /*listener*/) override {}
    void acquireCredentials(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/,
                            jscheduler::IScheduler* /*scheduler*/, uint32_t /*timeoutMs*/,
                            const std::weak_ptr<IAcquireCredentialsListener>& /*listener*/) override {}
    void promptCredentials(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/,
                           jscheduler::IScheduler* /*scheduler*/, uint32_t /*timeoutMs*/,
                           const std::weak_ptr<IAcquireCredentialsListener>& /*listener*/) override {}
    void cancelRequest(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/,
                       jscheduler::IScheduler* /*scheduler*/,
                       IAcquireCredentialsListener* /*listener*/) override {}
    void invalidateCredentials(const JCredentialsKey& /*first*/, const JCredentialsKey& /*second*/) override {
    }
    void setCredentialsUI(const ICredentialsUIPtr& ui) override {
        this->ui = ui;
        events_->add("ui " + shown(ui.get()));
    }
    void setConfig(JInetConfig* config) override { events_->add("store config " + shown(config)); }
    void load() override {}
    void reload() override {}
    void shutdown() override {
        events_->add(watchedBroker == nullptr
                         ? "store shutdown"
                         : "store shutdown, broker config " +
                               shown(JSpecProviderBrokerTestPeer::config(*watchedBroker)));
    }

    ICredentialsUIPtr ui;                          // as last set
    JSpecProviderBroker* watchedBroker = nullptr;  // the broker whose state shutdown records; not owned

private:
    const JEventListPtr events_;
};

// An authentication provider over a recording store.
inline JAuthProviderPtr recordingAuthProvider(const JEventListPtr& events) {
    auto provider = std::make_shared<JAuthProvider>();
    provider->setCredentialsStore(std::make_shared<JRecordingCredentialsStore>(events));
    return provider;
}

}  // namespace sockets::jinet::testing
