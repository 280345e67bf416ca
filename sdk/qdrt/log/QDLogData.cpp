/*
 * Builds log records in three ways: empty, with only the level and the caller's texts plus what
 * fill takes from the logger, or with all seven fields copied as given. fill asks QDLogger for the
 * process name, the calling thread's name and the current formatter; the time stamp is set only
 * when a formatter is available.
 */
#include "qdrt/log/QDLogData.h"

#include <memory>

#include "qdrt/log/QDLogger.h"

QDLogData::QDLogData(int32_t fillMode) : level(0) {
    // Any other fillMode leaves only the level set, at 0.
    if (fillMode == eFill) {
        fill();
    }
}

QDLogData::QDLogData(int32_t level, const char* function, const char* component, const char* message)
    : level(static_cast<uint32_t>(level)), function(function), component(component), message(message) {
    // Process name, thread name and time stamp are taken from the logger now, so they describe the
    // moment and the thread of construction.
    fill();
}

// Copies every field and asks the logger for nothing; QDLogBuffer::onLogEvent builds its copies
// with this form.
QDLogData::QDLogData(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                     const char* function, const char* component, const char* message)
    : level(static_cast<uint32_t>(level)),
      timeStamp(timeStamp),
      processName(processName),
      threadName(threadName),
      function(function),
      component(component),
      message(message) {}

void QDLogData::clear() {
    level = 0;
    timeStamp.clear();
    processName.clear();
    threadName.clear();
    function.clear();
    component.clear();
    message.clear();
}

void QDLogData::fill() {
    processName = QDShortString(QDLogger::getProcessName());
    QDLogger::getThreadName(threadName);
    std::shared_ptr<ILogFormatter> formatter;
    // Without a formatter the time stamp keeps its earlier value.
    if (QDLogger::getFormatter(formatter) == QDError::eNoError) {
        formatter->timeStamp(timeStamp);
    }
}
