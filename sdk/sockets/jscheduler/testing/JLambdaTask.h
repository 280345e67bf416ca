// Test helper: a scheduler task whose work is a function, counting its runs. For test programs
// only.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jscheduler {

class JLambdaTask : public ISchedulerTask {
public:
    using Body = std::function<void(IScheduler*)>;

    static std::shared_ptr<JLambdaTask> make(Body body = nullptr) {
        return std::make_shared<JLambdaTask>(std::move(body));
    }

    explicit JLambdaTask(Body body) : body_(std::move(body)) {}

    void executeTask(IScheduler* scheduler) override {
        ++runs_;
        if (body_) {
            body_(scheduler);
        }
    }

    int runs() const { return runs_; }

private:
    Body body_;     // may be empty: the task then only counts
    int runs_ = 0;  // executeTask calls so far
};

}  // namespace sockets::jscheduler
