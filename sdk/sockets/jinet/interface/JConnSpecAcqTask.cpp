/*
 * Holds one client's wait for the connection spec of its protocol. The store creates the task, and
 * the store's storing thread hands it a spec through setSpec, which sets the task's manual-reset
 * event. The client's scheduler then runs executeTask on the client's thread. Delivery happens
 * only if the store still exists and takeForDelivery still finds the task waiting with a spec;
 * otherwise the task ends silently.
 */
#include "sockets/jinet/interface/JConnSpecAcqTask.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"

namespace sockets::jinet {

namespace {

// The name the task base is given.
constexpr char kTaskName[] = "ConnSpecAcq";
// Signalled once, and stays so until the task has run.
constexpr bool kManualReset = true;

}  // namespace

// The client's raw address is kept once, so cancelAcquisition can still match the task by client
// after the client itself has been released.
JConnSpecAcqTask::JConnSpecAcqTask(const std::weak_ptr<JConnectionSpecStore>& store,
                                   const IJInetProtocolAttributesPtr& protocol,
                                   const ISpecStoreListenerPtr& client)
    : JTriggeredTaskBase(kTaskName, kManualReset),
      store_(store),
      protocol_(protocol),
      client_(client),
      clientIdentity_(client.get()) {}

void JConnSpecAcqTask::setSpec(const JConnectionSpecPtr& spec) {
    spec_ = spec;
    // Until the event is set, the scheduler holds the task back; a failed set is only logged.
    const QDResult signalled = getEvent()->set();
    if (signalled._isQDResultError()) {
        signalled.logError("The connection spec's delivery could not be signalled");
    }
}

void JConnSpecAcqTask::executeTask(jscheduler::IScheduler* /*scheduler*/) {
    const std::shared_ptr<JConnectionSpecStore> store = store_.lock();
    // Taking the task out of the store's set, under its lock, is what makes spec_ readable here.
    if (store == nullptr || !store->takeForDelivery(this)) {
        return;
    }
    const ISpecStoreListenerPtr client = client_.lock();
    if (client == nullptr) {
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s submit conn spec for protocol %d(%s)",
                  "JConnSpecAcqTask::executeTask", static_cast<int32_t>(protocol_->getProtocolId()),
                  protocol_->getProtocolName());
    // Runs on the scheduler's thread, outside the store's lock, so the client may call back into
    // the store.
    client->specStored(spec_);
}

}  // namespace sockets::jinet
