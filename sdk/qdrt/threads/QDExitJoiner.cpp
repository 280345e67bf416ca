#include "qdrt/threads/QDExitJoiner.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDCallGate.h"

namespace {

struct Adopted {
    std::mutex lock;
    std::vector<pthread_t> threads;  // guarded by lock; not yet joined
};

void joinAll();

// Made on the first adoption, with the exit handler: the handler then runs before the destructors
// of every static made until that moment. Never destroyed, so that an adoption at exit still finds it.
Adopted& adopted() {
    static Adopted* const instance = [] {
        auto* made = new Adopted();
        if (std::atexit(&joinAll) != 0) {
            qdReportResultIfError(QDLogLevel::eError, QD_ERROR_OCCURRED(QDError::eSomeError),
                                  "Threads left to end on their own are not joined at exit", QD_LOCATION);
        }
        return made;
    }();
    return *instance;
}

void reportJoinFailure(int error) {
    qdReportResultIfError(QDLogLevel::eError, QD_ERROR_OCCURRED(qdResultFromErrno("pthread_join", error)),
                          QD_LOCATION);
}

void joinAll() {
    std::vector<pthread_t> threads;
    {
        Adopted& state = adopted();
        std::lock_guard<std::mutex> guard(state.lock);
        threads.swap(state.threads);
    }
    for (const pthread_t thread : threads) {
        // The process may end on one of them: it cannot wait for itself.
        if (pthread_equal(thread, pthread_self()) != 0) {
            continue;
        }
        // Inside a listener's or a host's code, which may wait for the exiting thread and which the
        // library cannot make return: the process ends without it.
        if (QDCallGate::isInCall(thread)) {
            continue;
        }
        if (const int error = pthread_join(thread, nullptr); error != 0) {
            reportJoinFailure(error);
        }
    }
}

}  // namespace

void QDExitJoiner::adopt(pthread_t handle) {
    Adopted& state = adopted();
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<pthread_t> running;
    for (const pthread_t thread : state.threads) {
        const int error = pthread_tryjoin_np(thread, nullptr);
        if (error == EBUSY) {
            running.push_back(thread);
        } else if (error != 0) {
            reportJoinFailure(error);
        }
    }
    running.push_back(handle);
    state.threads.swap(running);
}
