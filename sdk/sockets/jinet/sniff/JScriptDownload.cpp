/*
 * Builds and drives one proxy-script fetch. create makes the connect manager and the redirect
 * coordinator, and the constructor binds them together. setListeners, setConfig and prepare
 * configure the coordinator before start sets the URL and launches the fetch. The destructor
 * cancels and then resets, like cancel followed by reset.
 */
#include "sockets/jinet/sniff/JScriptDownload.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JHttp11BasicPolicy.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JSocketConnectManager.h"

namespace sockets::jinet {

// The steps run in order and stop at the first failure.
QDResult JScriptDownload::create(std::unique_ptr<JScriptDownload>& out) {
    jscheduler::ISocketConnectManagerPtr manager;
    QD_RETURN_IF_ERROR(jscheduler::JSocketConnectManager::create(manager));
    JHttpDataRedirectCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(JHttpDataRedirectCoordinator::create(coordinator));
    std::unique_ptr<JScriptDownload> download(new (std::nothrow) JScriptDownload(manager, coordinator));
    if (download == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(download);
    return QDError::eNoError;
}

JScriptDownload::JScriptDownload(const jscheduler::ISocketConnectManagerPtr& manager,
                                 const JHttpDataRedirectCoordinatorPtr& coordinator)
    : manager_(manager), coordinator_(coordinator) {
    // Every method dereferences both without a check, so neither may be empty.
    QD_REQUIRE(manager_ != nullptr && coordinator_ != nullptr);
    // The coordinator opens its connections through this manager.
    coordinator_->setSocketManager(manager_);
}

JScriptDownload::~JScriptDownload() {
    // Cancel comes before reset, so a fetch under way is stopped before its connection pointers
    // are dropped.
    coordinator_->cancel();
    coordinator_->reset();
}

void JScriptDownload::setListeners(jhttp::IHttpDataListener* data, IHttpRedirectListener* redirects) {
    coordinator_->setDataListener(data);
    coordinator_->setRedirectListener(redirects);
}

void JScriptDownload::setConfig(JInetConfig* config) {
    coordinator_->setConfig(config);
    // The cast holds for managers made by create. config must be non-null, since it is
    // dereferenced here.
    static_cast<jscheduler::JSocketConnectManager&>(*manager_).setSocketCreator(
        config->createTcpSocketCreator(false));
}

void JScriptDownload::prepare(const jhttp::JHttpUrl& url) {
    coordinator_->getRequest().setMethod("GET");
    coordinator_->setPolicy(std::make_shared<jhttp::JHttp11BasicPolicy>(url.getHostPort().c_str()));
}

void JScriptDownload::start(const QDString& url, jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    // The URL is set before start, which fetches it.
    coordinator_->setUrl(url);
    coordinator_->start(scheduler, timeoutMs);
}

}  // namespace sockets::jinet
