// How a sign-in request of the OAuth layer reaches a public source: the flow's consumer is wrapped in a
// new public consumer for the call, which holds no reference of the library's once the call returns;
// a host that answers later retains it.
#pragma once

#include <vantor/types/RefPtr.h>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

// Calls call with a new Adapter over consumer: 2000, or 2004 when the adapter cannot be made.
template <class Adapter, class InternalConsumer, class Call>
QDResult callWithPublicConsumer(const InternalConsumer& consumer, Call&& call) {
    vantor::types::RefPtr<Adapter> publicConsumer;
    publicConsumer.ref() = sdk::api::types::makeRetained<Adapter>(consumer);
    if (!publicConsumer) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    call(publicConsumer.get());
    return QDError::eNoError;
}

}  // namespace endpoint::auth
