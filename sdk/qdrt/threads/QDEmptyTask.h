// A task that does nothing: QDWorkerThread::flush posts one as a marker and waits for it to run.
#pragma once

#include "qdrt/threads/QDTask.h"

class QDEmptyTask : public QDTask {
public:
    QDEmptyTask(const char* name, int32_t id) : QDTask(name, id) {}

    // 2000.
    QDResult run(QDThread* thread) override;
};
