/*
 * Builds the authentication provider and installs it in a host. A duplicate install is refused and
 * a missing configuration service is required. The provider gets a credentials store loaded from
 * that configuration, the system credentials, and NTLM then Basic creators.
 */
#include "sockets/jinet/auth/JAuthProviderInstaller.h"

#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JBasicAuthFactoryCreator.h"
#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/JQdNtlmAuthFactoryCreator.h"
#include "sockets/jinet/auth/JSystemCredentials.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

QDResult JAuthProviderInstaller::install(IJInetServiceHost* host) {
    // The duplicate check comes before the info log, so a refused attempt logs only the warning.
    if (host->getService(eServiceAuthProvider) != nullptr) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "Authentication Provider service already installed");
        return QD_ERROR_OCCURRED(QDError::eExists);
    }
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Installing Authentication Provider service");
    // The configuration service must be a JInetConfig. When it is missing, nothing is built or
    // installed.
    const auto config = std::dynamic_pointer_cast<JInetConfig>(host->getService(eServiceConfig));
    if (config == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    const auto provider = std::make_shared<JAuthProvider>();
    const auto store = std::make_shared<JCredentialsStore>();
    // The store gets its configuration before load, so credentials remembered by an earlier run
    // are read at install.
    store->setConfig(config.get());
    store->load();
    provider->setCredentialsStore(store);
    provider->setSystemCredentials(std::make_shared<JSystemCredentials>());
    // Adding order is preference order, so NTLM is chosen before Basic for the same kind.
    provider->addFactoryCreator(std::make_shared<JQdNtlmAuthFactoryCreator>());
    provider->addFactoryCreator(std::make_shared<JBasicAuthFactoryCreator>());
    // A failure from the host is returned unchanged.
    QD_RETURN_IF_ERROR(host->installService(provider));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
