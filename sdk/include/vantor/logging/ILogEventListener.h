// The host's receiver of the library's log records, named in vantor::RuntimeConfig. Not reference
// counted: the host owns it and keeps it alive until vantor::auth::terminate has returned, after which
// the library never calls it; the library never deletes it. onLog is called on the library's log thread,
// one record at a time, in the order the records were logged; it must not block for long, since
// terminate waits for a call under way. It may call vantor::auth::terminate itself (see there).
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
