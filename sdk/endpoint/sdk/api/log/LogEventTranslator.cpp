/*
 * Builds the record the host reads, copying every text at construction so that no pointer from the
 * logger is kept past the call.
 */
#include "endpoint/sdk/api/log/LogEventTranslator.h"

namespace endpoint::sdk::api::log {

namespace {

// A null pointer leaves the target unassigned, so that field keeps its empty value rather than
// failing on the null.
void copyText(QDUTF8String& to, const char* text) {
    if (text != nullptr) {
        to.assign(text);
    }
}

}  // namespace

LogEventTranslator::LogEventTranslator(uint32_t severity, const char* timeStamp, const char* moduleName,
                                       const char* threadName, const char* functionName, const char* tag,
                                       const char* message)
    : severity_(severity) {
    copyText(timeStamp_, timeStamp);
    copyText(moduleName_, moduleName);
    copyText(threadName_, threadName);
    copyText(functionName_, functionName);
    copyText(tag_, tag);
    copyText(message_, message);
}

}  // namespace endpoint::sdk::api::log
