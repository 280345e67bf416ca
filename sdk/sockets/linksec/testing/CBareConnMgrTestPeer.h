// Test access to the TLS context manager: its context, and set-up and cleanup run again, so that
// tests can see the settings and the refusals of a manager set up twice or cleaned up.
// Header-only: it is for test programs, never for the library.
#pragma once

#include <openssl/ssl.h>

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/linksec/stream/IBareConnMgr.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"

namespace linksec::stream::openssl {

class CBareConnMgrTestPeer {
public:
    static CBareConnMgr& of(const std::shared_ptr<IBareConnMgr>& manager) {
        return static_cast<CBareConnMgr&>(*manager);
    }
    // A manager that is not set up.
    static std::shared_ptr<IBareConnMgr> makeUnset() {
        return std::shared_ptr<CBareConnMgr>(new CBareConnMgr());
    }
    static SSL_CTX* context(const std::shared_ptr<IBareConnMgr>& manager) { return of(manager)._context; }
    static QDResult initialize(const std::shared_ptr<IBareConnMgr>& manager, const QDMemBlock& trustedRoots) {
        return of(manager)._initialize(QDMemBlock(), trustedRoots, false, true);
    }
    static QDResult cleanup(const std::shared_ptr<IBareConnMgr>& manager) { return of(manager)._cleanup(); }
};

}  // namespace linksec::stream::openssl
