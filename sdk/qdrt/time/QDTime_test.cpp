/*
 * Checks that QDTime's readings agree across units by comparing readings taken back to back, so
 * the tests hold whatever the clock's current value.
 */
#include "qdrt/time/QDTime.h"

#include <gtest/gtest.h>

namespace {

TEST(QDTime, UptimeMillisecondsAreTheMicrosecondsCutTo32Bits) {
    const uint64_t before = QDTime::getUptimeMicroseconds();
    // The millisecond reading is taken between two microsecond readings, so once those are divided
    // by 1000 it must fall inside their window.
    const uint32_t milliseconds = QDTime::getUptimeMilliseconds();
    const uint64_t after = QDTime::getUptimeMicroseconds();
    // Differences on the wrapping clock, so the check holds across the 32-bit wrap too.
    EXPECT_LE(static_cast<uint32_t>(milliseconds - static_cast<uint32_t>(before / 1000)),
              static_cast<uint32_t>(after / 1000 - before / 1000));
}

TEST(QDTime, WallClockUnitsAgree) {
    const uint64_t seconds = QDTime::getTimeSeconds();
    const uint64_t milliseconds = QDTime::getTimeMilliseconds();
    const uint64_t microseconds = QDTime::getTimeMicroseconds();
    // The readings go from coarse to fine, so each later one is at least as large; seconds 100
    // then milliseconds 100500 gives 100 ≤ 100.
    EXPECT_LE(seconds, milliseconds / 1000);
    EXPECT_LE(milliseconds, microseconds / 1000);
    EXPECT_GT(seconds, 1600000000u);
}

}  // namespace
