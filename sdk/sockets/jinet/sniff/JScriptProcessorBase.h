// The base of every proxy-script processor: a task of a parallel director that evaluates one script
// address for one target address and reports to its listener (held weakly; a listener that has gone
// is not called). The derived processor supplies start and cancel. Scheduler thread of the discovery
// run only.
#pragma once

#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/sniff/IScriptProcessorListener.h"
#include "sockets/jscheduler/JParallelTaskBase.h"

namespace sockets::jinet {

class JScriptProcessorBase : public jscheduler::JParallelTaskBase {
public:
    // Each is set before start.
    void setScriptUrl(const QDString& url) { scriptUrl_ = url; }
    void setTargetUrl(const QDString& url) { targetUrl_ = url; }
    void setListener(const std::weak_ptr<IScriptProcessorListener>& listener) { listener_ = listener; }

protected:
    const QDString& getScriptUrl() const { return scriptUrl_; }
    const QDString& getTargetUrl() const { return targetUrl_; }
    // Empty once the listener has gone (or none was set).
    std::shared_ptr<IScriptProcessorListener> getListener() const { return listener_.lock(); }
    // Tells the listener (when there) that the processor completed, then the director that the task
    // ended: the last thing a run does, since the director may drop the processor.
    void finish();

private:
    QDString scriptUrl_;                                // the script's address
    QDString targetUrl_;                                // the address the proxies are wanted for
    std::weak_ptr<IScriptProcessorListener> listener_;  // empty until set
};

using JScriptProcessorBasePtr = std::shared_ptr<JScriptProcessorBase>;

}  // namespace sockets::jinet
