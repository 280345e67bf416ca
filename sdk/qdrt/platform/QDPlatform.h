// Facts about the system: named system values, the operating-system version and build, the processor's
// brand, speed and core counts, the memory size, the computer name, the login name and the interface
// style. Static operations; the version is read once per process (under a process-wide mutex) and kept,
// everything else is read on every call. Safe on any thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDPlatform {
public:
    QDPlatform() = delete;

    // The system value of that name ("kern.osversion", "machdep.cpu.brand_string", "hw.cpufrequency_max",
    // "hw.physicalcpu", "hw.logicalcpu", "hw.memsize"): as text (out emptied first; an empty value is
    // 2000), or as a 32- or 64-bit number. An unknown name or an unreadable source gives 2001
    // (QDError::eSomeError) with "Error returned"; out is then untouched for the numbers.
    static QDResult getSysctlString(const char* name, QDString& out);
    static QDResult getSysctlUInt32(const char* name, uint32_t& out);
    static QDResult getSysctlUInt64(const char* name, uint64_t& out);

    // The operating system's version numbers; 2007 (QDError::eNotInitialized) with "Error returned" when
    // they cannot be read.
    static QDResult getOSVersion(uint32_t& major, uint32_t& minor, uint32_t& patch);
    // "Mac OS X %d.%d.%d%s%s" (numbers, " " and the build text when there is one, the release name of the
    // minor number) and "MacOSX %d.%d.%d%s" (numbers and build text); empty when the version is unknown.
    static QDString getOSVersionString();
    static QDString getOSVersionShortString();
    // "kern.osversion", or empty.
    static QDString getOSBuildVersion();
    // False when the version is unknown or its major number is below 10; otherwise whether the minor
    // number equals minor, or with orLater is at least minor. Only the minor numbers are compared.
    static bool isOSVersion(int32_t minor, bool orLater);

    // The processor's brand (left empty when unknown) and its highest speed in megahertz (0 until read);
    // 2001 when the speed cannot be read.
    static QDResult getCPUInfo(QDString& brand, uint32_t& megahertz);
    // The processor cores and hardware threads (both 0 until read); the first failure is answered, and a
    // failure to read the cores leaves the threads unread.
    static QDResult getCPUCount(uint32_t& physical, uint32_t& logical);
    // The memory size in bytes; second is always 0. 2001 when the size cannot be read.
    static QDResult getMemorySize(uint64_t& total, uint64_t& second);
    // The computer's network name; out is emptied first, and stays empty (with 2000) when there is none.
    static QDResult getComputerName(QDString& out);
    // The login name of the user the process runs for (empty with 2000 when skip is set); out is emptied
    // first. 2001 without text when the user has no entry in the password database.
    static QDResult getUserName(QDString& out, bool skip);
    // Whether the user chose a dark interface style; this system has none.
    static bool isDarkMode();

private:
    friend class QDPlatformTestPeer;

    // Forgets the version read, so that the next query reads it again.
    static void forgetOSVersion();
};
