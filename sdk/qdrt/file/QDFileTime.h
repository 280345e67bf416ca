// A file time: whole seconds of the Unix epoch, with conversions to and from the local calendar time.
// A plain value; used by one thread at a time.
#pragma once

#include <cstdint>
#include <ctime>

#include "qdrt/core/QDResult.h"

class QDFileTime {
public:
    QDFileTime() = default;
    QDFileTime(const QDFileTime& other) = default;
    QDFileTime& operator=(const QDFileTime& other) = default;

    bool operator==(const QDFileTime& other) const { return time_ == other.time_; }
    bool operator!=(const QDFileTime& other) const { return time_ != other.time_; }
    bool operator<(const QDFileTime& other) const { return time_ < other.time_; }
    bool operator>(const QDFileTime& other) const { return time_ > other.time_; }

    // Always 2000.
    QDResult setTime(int64_t time);
    int64_t getTime() const { return time_; }

    // The seconds of a local calendar time, daylight saving time taken as not in effect. 2005
    // (QDError::eBadParameter) unless year >= 1900, month 1-12, day 1-31, hour < 24, minute and second
    // < 60; "mktime" with errno for a time the C library cannot give (or one before 1970). The time is
    // set only on success.
    QDResult setLocalTime(int32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                          uint32_t second);
    // The local calendar time of the seconds: the full year, month 1-12, day 1-31, hour, minute, second.
    // "localtime" with errno when the C library cannot convert it; the outputs are set only on success.
    QDResult getLocalTime(uint32_t& year, uint32_t& month, uint32_t& day, uint32_t& hour, uint32_t& minute,
                          uint32_t& second) const;
    // The same as getLocalTime.
    QDResult getLocalDateTime(uint32_t& year, uint32_t& month, uint32_t& day, uint32_t& hour,
                              uint32_t& minute, uint32_t& second) const;
    // Parts of getLocalTime.
    QDResult getLocalTimeOfDay(uint32_t& hour, uint32_t& minute, uint32_t& second) const;
    QDResult getLocalDate(uint32_t& year, uint32_t& month, uint32_t& day) const;

private:
    QDResult toLocal(std::tm& local) const;

    int64_t time_ = 0;  // seconds since 1970-01-01 00:00:00 UTC
};
