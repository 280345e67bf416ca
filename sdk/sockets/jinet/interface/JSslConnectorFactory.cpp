/*
 * Builds TLS connector stages. The constructor requires a non-empty context manager. Each
 * createConnectorStage asks that manager for a new connection for the server identifier and host
 * name, then wraps it in a new JSslConnectorStage.
 */
#include "sockets/jinet/interface/JSslConnectorFactory.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JSslConnectorStage.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

JSslConnectorFactory::JSslConnectorFactory(std::shared_ptr<linksec::stream::IBareConnMgr> manager)
    : manager_(std::move(manager)) {
    QD_REQUIRE(manager_ != nullptr);
}

uint32_t JSslConnectorFactory::getServiceId() const {
    return eServiceSslConnectorFactory;
}

QDResult JSslConnectorFactory::createConnectorStage(const QDMemBlock& serverId, const QDString& hostName,
                                                    JConnectorStageBasePtr& out) {
    // Cleared first, so every failure path leaves out empty, even when it held a stage before.
    out.reset();
    std::shared_ptr<linksec::IConnection> connection;
    QD_RETURN_IF_ERROR(manager_->createConnection(serverId, hostName, connection));
    // Uses nothrow allocation, so running out of memory is reported as eNoMemory and no exception
    // is thrown.
    out.reset(new (std::nothrow) JSslConnectorStage(connection));
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
