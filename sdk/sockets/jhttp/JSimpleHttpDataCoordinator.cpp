#include "sockets/jhttp/JSimpleHttpDataCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

QDResult JSimpleHttpDataCoordinator::create(const Factory& factory,
                                            std::shared_ptr<JSimpleHttpDataCoordinator>& out) {
    QD_REQUIRE(factory != nullptr);
    JSimpleHttpPreDataStagePtr preDataStage;
    QD_RETURN_IF_ERROR(JSimpleHttpPreDataStage::create(preDataStage));
    JHttpStageAsyncReadBodyPtr bodyStage;
    JSimpleHttpDataCoordinatorPtr coordinator;
    try {
        bodyStage = std::make_shared<JHttpStageAsyncReadBody>();
        coordinator = factory(preDataStage, bodyStage);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    bodyStage->setChunkedResponseListener(coordinator.get());
    coordinator->_initStages();
    out = std::move(coordinator);
    return QDError::eNoError;
}

JSimpleHttpDataCoordinator::JSimpleHttpDataCoordinator(const JSimpleHttpPreDataStagePtr& preDataStage,
                                                       const JHttpStageAsyncReadBodyPtr& bodyStage)
    : JHttpDataCoordinatorAsyncBase(preDataStage, bodyStage) {}

JSimpleHttpDataCoordinator::~JSimpleHttpDataCoordinator() = default;

}  // namespace sockets::jhttp
