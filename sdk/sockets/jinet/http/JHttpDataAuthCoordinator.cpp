/*
 * Builds the data coordinator: the authenticating stage first, then createOver, whose lambda joins
 * it with the body stage.
 */
#include "sockets/jinet/http/JHttpDataAuthCoordinator.h"

#include <memory>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JHttpDataAuthCoordinator::create(std::shared_ptr<JHttpDataAuthCoordinator>& out) {
    JHttpAuthStagePtr authStage;
    // A failure making the stage returns before createOver runs, leaving out untouched.
    QD_RETURN_IF_ERROR(JHttpAuthStage::create(authStage));
    return createOver(
        authStage,
        [](const JHttpAuthStagePtr& preDataStage, const jhttp::JHttpStageAsyncReadBodyPtr& bodyStage) {
            return std::make_shared<JHttpDataAuthCoordinator>(preDataStage, bodyStage);
        },
        out);
}

JHttpDataAuthCoordinator::JHttpDataAuthCoordinator(const JHttpAuthStagePtr& authStage,
                                                   const jhttp::JHttpStageAsyncReadBodyPtr& bodyStage)
    : JHttpDataCoordinatorAsyncBase(authStage, bodyStage), authStage_(authStage) {}

}  // namespace sockets::jinet
