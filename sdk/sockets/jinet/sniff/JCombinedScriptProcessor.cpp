#include "sockets/jinet/sniff/JCombinedScriptProcessor.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JCombinedScriptProcessor::create(std::shared_ptr<JCombinedScriptProcessor>& out) {
    jscheduler::JParallelDirectorPtr director;
    QD_RETURN_IF_ERROR(jscheduler::JParallelDirector::create(director));
    std::shared_ptr<JCombinedScriptProcessor> processor(new (std::nothrow)
                                                            JCombinedScriptProcessor(director));
    if (processor == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    director->setListener(std::static_pointer_cast<jscheduler::IParallelDirectorListener>(processor));
    out = std::move(processor);
    return QDError::eNoError;
}

JCombinedScriptProcessor::JCombinedScriptProcessor(const jscheduler::JParallelDirectorPtr& director)
    : director_(director) {
    QD_REQUIRE(director_ != nullptr);
}

void JCombinedScriptProcessor::addProcessor(const JScriptProcessorBasePtr& processor) {
    processor->setListener(std::static_pointer_cast<IScriptProcessorListener>(shared_from_this()));
    director_->addTask(processor);
}

void JCombinedScriptProcessor::start(jscheduler::IScheduler* scheduler) {
    if (const std::shared_ptr<IScriptProcessorListener> listener = getListener()) {
        listener->handleScriptStarted();
    }
    director_->start(scheduler, getRemainingTime());
}

void JCombinedScriptProcessor::cancel() {
    director_->stop();
}

void JCombinedScriptProcessor::handleScriptProxy(const JProxyHostPort& proxy, int32_t delta) {
    if (const std::shared_ptr<IScriptProcessorListener> listener = getListener()) {
        listener->handleScriptProxy(proxy, delta);
    }
}

void JCombinedScriptProcessor::onParallelTasksFinished(bool) {
    finish();
}

void JCombinedScriptProcessor::onParallelTimeout() {
    if (const std::shared_ptr<IScriptProcessorListener> listener = getListener()) {
        listener->handleScriptCompleted();
    }
}

}  // namespace sockets::jinet
