/*
 * Converts the public spec once into a shared JConnectionSpec and screens its proxy host before
 * handing installation to the base installer.
 */
#include "sockets/jinet/protocol/JExplicitSpecInstallerBase.h"

#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JProxyUserInfo.h"

namespace sockets::jinet {

JExplicitSpecInstallerBase::JExplicitSpecInstallerBase(const ConnectionSpec& spec)
    : spec_(std::make_shared<JConnectionSpec>(spec)) {}

QDResult JExplicitSpecInstallerBase::install(IJInetServiceHost* host) {
    // A refused spec returns here, before any service is installed.
    QD_RETURN_IF_ERROR(jhttp::JProxyUserInfo::check(spec_->proxy.hostName));
    return JProtocolInstallerBase::install(host);
}

}  // namespace sockets::jinet
