/*
 * Answers system queries through the platform helpers, converting their texts and numbers to
 * QDString and QDResult. The version numbers are read once into a process-wide cache that
 * loadVersion fills under double-checked locking. The version queries go through that cache, and
 * forgetOSVersion clears its flag so the next query reads again. The version strings join the
 * cached numbers with the build text, read fresh each time, and a release name picked by the minor
 * number. The other queries read their source on every call.
 */
#include "qdrt/platform/QDPlatform.h"

#include <atomic>
#include <string>

#include "platform/network/HostName.h"
#include "platform/process/UserAccount.h"
#include "platform/sysinfo/OsRelease.h"
#include "platform/sysinfo/SystemVariables.h"
#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace {

// The release names by minor version number.
constexpr const char* kReleaseNames[] = {
    " (Cheetah)",  " (Puma)",         " (Jaguar)", " (Panther)",       " (Tiger)",
    " (Leopard)",  " (Snow Leopard)", " (Lion)",   " (Mountain Lion)", " (Mavericks)",
    " (Yosemite)", " (El Capitan)",   " (Sierra)", " (High Sierra)",   " (Mojave)",
};
// Used for any minor number outside the table, e.g. a negative one or 15 and up.
constexpr const char* kUnknownReleaseName = " (unknown)";

// The operating-system version, read once; a failed read is tried again by the next call.
struct VersionCache {
    QDThreadMutex lock;               // serialises the first reads
    std::atomic<bool> loaded{false};  // set once the numbers below hold the version
    int32_t major = 0;                // the version numbers: 0 until loaded, then fixed
    int32_t minor = 0;
    int32_t patch = 0;
};

// A function-local static: it is built on first use, and the language makes that first
// construction thread-safe.
VersionCache& versionCache() {
    static VersionCache cache;
    return cache;
}

// The acquire load pairs with the release store below, so a caller that sees loaded also sees the
// numbers. The second check under the lock stops two first callers from both reading. A failure
// leaves loaded false and logs a warning each time.
bool loadVersion() {
    VersionCache& cache = versionCache();
    if (cache.loaded.load(std::memory_order_acquire)) {
        return true;
    }
    QDMutexLock guard(cache.lock);
    // Relaxed is enough here because the mutex already orders this load against any store made
    // under it.
    if (cache.loaded.load(std::memory_order_relaxed)) {
        return true;
    }
    platform::sysinfo::OsRelease release;
    if (int error = platform::sysinfo::readOsRelease(release)) {
        qdResultFromErrno("uname()", error).logWarning("Failed to read the operating system version.");
        return false;
    }
    cache.major = static_cast<int32_t>(release.major);
    cache.minor = static_cast<int32_t>(release.minor);
    cache.patch = static_cast<int32_t>(release.patch);
    cache.loaded.store(true, std::memory_order_release);
    return true;
}

// " " and the build text, or nothing when there is none.
QDString buildSuffix() {
    const QDString build = QDPlatform::getOSBuildVersion();
    // E.g. build text X1 gives " X1", and an empty build gives nothing, so the formats need no
    // separate case.
    return build.isEmpty() == QDStatus::eYes ? QDString() : QDString(" ") + build;
}

const char* releaseName(int32_t minor) {
    // There are 15 names, so minor 14 gives " (Mojave)" and 15 falls to the unknown name.
    constexpr int32_t count = static_cast<int32_t>(sizeof(kReleaseNames) / sizeof(kReleaseNames[0]));
    return minor >= 0 && minor < count ? kReleaseNames[minor] : kUnknownReleaseName;
}

}  // namespace

