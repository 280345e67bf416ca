// The host's receiver of the library's log records, named in vantor::RuntimeConfig. Not reference
// counted: the host owns it and keeps it alive until vantor::auth::terminate has returned; the library
// never deletes it. onLog is called on the library's log thread, one record at a time, in the order
// the records were logged; it must not block for long and must not call vantor::auth::terminate from
// another thread while that call waits (terminate waits for the log thread).
#pragma once

#include <vantor/logging/ILogEvent.h>

namespace vantor {
namespace logging {

class ILogEventListener {
public:
    virtual ~ILogEventListener() {}
    // One record, valid for the call; retain it to keep it.
    virtual void onLog(ILogEvent* event) = 0;
};

}  // namespace logging
}  // namespace vantor
