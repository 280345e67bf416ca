// Where a proxy-script execution delivers its outcome: on the scheduler thread that started it.
#pragma once

#include <string>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

class IPacResultListener {
public:
    virtual ~IPacResultListener() = default;

    // answer: what the script's FindProxyForURL returned (empty: no result); error: 2000, or why
    // the execution failed (answer then empty).
    virtual void handlePacResult(const std::string& answer, const QDResult& error) = 0;
};

}  // namespace sockets::jinet
