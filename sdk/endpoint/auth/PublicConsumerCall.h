// How a sign-in request of the OAuth layer reaches a public source: the flow's consumer is wrapped in a
// new public consumer for the call, which holds no reference of the library's once the call returns;
// a host that answers later retains it.
#pragma once

#include <vantor/types/RefPtr.h>

#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/types/RefCounted.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

// Calls call, a call into the host's source, with a new Adapter over consumer: 2000; 2004 when the
// adapter cannot be made; 2007 once the library's stop has ended the host's calls (HostCalls).
template <class Adapter, class InternalConsumer, class Call>
QDResult callWithPublicConsumer(const InternalConsumer& consumer, Call&& call) {
    vantor::types::RefPtr<Adapter> publicConsumer;
    publicConsumer.ref() = sdk::api::types::makeRetained<Adapter>(consumer);
    if (!publicConsumer) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    if (!sdk::api::HostCalls::runUnwaited([&] { call(publicConsumer.get()); })) {
        return QD_ERROR_OCCURRED(QDError::eNotInitialized);
    }
    return QDError::eNoError;
}

}  // namespace endpoint::auth
