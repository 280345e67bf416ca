// Test helper: a scheduler that keeps the notify tasks handed to it, so that a single-threaded test
// decides when (and whether) a report runs. Every other operation does nothing. For test programs
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class NotifyCapturingScheduler : public sockets::jscheduler::IScheduler {
public:
    void scheduleTask(const sockets::jscheduler::ISchedulerTaskPtr& /*task*/, uint32_t /*delayMs*/) override {
    }
    void scheduleTaskAt(const sockets::jscheduler::ISchedulerTaskPtr& /*task*/, uint64_t /*dueUs*/) override {
    }
    void schedulePeriodicTask(const sockets::jscheduler::ISchedulerTaskPtr& /*task*/,
                              uint32_t /*periodMs*/) override {}
    void addTriggeredTask(const sockets::jscheduler::ISchedulerTaskPtr& /*task*/,
                          const std::shared_ptr<QDEvent>& /*event*/) override {}
    void postTask(const sockets::jscheduler::ISchedulerTaskPtr& /*task*/) override {}
    void removeTask(const sockets::jscheduler::ISchedulerTaskPtr& /*task*/) override {}
    void runInterThreadTask(const std::shared_ptr<sockets::jscheduler::JInterThreadTask>& /*task*/) override {
    }
    void cancelInterThreadTask(
        const std::shared_ptr<sockets::jscheduler::JInterThreadTask>& /*task*/) override {}
    void runNotifyTask(const std::shared_ptr<QDTask>& task) override { notifyTasks.push_back(task); }
    void runOnce(uint32_t /*pollMs*/) override {}
    QDResult monitorSocket(const std::shared_ptr<sockets::jscheduler::JSocket>& /*socket*/,
                           uint32_t /*events*/, sockets::jscheduler::ISocketEvent* /*listener*/) override {
        return QDError::eNoError;
    }

    // Runs the kept tasks in the order they were handed over, as the notify worker would, and
    // forgets them; answers the result of the last one.
    QDResult runNotifyTasks() {
        QDResult last;
        const std::vector<std::shared_ptr<QDTask>> tasks = std::move(notifyTasks);
        notifyTasks.clear();
        for (const std::shared_ptr<QDTask>& task : tasks) {
            uint32_t action = QDTask::kGoOn;
            last = QDTask::execute(task.get(), nullptr, &action);
        }
        return last;
    }

    std::vector<std::shared_ptr<QDTask>> notifyTasks;  // handed over and not yet run
};

}  // namespace comm::http
