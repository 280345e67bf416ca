#include "comm/oauth/config/AuthConfiguration.h"

#include <memory>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

namespace {

// The one configuration, empty outside createInstance ... destroyInstance, touched only with the
// atomic shared_ptr functions. Function-local, so that it is made before its first use whatever
// the order of static start-up; its destruction when the process ends releases the configuration.
std::shared_ptr<AuthConfiguration>& globalConfiguration() {
    static std::shared_ptr<AuthConfiguration> g_AuthConfig;
    return g_AuthConfig;
}

}  // namespace

QDResult AuthConfiguration::createInstance() {
    std::shared_ptr<AuthConfiguration> none;
    // One exchange, so that of two concurrent calls exactly one installs its configuration.
    if (!std::atomic_compare_exchange_strong(&globalConfiguration(), &none,
                                             std::make_shared<AuthConfiguration>())) {
        return qdCheckFailure(QDError::eBadState, "g_AuthConfig.get() == nullptr", QD_LOCATION);
    }
    return QDError::eNoError;
}

void AuthConfiguration::destroyInstance() {
    std::atomic_store(&globalConfiguration(), std::shared_ptr<AuthConfiguration>());
}

IAuthConfigSetupPtr AuthConfiguration::getInstance() {
    return std::atomic_load(&globalConfiguration());
}

bool AuthConfiguration::getPersistAccessToken() {
    return persistAccessToken_.load();
}

IPersistCryptoAgentPtr AuthConfiguration::getPersistCryptoAgent() {
    return std::atomic_load(&persistCryptoAgent_);
}

void AuthConfiguration::setPersistAccessToken(bool persistAccessToken) {
    persistAccessToken_.store(persistAccessToken);
}

void AuthConfiguration::setPersistCryptoAgent(const IPersistCryptoAgentPtr& agent) {
    std::atomic_store(&persistCryptoAgent_, agent);
}

}  // namespace comm::http::auth
