// The connection-spec monitor, service 302 of network instance 0: the monitor host (405) hands it
// every connection spec the store keeps, with that spec's proxy credentials, on the storing thread.
// For a JEDI spec it builds a SerializableConnectionSpec, keeps it as the current spec and hands
// it to every registered listener on its own pool ("ConnSpecMonitorPool", one worker), never on
// the storing thread. Listeners are held weakly, in registration order; a task holds its listener
// and spec strongly, so a listener that leaves still gets a task already posted. Its lock guards
// the listener list and the current spec; listeners are never called under it. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/inetapi/IConnSpecMonitorListener.h"
#include "comm/inetapi/ISerializableConnectionSpec.h"
#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDDynamicThreadPool.h"
#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/interface/IJInetConnSpecMonitor.h"

namespace InetAPI {

class ConnSpecMonitorService : public sockets::jinet::IJInetConnSpecMonitor, private QDNoncopyable {
public:
    // Delivers one spec to one listener on the pool.
    class NotifyTask : public QDTask {
    public:
        NotifyTask(IConnSpecMonitorListenerPtr listener, ISerializableConnectionSpecPtr spec);
        // The listener's onConnectionSpecChanged, whose answer is ignored; 2000.
        QDResult run(QDThread* thread) override;

    private:
        const IConnSpecMonitorListenerPtr listener_;  // never null
        const ISerializableConnectionSpecPtr spec_;   // never null
    };

    // The pool's worker ends after this long idle (5 seconds).
    static constexpr uint32_t kPoolIdleSeconds = 5;

    ConnSpecMonitorService();
    // Stops the pool first (its worker joined, queued tasks dropped), then lets go of the rest.
    ~ConnSpecMonitorService() override;

    // 302.
    uint32_t getServiceId() const override;
    // The monitor host's call: onSpecChanged.
    void notify(const sockets::jinet::ConnectionSpecPtr& spec,
                const sockets::jinet::JCredentials& credentials) override;

    // Appends listener and, when there is a current spec, posts it to this listener alone. 2009
    // "Error returned" when it is registered already.
    QDResult addListener(const IConnSpecMonitorListenerPtr& listener);
    // Removes listener's entry. 2008 "Error returned" when it is not registered.
    QDResult removeListener(const IConnSpecMonitorListenerPtr& listener);
    // A JEDI spec becomes the current spec and is posted to each listener still alive (entries of
    // listeners gone stay in the list). Any other spec changes nothing and tells no one.
    void onSpecChanged(const sockets::jinet::ConnectionSpecPtr& spec,
                       const sockets::jinet::JCredentials& credentials);

private:
    // The entry of listener (a gone listener's entry matching only null); end when none. Under mutex_.
    std::vector<std::weak_ptr<IConnSpecMonitorListener>>::iterator findEntry(
        const IConnSpecMonitorListenerPtr& listener);
    // Posts one NotifyTask for listener and current_. Under mutex_.
    void post(const IConnSpecMonitorListenerPtr& listener);

    QDThreadMutex mutex_;                                             // guards listeners_ and current_
    std::vector<std::weak_ptr<IConnSpecMonitorListener>> listeners_;  // in registration order
    QDDynamicThreadPool pool_;                                        // "ConnSpecMonitorPool", 0-1 workers
    ISerializableConnectionSpecPtr current_;  // the last JEDI spec built; empty until the first
};

using ConnSpecMonitorServicePtr = std::shared_ptr<ConnSpecMonitorService>;

}  // namespace InetAPI
