// One meeting-service stand-in for a whole test program, for tests that reach it through the library's
// public interface. The library reads the system trust store once per process, so its trust bundle must
// be SSL_CERT_FILE before the first TLS exchange and every such test of the program must use this one
// stand-in. At the first call it starts the stand-in, names its bundle in SSL_CERT_FILE and clears the
// environment's proxy settings (a test never depends on the machine's proxies); it stops at the
// program's exit. Test code only; the test's main thread.
#pragma once

#include "tests/support/MeetingServiceProcess.h"

namespace qdtest {

// The stand-in; null when it could not start (every call then answers null, and the first one printed
// the stand-in's output).
MeetingServiceProcess* sharedMeetingService();

}  // namespace qdtest
