// The library's start and stop for hosts of the object binding: the whole library, as
// vantor::auth::initialize and vantor::auth::terminate bring it up and down, under the product name
// "VantorAuthSDK". Any thread; serialised with each other and with the exported start and stop.
#pragma once

#include <vantor/Export.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRAuthRuntimeConfig.h>

#include <memory>

namespace vantor {
namespace objc {

class VTRAuthRuntime {
public:
    VTRAuthRuntime() = delete;

    // Empties error first. Without config the library starts with logging off and no listener; a
    // listener of config is retained while the library runs with it. 2035 while the library is up (by
    // either start), and at once from inside a callback of the library while another thread stops it;
    // otherwise the public code of the step that failed.
    VANTOR_EXPORT static bool initialize(const std::shared_ptr<VTRAuthRuntimeConfig>& config,
                                         std::shared_ptr<Error>* error);
    // Takes the library down as vantor::auth::terminate does (its promises and its waits are the same)
    // and releases the log listener. Safe at any time.
    VANTOR_EXPORT static void terminate();
};

}  // namespace objc
}  // namespace vantor
