/*
 * Reports completion to the listener, if it is still alive, before telling the director the task
 * has ended.
 */
#include "sockets/jinet/sniff/JScriptProcessorBase.h"

namespace sockets::jinet {

void JScriptProcessorBase::finish() {
    if (const std::shared_ptr<IScriptProcessorListener> listener = getListener()) {
        listener->handleScriptCompleted();
    }
    taskEnded();
}

}  // namespace sockets::jinet
