// The runtime's clocks and the date text of HTTP headers. The uptime clock measures every
// time-out and never jumps with the wall clock; the wall clock serves time stamps, expiry times
// and dates. All static; safe on any thread.
#pragma once

#include <cstdint>
#include <ctime>

#include "qdrt/core/QDResult.h"

class QDString;

class QDTime {
public:
    QDTime() = delete;

    // Microseconds since the machine started, suspended time included.
    static uint64_t getUptimeMicroseconds();
    // getUptimeMicroseconds / 1000 cut to 32 bits: wraps every 49.7 days.
    static uint32_t getUptimeMilliseconds();

    // The wall clock since 1970-01-01 00:00:00 UTC, each truncated from microseconds.
    static uint64_t getTimeMicroseconds();
    static uint64_t getTimeMilliseconds();
    static uint64_t getTimeSeconds();

    // Processor time used by the process so far, in seconds.
    static float getProcessorSeconds();

    // The date of an HTTP header, "Sun, 06 Nov 1994 08:49:37 GMT", in English whatever the
    // process locale; with local, in local time with a numeric offset ("... 09:49:37 +0100").
    // The current time, or the given seconds since 1970. 2005 only for a time too far from
    // 1970 to be broken down into a calendar date (out is then empty).
    static QDResult formatHttpDate(QDString& out, bool local);
    static QDResult formatHttpDate(time_t seconds, bool local, QDString& out);

    // Reads the date of an HTTP header in any of the three forms of RFC 7231 (RFC 1123,
    // RFC 850 with a two-digit year, asctime), each with or without the day name, names matched
    // without regard to case, and stores its seconds since 1970 (0 for dates before 1970).
    // 2033 for a text of 65 bytes or more, 2008 when a part is missing, 2017 naming the field
    // that is wrong; seconds is written only on success.
    static QDResult parseHttpDate(const QDString& text, time_t& seconds);
};
