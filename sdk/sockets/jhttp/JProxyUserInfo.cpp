/*
 * Detects an "@" in a proxy address and turns it into a bad-format error whose text leaves out the
 * address.
 */
#include "sockets/jhttp/JProxyUserInfo.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

bool JProxyUserInfo::isIn(const QDString& address) {
    return address.find("@") != QDString::npos;
}

QDResult JProxyUserInfo::check(const QDString& address) {
    // The message is a fixed text and is built only when an "@" is found.
    if (isIn(address)) {
        return QDResult(QDError::eBadFormat, "Proxy address with user information (\"@\") is not supported",
                        QD_LOCATION);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
