/*
 * Builds one PAC processor per call and hands it this creator's configuration and helper lifetime,
 * plus the helper path only when one was set; a processor that cannot be made is logged as a
 * warning and yields null.
 */
#include "sockets/jinet/sniff/JPacProcessorCreator.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/sniff/JPacProcessor.h"

namespace sockets::jinet {

std::shared_ptr<JScriptProcessorBase> JPacProcessorCreator::createProcessor() {
    JPacProcessorPtr processor;
    const QDResult made = JPacProcessor::create(processor);
    if (made._isQDResultError()) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "%s: %s", __PRETTY_FUNCTION__, made.getText());
        return nullptr;
    }
    processor->setConfig(config_);
    if (!helperPath_.empty()) {
        processor->setHelperPath(helperPath_);
    }
    processor->setKillAfter(killAfter_);
    return processor;
}

}  // namespace sockets::jinet
