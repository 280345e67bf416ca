// The pre-data stage over a plain coordinator (JSimpleHttpCoordinator): the first stage of the
// simple data coordinator. Owned by a shared pointer; scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpPreDataStageBase.h"

namespace sockets::jhttp {

class JSimpleHttpPreDataStage : public JHttpPreDataStageBase {
public:
    // A stage over a new plain coordinator that reports to it. 2004 when either cannot be made;
    // out is untouched on failure.
    static QDResult create(std::shared_ptr<JSimpleHttpPreDataStage>& out);

    using JHttpPreDataStageBase::JHttpPreDataStageBase;
};

using JSimpleHttpPreDataStagePtr = std::shared_ptr<JSimpleHttpPreDataStage>;

}  // namespace sockets::jhttp
