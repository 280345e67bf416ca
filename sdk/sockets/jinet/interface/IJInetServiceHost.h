// What a network instance offers to the services installed into it: installing further services
// and finding them by id. Installers receive it in IJInetInstallableService::install.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IJInetServiceHost {
public:
    virtual ~IJInetServiceHost() = default;

    // Keeps the service under its id, or runs it when it is an installer (id 0) and answers the
    // installer's result. 2002 for a null service, 2009 when the id's slot is taken (the first
    // installation stays), 2018 for an id without a slot; a failure leaves the host as it was.
    virtual QDResult installService(const IJInetServicePtr& service) = 0;
    // The service kept under the id; empty when none is.
    virtual IJInetServicePtr getService(uint32_t id) = 0;
};

}  // namespace sockets::jinet
