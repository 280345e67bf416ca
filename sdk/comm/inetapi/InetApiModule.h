// The network interface's process-wide state: whether it is running, and the table of the lower
// layers' entry points through which its start and stop reach the scheduler registry, the network
// service and fast failover, so that a test can make any of those steps fail (InetApiTestPeer).
// Plain values without a lock: the interface's callers serialise their calls under the library's
// runtime lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/IJInetParam.h"
#include "sockets/jinet/interface/IJInetService.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JSimpleServiceInstaller.h"

namespace InetAPI {

namespace testing {
class InetApiTestPeer;
}  // namespace testing

class InetApiModule {
public:
    // The lower layers' entry points, with the forms and results of the functions they stand for
    // (JSchedulerInterface, JInetInterface and comm::io::ffo).
    struct EntryPoints {
        void (*initializeSchedulers)();
        void (*shutdownSchedulers)();
        void (*initializeNetwork)();
        void (*shutdownNetwork)();
        sockets::jinet::JSimpleServiceInstallerPtr (*createDefaultInstaller)();
        void (*createInstance)(int32_t id, const sockets::jinet::IJInetServicePtr& installer);
        std::shared_ptr<sockets::jinet::IJInetServiceHost> (*getInstance)(int32_t id);
        sockets::jinet::IJInetParam* (*getParams)(int32_t id);
        QDResult (*installService)(int32_t id, const sockets::jinet::IJInetServicePtr& service);
        void (*destroyInstance)(int32_t id);
        sockets::jinet::IJInetServicePtr (*createHttpsInstaller)();
        sockets::jinet::IJInetServicePtr (*createJediInstaller)(bool preferImitationTls);
        sockets::jinet::IJInetServicePtr (*createSslInstaller)();
        sockets::jinet::IJInetServicePtr (*createUdpInstaller)();
        QDResult (*initializeFastFailover)();
        void (*shutdownFastFailover)();
    };

    InetApiModule() = delete;

    // True from a successful start to the next stop.
    static bool isInitialized() { return initialized_; }
    static void setInitialized(bool initialized) { initialized_ = initialized; }

    // The entry points in force: the real ones unless a test has replaced some.
    static const EntryPoints& entryPoints() { return entryPoints_; }
    // The real entry points.
    static const EntryPoints kRealEntryPoints;

private:
    friend class testing::InetApiTestPeer;

    static bool initialized_;
    static EntryPoints entryPoints_;
};

}  // namespace InetAPI
