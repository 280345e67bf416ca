// The base of the proxy sniffers: a parallel task of a discovery run that reads one place where the
// machine's proxy configuration lives, synchronously inside its start, and then tells its director
// that it ended without deciding the run. Made fresh for each run by its creator (IProxySnifferCreator)
// and held by the run's director; scheduler thread of the run only.
#pragma once

#include <memory>

#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JParallelTaskBase.h"

namespace sockets::jinet {

class JProxySnifferBase : public jscheduler::JParallelTaskBase {
public:
    // handleSniff, then the task's end; the director may drop the sniffer then.
    void start(jscheduler::IScheduler* scheduler) override;
    // Nothing: the work is done inside start.
    void cancel() override;

protected:
    // Reads the source and reports what it finds; every failure is logged and ends the sniff.
    virtual void handleSniff(jscheduler::IScheduler* scheduler) = 0;
};

using JProxySnifferBasePtr = std::shared_ptr<JProxySnifferBase>;

}  // namespace sockets::jinet
