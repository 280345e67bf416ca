// The argument of vantor::auth::initialize: whether the library logs, how much, and to which host
// listener. Packed, so that the listener pointer follows the two flags without a gap: hosts built
// against this header depend on this layout (10 bytes, offsets 0, 1 and 2). A host may pass a
// RuntimeConfig it keeps only for the call; the library copies what it keeps.
#pragma once

#include <stddef.h>

namespace vantor {

namespace logging {
class ILogEventListener;
}

#pragma pack(push, 1)
struct RuntimeConfig {
    // Starts the log file, the library's log thread and the host listener.
    bool enableLogging;
    // Writes debug records to the log file too; applied only with enableLogging.
    bool verboseLogging;
    // Receives every log record, on the library's log thread; may be null. Not owned: the host keeps it
    // alive until vantor::auth::terminate has returned.
    logging::ILogEventListener* logListener;
};
#pragma pack(pop)

static_assert(sizeof(RuntimeConfig) == 10, "RuntimeConfig is packed");
static_assert(offsetof(RuntimeConfig, enableLogging) == 0, "enableLogging comes first");
static_assert(offsetof(RuntimeConfig, verboseLogging) == 1, "verboseLogging follows it");
static_assert(offsetof(RuntimeConfig, logListener) == 2, "logListener follows without a gap");

}  // namespace vantor
