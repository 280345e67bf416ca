#include "endpoint/auth/AcceptedRevokes.h"

#include "qdrt/memory/QDWeakList.h"

namespace endpoint::auth {

namespace {

QDWeakList<OAuthRevokeHandlerAdapter>& revokes() {
    // Never destroyed: a host's exit handler may still stop the library.
    static QDWeakList<OAuthRevokeHandlerAdapter>* const accepted = new QDWeakList<OAuthRevokeHandlerAdapter>;
    return *accepted;
}

}  // namespace

void AcceptedRevokes::add(const std::shared_ptr<OAuthRevokeHandlerAdapter>& revoke) {
    revokes().add(revoke);
}

void AcceptedRevokes::stopAll() {
    revokes().drain([](OAuthRevokeHandlerAdapter& revoke) { revoke.stop(); });
}

}  // namespace endpoint::auth
