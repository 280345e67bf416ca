/*
 * Installs the TLS connector factory once per host. If service 122 is already present, it returns
 * success at once. Otherwise it loads the embedded root certificates and creates a client-mode
 * CBareConnMgr over the live certificates. It wraps that manager in a JSslConnectorFactory and
 * installs it as "SSL factory".
 */
#include "sockets/jinet/interface/JSslInstaller.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JSslConnectorFactory.h"
#include "sockets/linksec/crypto/EmbeddedCertificateLoader.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"

namespace sockets::jinet {

QDResult JSslInstaller::install(IJInetServiceHost* host) {
    QD_CHECK_PARAMETER(host != nullptr);
    // This early return is why a second install loads no certificates and makes no second factory.
    if (host->getService(eServiceSslConnectorFactory) != nullptr) {
        return QDError::eNoError;
    }
    comm::crypto::EmbeddedCertificateLoader loader;
    const QDResult loaded = loader.load();
    if (loaded._isQDResultError()) {
        // Only a loader failure is logged here. The later failures return without a warning of
        // their own.
        loaded.logWarning("JSslInstaller: failed to load the trusted root certificates");
        return QD_ERROR_RETURNED(loaded);
    }
    std::shared_ptr<linksec::stream::IBareConnMgr> manager;
    QD_RETURN_IF_ERROR(linksec::stream::openssl::CBareConnMgr::create(
        linksec::stream::openssl::CBareConnMgr::kModeClient, QDMemBlock(), loader.liveCertificates(),
        loader.isTest(), true, manager));
    // Uses nothrow allocation, so a failed allocation becomes eNoMemory and nothing is installed.
    const std::shared_ptr<JSslConnectorFactory> factory(new (std::nothrow) JSslConnectorFactory(manager));
    if (factory == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(installService(host, factory, "SSL factory"));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
