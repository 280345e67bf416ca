#include "app/core/VantorAuth.h"

#include <vantor/auth/Auth.h>
#include <vantor/foundation/RCode.h>

#include "app/core/AppLog.h"

namespace app::core {

namespace {

// Logging on and verbose, no listener: the library keeps its own log file.
constexpr vantor::RuntimeConfig kRuntimeConfig{true, true, nullptr};

}  // namespace

bool VantorAuth::initialize(const std::string& clientID) {
    vantor::auth::setClientIdentity(clientID.c_str());
    const vantor::RCode code = vantor::auth::initialize(kRuntimeConfig);
    if (vantor::foundation::isError(static_cast<int>(code))) {
        AppLog::write("ERROR: Failed to initialize Vantor API Auth runtime: %d", static_cast<int>(code));
        return false;
    }
    return true;
}

void VantorAuth::terminate() {
    vantor::auth::terminate();
}

}  // namespace app::core
