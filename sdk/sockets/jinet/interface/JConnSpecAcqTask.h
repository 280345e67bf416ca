// One client waiting in the connection-spec store for the connection spec of its protocol: a one-shot
// triggered task on the client's scheduler. The storing thread hands it the connection spec and sets its
// event; the task then runs on the client's thread and delivers, unless the client withdrew
// meanwhile or is gone. It refers to its client and to the store weakly.
#pragma once

#include <memory>

#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/interface/ISpecStoreListener.h"
#include "sockets/jinet/protocol/IJInetProtocolAttributes.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jinet {

class JConnectionSpecStore;

using IJInetProtocolAttributesPtr = std::shared_ptr<IJInetProtocolAttributes>;

class JConnSpecAcqTask : public jscheduler::JTriggeredTaskBase {
public:
    JConnSpecAcqTask(const std::weak_ptr<JConnectionSpecStore>& store,
                     const IJInetProtocolAttributesPtr& protocol, const ISpecStoreListenerPtr& client);

    // Keeps connection spec for the delivery and sets the event. Called by the store, under its lock.
    void setSpec(const JConnectionSpecPtr& spec);
    bool hasSpec() const { return spec_ != nullptr; }
    // Delivers the connection spec to the client when the store still counts the task as waiting.
    void executeTask(jscheduler::IScheduler* scheduler) override;

    const IJInetProtocolAttributesPtr& getProtocol() const { return protocol_; }
    // Identifies the client; never followed.
    const ISpecStoreListener* getClient() const { return clientIdentity_; }

private:
    const std::weak_ptr<JConnectionSpecStore> store_;
    const IJInetProtocolAttributesPtr protocol_;
    const std::weak_ptr<ISpecStoreListener> client_;
    const ISpecStoreListener* const clientIdentity_;
    JConnectionSpecPtr spec_;  // empty until handed over; written and read under the store's lock
};

using JConnSpecAcqTaskPtr = std::shared_ptr<JConnSpecAcqTask>;

}  // namespace sockets::jinet
