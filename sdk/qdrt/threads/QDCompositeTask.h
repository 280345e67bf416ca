// A task that runs a queue of sub-tasks in order, as one task, on the thread that runs it. Sub-
// tasks may be added from any thread while it runs, until it has found its queue empty; from then
// on it refuses them. Holds its queued sub-tasks by shared pointer.
#pragma once

#include <deque>

#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDTask.h"

class QDCompositeTask : public QDTask {
public:
    // Named "CompositeTask", identifier 0; an empty queue.
    QDCompositeTask();
    ~QDCompositeTask() override;

    // Appends a sub-task: true; false, and nothing appended, once the composite has run dry.
    bool add(QDTaskPtr task);
    // Removes the front sub-task into out: true; when the queue is empty, marks the composite
    // finished and answers false.
    bool takeNext(QDTaskPtr& out);

    // Runs the sub-tasks in order until the queue is empty or the thread is asked to stop (the
    // sub-task taken then is dropped unrun); answers the result of the last one run, 2000 when none.
    QDResult run(QDThread* thread) override;

private:
    QDMutex _mutex;                // "CCompositeTask::_mutex"; guards _finished and _tasks
    bool _finished = false;        // set once the queue was found empty
    std::deque<QDTaskPtr> _tasks;  // first in, first out
};
