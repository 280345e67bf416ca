/*
 * A task whose run does nothing and succeeds at once.
 */
#include "qdrt/threads/QDEmptyTask.h"

QDResult QDEmptyTask::run(QDThread* /*thread*/) {
    return QDError::eNoError;
}
