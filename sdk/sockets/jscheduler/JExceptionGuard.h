// Calls into other objects' code (tasks, parallel tasks) that must not take the scheduler's thread
// down with it: an exception that leaves the call is logged at error level and the call counts as
// failed, so that the caller can drop what raised it. Thread cancellation passes through.
#pragma once

#include <cxxabi.h>

#include <exception>

#include "qdrt/core/QDRequireException.h"

namespace sockets::jscheduler {

// Logs "<what> ended by an exception and was dropped: <reason>" at error level.
void logDroppedException(const char* what, const char* reason);

// Runs call(); true when it returned, false when it raised an exception (logged).
template <class Call>
bool callDroppingExceptions(const char* what, Call&& call) {
    try {
        call();
        return true;
    } catch (const abi::__forced_unwind&) {
        throw;
    } catch (const QDRequireException&) {
        // The requirement logged its location already.
        logDroppedException(what, "a failed requirement");
    } catch (const std::exception& exception) {
        logDroppedException(what, exception.what());
    } catch (...) {
        logDroppedException(what, "an unknown exception");
    }
    return false;
}

}  // namespace sockets::jscheduler
