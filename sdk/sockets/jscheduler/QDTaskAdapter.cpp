/*
 * Forwards run to the wrapped task, so the result and done event that the pool reads belong to the
 * adapter's own QDTask base.
 */
#include "sockets/jscheduler/QDTaskAdapter.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

QDTaskAdapter::QDTaskAdapter(QDTaskPtr task) : QDTask("QDTaskAdapter", 0), task_(std::move(task)) {
    QD_REQUIRE(task_ != nullptr);
}

QDResult QDTaskAdapter::run(QDThread* thread) {
    return task_->run(thread);
}

}  // namespace sockets::jscheduler
