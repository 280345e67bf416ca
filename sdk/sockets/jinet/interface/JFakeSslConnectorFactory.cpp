/*
 * Hands out a fresh imitation-TLS stage on each call and ignores the server identifier and host
 * name; the only failure is allocation.
 */
#include "sockets/jinet/interface/JFakeSslConnectorFactory.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JFakeSslConnectorStage.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

uint32_t JFakeSslConnectorFactory::getServiceId() const {
    return eServiceFakeSslConnectorFactory;
}

QDResult JFakeSslConnectorFactory::createConnectorStage(const QDMemBlock& /*serverId*/,
                                                        const QDString& /*hostName*/,
                                                        JConnectorStageBasePtr& out) {
    // Nothrow new yields null instead of throwing, so a failed allocation empties out and turns
    // into the eNoMemory result.
    out.reset(new (std::nothrow) JFakeSslConnectorStage());
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
