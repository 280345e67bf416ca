// The protocol of a host's receiver of the library's log records, named in VTRAuthRuntimeConfig. The
// runtime retains it from a start that takes it until VTRAuthRuntime::terminate. Called on the library's
// log thread, one record at a time, in the order logged; it must not block for long.
#pragma once

#include <vantor/objc/VTRAuthLogEvent.h>

#include <memory>

namespace vantor {
namespace objc {

class VTRAuthLogEventListener {
public:
    virtual ~VTRAuthLogEventListener() = default;
    virtual void onLog(const std::shared_ptr<VTRAuthLogEvent>& event) = 0;
};

}  // namespace objc
}  // namespace vantor
