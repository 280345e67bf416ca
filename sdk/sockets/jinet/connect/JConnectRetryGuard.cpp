/*
 * Remembers each distinct way a connection failed, along with its latest failure, and tells
 * whether a new spec would only repeat one of them. Specs are compared with goes, which looks only
 * at the fields that change how a connection is made. noteFailure updates a matching entry or adds
 * one, and findRepeatedFailure scans the entries in order.
 */
#include "sockets/jinet/connect/JConnectRetryGuard.h"

namespace sockets::jinet {

bool JConnectRetryGuard::goes(const JConnectionSpec& spec, const JConnectionSpec& failed) {
    return spec.type == failed.type && spec.protocol == failed.protocol && spec.port == failed.port &&
           spec.ipv6 == failed.ipv6 && spec.resolveByName == failed.resolveByName &&
           spec.proxy == failed.proxy && spec.authInfo == failed.authInfo;
}

void JConnectRetryGuard::noteFailure(const JConnectionSpec& spec, const QDResult& failure) {
    for (Way& way : failed_) {
        if (goes(spec, way.spec)) {
            way.failure = failure;
            return;
        }
    }
    // A vector that grows may move its entries.
    failed_.push_back({spec, failure});
}

const QDResult* JConnectRetryGuard::findRepeatedFailure(const JConnectionSpec& spec) const {
    for (const Way& way : failed_) {
        if (goes(spec, way.spec)) {
            // Points into failed_; a later noteFailure that appends may leave this pointer
            // dangling.
            return &way.failure;
        }
    }
    return nullptr;
}

}  // namespace sockets::jinet
