// The shape of a download's notification tasks: a named task that holds the caller's listener and
// one call on it with what the notification carries, made on the scheduler thread and run once on
// the session's "Notify" worker. The listener's answer is its own business; the task answers 2000.
// Holds the listener by shared pointer.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDTask.h"

namespace comm::http {

template <class Listener>
class HttpListenerNotifyTask : public QDTask {
public:
    using Call = std::function<QDResult(Listener&)>;

    // name: the task's, a literal; listener must not be empty.
    HttpListenerNotifyTask(const char* name, std::shared_ptr<Listener> listener, Call call)
        : QDTask(name, 0), listener_(std::move(listener)), call_(std::move(call)) {}

    QDResult run(QDThread* /*thread*/) override {
        (void)call_(*listener_);
        return QDError::eNoError;
    }

private:
    const std::shared_ptr<Listener> listener_;  // never empty
    const Call call_;                           // holds the copies the notification carries
};

// A notification task, or none when it cannot be allocated: the request then ends without it.
template <class Task, class... Args>
QDTaskPtr makeNotifyTask(Args&&... args) {
    try {
        return std::make_shared<Task>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace comm::http
