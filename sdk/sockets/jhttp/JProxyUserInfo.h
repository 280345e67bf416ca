// User information ("user:password@") in a proxy address is never understood, wherever the address
// comes from: taken for the host, the name with its "@" would go to the resolver, and a password
// along with it to prompts and log lines. Every way a proxy address comes in asks here, so all of
// them refuse the same texts with the same error.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jhttp {

class JProxyUserInfo {
public:
    // Whether address (a host, or a host with its port) holds an "@" anywhere: without a path
    // behind the port, any "@" is user information or its remains.
    static bool isIn(const QDString& address);

    // 2000, or 2017 "Proxy address with user information ("@") is not supported" when address holds
    // an "@". The text never repeats the address, which may carry a password.
    static QDResult check(const QDString& address);
};

}  // namespace sockets::jhttp
