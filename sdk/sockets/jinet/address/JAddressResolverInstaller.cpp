/*
 * Makes a resolver with allocation that cannot throw, so exhaustion comes back as eNoMemory.
 * Otherwise it returns whatever the host's installService answers.
 */
#include "sockets/jinet/address/JAddressResolverInstaller.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"

namespace sockets::jinet {

QDResult JAddressResolverInstaller::install(IJInetServiceHost* host) {
    const std::shared_ptr<JAddressResolver> resolver(new (std::nothrow) JAddressResolver());
    if (resolver == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(host->installService(resolver));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
