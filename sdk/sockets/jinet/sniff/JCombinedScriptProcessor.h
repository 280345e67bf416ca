// Runs every script processor of one script address side by side under an inner parallel director,
// within the time its own director leaves it, and reports to its listener as one processor: the
// children's proxies passed on unchanged, completed once every child ended or the inner time-out
// fired. Cancelling it stops the inner director, which cancels the children. Holds its children
// through the inner director; children and the inner director hold it weakly. Owned by a shared
// pointer (create); scheduler thread of the discovery run only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/sniff/IScriptProcessorListener.h"
#include "sockets/jinet/sniff/JScriptProcessorBase.h"
#include "sockets/jscheduler/IParallelDirectorListener.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class JCombinedScriptProcessor : public JScriptProcessorBase,
                                 public IScriptProcessorListener,
                                 public jscheduler::IParallelDirectorListener,
                                 public std::enable_shared_from_this<JCombinedScriptProcessor> {
public:
    // A processor over a new inner director that reports to it: the director's failure handed up,
    // 2004 "Error returned" when the processor cannot be allocated; out is untouched on failure.
    static QDResult create(std::shared_ptr<JCombinedScriptProcessor>& out);

    explicit JCombinedScriptProcessor(const jscheduler::JParallelDirectorPtr& director);

    // The child reports to this processor and waits in the inner director until start.
    void addProcessor(const JScriptProcessorBasePtr& processor);

    // Tells the listener that the script started, then runs the children.
    void start(jscheduler::IScheduler* scheduler) override;
    // Stops the inner director, which cancels the running children; the listener is not called.
    void cancel() override;

    // As the children's listener: only their proxies are passed on.
    void handleScriptStarted() override {}
    void handleScriptCompleted() override {}
    void handleScriptProxy(const JProxyHostPort& proxy, int32_t delta) override;

    // Every child ended: the listener hears completed, then the outer director the task's end.
    void onParallelTasksFinished(bool decided) override;
    // The inner time-out fired: the listener hears completed.
    void onParallelTimeout() override;
    void onParallelCapacityAvailable() override {}

private:
    const jscheduler::JParallelDirectorPtr director_;  // never empty; the inner director
};

using JCombinedScriptProcessorPtr = std::shared_ptr<JCombinedScriptProcessor>;

}  // namespace sockets::jinet
