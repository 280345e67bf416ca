/*
 * Keeps a process-wide weak list of accepted operations. accept adds one only while the caller's
 * run is current. stopAll takes every one still alive and hands them to StopNotifier, which tells
 * each the stop.
 */
#include "endpoint/sdk/api/AcceptedOperations.h"

#include <utility>
#include <vector>

#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/StopNotifier.h"
#include "qdrt/memory/QDWeakList.h"

namespace endpoint::sdk::api {

namespace {

QDWeakList<AcceptedOperation>& operations() {
    // Never destroyed: a host's exit handler may still stop the library.
    static QDWeakList<AcceptedOperation>* const accepted = new QDWeakList<AcceptedOperation>;
    return *accepted;
}

}  // namespace

bool AcceptedOperations::accept(const std::shared_ptr<AcceptedOperation>& operation, uint64_t run) {
    // The run check travels with the operation into addIf, so an operation from a run that has
    // ended is never listed.
    return operations().addIf(operation, [run] { return RunNumber::current() == run; });
}

void AcceptedOperations::stopAll() {
    std::vector<std::shared_ptr<AcceptedOperation>> stopped = operations().takeAlive();
    // With nothing alive, no notification is started.
    if (!stopped.empty()) {
        StopNotifier::notify(std::move(stopped));
    }
}

}  // namespace endpoint::sdk::api
