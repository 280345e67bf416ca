// The connection-spec monitor host (service 405): the store's listener, which forwards every
// stored connection spec, with the stored proxy credentials that belong to it, to the connection-spec monitor
// (service 302) once the instance has told it of one. It holds the store and the authentication
// provider, and the monitor only weakly, so a released monitor is never called. Its lock guards
// the monitor, which the installing thread sets while the storing thread reads it.
#pragma once

#include <memory>

#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/interface/IJInetConnSpecMonitor.h"
#include "sockets/jinet/interface/IJInetService.h"
#include "sockets/jinet/interface/ISpecStoreListener.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"

namespace sockets::jinet {

class JConnSpecMonitorHost : public IJInetService, public ISpecStoreListener {
public:
    JConnSpecMonitorHost() = default;
    // Stops listening to the store first.
    ~JConnSpecMonitorHost() override;
    JConnSpecMonitorHost(const JConnSpecMonitorHost&) = delete;
    JConnSpecMonitorHost& operator=(const JConnSpecMonitorHost&) = delete;

    // 405.
    uint32_t getServiceId() const override;

    // Keeps both (either may be empty) and listens to the store. Called once, before installation.
    void setStoreAndAuthProvider(const JConnectionSpecStorePtr& store, const JAuthProviderPtr& provider);
    // The monitor the stored connection specs go to from now on.
    void setMonitor(const IJInetConnSpecMonitorPtr& monitor);

    void specStored(const JConnectionSpecPtr& spec) override { onSpecStored(spec); }
    // Without a live monitor nothing; else the connection spec as a public one and its proxy credentials,
    // looked up through the authentication provider (empty texts when none), go to the monitor,
    // on this thread.
    void onSpecStored(const JConnectionSpecPtr& spec);

private:
    JConnectionSpecStorePtr store_;                 // service 404; may be empty
    JAuthProviderPtr authProvider_;                 // service 402; may be empty
    QDThreadMutex mutex_;                           // guards monitor_
    std::weak_ptr<IJInetConnSpecMonitor> monitor_;  // service 302; empty until set
};

using JConnSpecMonitorHostPtr = std::shared_ptr<JConnSpecMonitorHost>;

}  // namespace sockets::jinet
