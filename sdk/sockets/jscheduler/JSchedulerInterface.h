// The process-wide scheduler registry: creates scheduler drivers under integer identifiers, hands
// work to them by identifier and stops them. initialize and shutdown are counted: the registry (a
// JSchedulerContainer) exists from the first initialize to the matching last shutdown. Every
// function may be called from any thread; every function but initialize and shutdown answers 2007
// "Scheduler registry not initialized" while the registry does not exist.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jscheduler::JSchedulerInterface {

// Makes the registry when there is none, and counts the call.
void initialize();
// Counts one initialize off; the last one stops every scheduler, joins the threads and releases
// the registry on the calling thread (on the registry's reaper when the caller is a scheduler
// thread, which cannot join itself; the process joins the reaper at exit). A shutdown without an
// initialize left does nothing.
void shutdown();

// A new scheduler thread named name, passing at most every pollMs, under the next private
// identifier (-1, -2, ...; consumed even when creation fails), written to id.
QDResult createScheduler(const QDString& name, uint32_t pollMs, int32_t& id);
// The same under the caller's identifier (0 or more): 2016 "Invalid public scheduler ID" below 0,
// 2029 "Scheduler already active" when it is taken.
QDResult createSchedulerWithId(const QDString& name, uint32_t pollMs, int32_t id);
// Stops the scheduler without waiting for its thread (the reaper joins it); 2008 "Scheduler not
// active" for an identifier not registered.
QDResult destroyScheduler(int32_t id);
// Stops the scheduler and waits for its thread, except on that thread itself, where it acts as
// destroyScheduler. 2008 "Scheduler not active".
QDResult destroySchedulerSync(int32_t id);

// Each hands work to the scheduler's driver: 2000, 2008 "Invalid scheduler ID" for an identifier
// not registered, or 2035 when the scheduler is stopping (the work is dropped).
// - The task runs on the scheduler's thread; a must-run task runs even when the scheduler stops
//   before its next pass.
QDResult postTask(int32_t id, const ISchedulerTaskPtr& task, bool mustRun);
// - The task runs delayMs after the scheduler received it.
QDResult postTimedTask(int32_t id, const ISchedulerTaskPtr& task, uint32_t delayMs);
// - The task leaves the scheduler's queues.
QDResult removeTask(int32_t id, const ISchedulerTaskPtr& task);

}  // namespace sockets::jscheduler::JSchedulerInterface