QDResult QDPlatform::getSysctlString(const char* name, QDString& out) {
    // Emptied first, so both a failure and an empty value leave out empty.
    out.setEmpty();
    std::string text;
    if (platform::sysinfo::readSystemText(name, text) != 0) {
        return QD_ERROR_RETURNED(QDError::eSomeError);
    }
    // An empty value counts as success with out empty, not as an error.
    if (text.empty()) {
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(out.assign(text.c_str(), text.size()));
    return QDError::eNoError;
}

QDResult QDPlatform::getSysctlUInt32(const char* name, uint32_t& out) {
    uint64_t value = 0;
    // Asks for a 4-byte value; the cast keeps the low 32 bits of whatever comes back.
    if (platform::sysinfo::readSystemNumber(name, sizeof(out), value) != 0) {
        return QD_ERROR_RETURNED(QDError::eSomeError);
    }
    out = static_cast<uint32_t>(value);
    return QDError::eNoError;
}

QDResult QDPlatform::getSysctlUInt64(const char* name, uint64_t& out) {
    uint64_t value = 0;
    if (platform::sysinfo::readSystemNumber(name, sizeof(out), value) != 0) {
        return QD_ERROR_RETURNED(QDError::eSomeError);
    }
    out = value;
    return QDError::eNoError;
}

QDResult QDPlatform::getOSVersion(uint32_t& major, uint32_t& minor, uint32_t& patch) {
    if (!loadVersion()) {
        // The outputs are left untouched when the version is unknown.
        return QD_ERROR_RETURNED(QDError::eNotInitialized);
    }
    const VersionCache& cache = versionCache();
    major = static_cast<uint32_t>(cache.major);
    minor = static_cast<uint32_t>(cache.minor);
    patch = static_cast<uint32_t>(cache.patch);
    return QDError::eNoError;
}

QDString QDPlatform::getOSVersionString() {
    if (!loadVersion()) {
        return QDString();
    }
    const VersionCache& cache = versionCache();
    QDString text;
    // E.g. 10.14.2 with build X1 gives "Mac OS X 10.14.2 X1 (Mojave)", with the release name taken
    // from the minor number alone.
    QDResult result = text.format("Mac OS X %d.%d.%d%s%s", cache.major, cache.minor, cache.patch,
                                  buildSuffix().c_str(), releaseName(cache.minor));
    // A formatting failure is only logged; text is returned as it stands.
    if (result._isQDResultError()) {
        result.logError("Failure in QDPlatform::getOSVersionString");
    }
    return text;
}

QDString QDPlatform::getOSVersionShortString() {
    if (!loadVersion()) {
        return QDString();
    }
    const VersionCache& cache = versionCache();
    QDString text;
    QDResult result =
        text.format("MacOSX %d.%d.%d%s", cache.major, cache.minor, cache.patch, buildSuffix().c_str());
    if (result._isQDResultError()) {
        result.logError("Failure in QDPlatform::getOSVersionShortString");
    }
    return text;
}

QDString QDPlatform::getOSBuildVersion() {
    QDString build;
    // Any error becomes an empty text, so callers cannot tell a failure from a missing build.
    if (getSysctlString("kern.osversion", build)._isQDResultError()) {
        return QDString();
    }
    return build;
}

bool QDPlatform::isOSVersion(int32_t minor, bool orLater) {
    if (!loadVersion()) {
        return false;
    }
    const VersionCache& cache = versionCache();
    // Below 10 the answer is false for every minor. From 10 up only minor is compared: with minor
    // 13, isOSVersion(12, true) is true and isOSVersion(12, false) is false.
    if (cache.major < 10) {
        return false;
    }
    return cache.minor == minor || (orLater && cache.minor >= minor);
}

QDResult QDPlatform::getCPUInfo(QDString& brand, uint32_t& megahertz) {
    megahertz = 0;
    (void)getSysctlString("machdep.cpu.brand_string", brand);  // an unknown brand stays empty
    uint64_t hertz = 0;
    if (getSysctlUInt64("hw.cpufrequency_max", hertz)._isQDResultError()) {
        return QD_ERROR_RETURNED(QDError::eSomeError);
    }
    // Hertz to megahertz, truncating: 2,600,000,000 gives 2600.
    megahertz = static_cast<uint32_t>(hertz / 1000000);
    return QDError::eNoError;
}

QDResult QDPlatform::getCPUCount(uint32_t& physical, uint32_t& logical) {
    physical = 0;
    logical = 0;
    // A failure here returns before logical is read, so logical stays 0.
    QD_RETURN_IF_ERROR(getSysctlUInt32("hw.physicalcpu", physical));
    QD_RETURN_IF_ERROR(getSysctlUInt32("hw.logicalcpu", logical));
    return QDError::eNoError;
}

QDResult QDPlatform::getMemorySize(uint64_t& total, uint64_t& second) {
    second = 0;
    // total is written only on success, and second never carries a value.
    if (getSysctlUInt64("hw.memsize", total)._isQDResultError()) {
        return QD_ERROR_RETURNED(QDError::eSomeError);
    }
    return QDError::eNoError;
}

QDResult QDPlatform::getComputerName(QDString& out) {
    out.setEmpty();
    std::string name;
    // A failed read and an empty name both end as success with out empty.
    if (platform::network::readHostName(name) != 0 || name.empty()) {
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(out.assign(name.c_str(), name.size()));
    return QDError::eNoError;
}

QDResult QDPlatform::getUserName(QDString& out, bool skip) {
    out.setEmpty();
    if (skip) {
        return QDError::eNoError;
    }
    std::string name;
    // Returned without QD_ERROR_RETURNED, so the result carries no text.
    if (platform::process::readLoginName(name) != 0) {
        return QDError::eSomeError;
    }
    QD_RETURN_IF_ERROR(out.assign(name.c_str(), name.size()));
    return QDError::eNoError;
}

bool QDPlatform::isDarkMode() {
    // A constant; no source is read.
    return false;
}

void QDPlatform::forgetOSVersion() {
    VersionCache& cache = versionCache();
    // Taking the lock lets any load under way finish before the flag is cleared; the numbers stay
    // until the next load overwrites them.
    QDMutexLock guard(cache.lock);
    cache.loaded.store(false, std::memory_order_release);
}
