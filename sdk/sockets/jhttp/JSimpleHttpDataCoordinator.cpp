/*
 * Builds the simple pre-data stage and hands it, with the factory, to createOver. createOver makes
 * the coordinator and links it to the stages.
 */
#include "sockets/jhttp/JSimpleHttpDataCoordinator.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

QDResult JSimpleHttpDataCoordinator::create(const Factory& factory,
                                            std::shared_ptr<JSimpleHttpDataCoordinator>& out) {
    // An empty factory breaks the precondition before anything is made.
    QD_REQUIRE(factory != nullptr);
    JSimpleHttpPreDataStagePtr preDataStage;
    QD_RETURN_IF_ERROR(JSimpleHttpPreDataStage::create(preDataStage));
    // Only the pre-data stage is made here. The body stage and the coordinator come from
    // createOver.
    return createOver(preDataStage, factory, out);
}

JSimpleHttpDataCoordinator::JSimpleHttpDataCoordinator(const JSimpleHttpPreDataStagePtr& preDataStage,
                                                       const JHttpStageAsyncReadBodyPtr& bodyStage)
    : JHttpDataCoordinatorAsyncBase(preDataStage, bodyStage) {}

// The destructor is defaulted here, out of line.
JSimpleHttpDataCoordinator::~JSimpleHttpDataCoordinator() = default;

}  // namespace sockets::jhttp
