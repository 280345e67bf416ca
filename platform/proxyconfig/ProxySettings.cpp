/*
 * Answers readProxySettings from a process-wide replaceable reader or, when none is set, from the
 * desktop's settings through the default backend and the process environment.
 * ScopedProxySettingsReader swaps its reader in under gReaderMutex and restores the one it
 * replaced, so nested replacements unwind in reverse order.
 */
#include "platform/proxyconfig/ProxySettings.h"

#include <mutex>
#include <utility>

#include "platform/proxyconfig/EnvironmentProxies.h"
#include "platform/proxyconfig/GnomeProxySettings.h"

namespace platform::proxyconfig {

namespace {

std::mutex gReaderMutex;
ProxySettingsReader
    gReader;  // set by ScopedProxySettingsReader; empty: the machine's; guarded by gReaderMutex

// Returns a copy so the reader runs without the mutex held; otherwise a reader that itself reads
// the settings or replaces the reader would deadlock.
ProxySettingsReader currentReader() {
    std::lock_guard<std::mutex> guard(gReaderMutex);
    return gReader;
}

}  // namespace

bool readProxySettings(ProxySettings& out) {
    if (const ProxySettingsReader reader = currentReader()) {
        // Emptied here because a replaced reader may fill only some of the entries.
        out = ProxySettings();
        return reader(out);
    }
    return readSystemProxySettings(nullptr, processEnvironment(), out);
}

ScopedProxySettingsReader::ScopedProxySettingsReader(ProxySettingsReader reader) {
    std::lock_guard<std::mutex> guard(gReaderMutex);
    previous_ = std::exchange(gReader, std::move(reader));
}

ScopedProxySettingsReader::~ScopedProxySettingsReader() {
    std::lock_guard<std::mutex> guard(gReaderMutex);
    gReader = std::move(previous_);
}

}  // namespace platform::proxyconfig
