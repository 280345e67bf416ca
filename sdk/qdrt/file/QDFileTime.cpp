/*
 * Holds a file time as a count of seconds in time_, set either directly or from local calendar
 * fields, and read back as local year, month, day and time of day. setLocalTime converts the
 * fields with mktime and writes time_ only after that succeeds; every reader goes through toLocal,
 * which converts time_ with localtime_r and turns a failure into a result built from errno.
 */
#include "qdrt/file/QDFileTime.h"

#include <cerrno>
#include <ctime>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"

QDResult QDFileTime::setTime(int64_t time) {
    time_ = time;
    return QDError::eNoError;
}

QDResult QDFileTime::setLocalTime(int32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                                  uint32_t second) {
    // Each field is only checked against its own range, so a day past the end of its month, such
    // as 31 April, passes and mktime carries it into the next month (1 May).
    QD_CHECK_PARAMETER(year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 &&
                       minute < 60 && second < 60);
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = static_cast<int>(month) - 1;
    local.tm_mday = static_cast<int>(day);
    local.tm_hour = static_cast<int>(hour);
    local.tm_min = static_cast<int>(minute);
    local.tm_sec = static_cast<int>(second);
    // 0 tells mktime to read the fields as standard time, not daylight-saving time.
    local.tm_isdst = 0;
    // errno is cleared so that a failure reported below carries mktime's own code, not one left
    // over from an earlier call.
    errno = 0;
    const time_t seconds = mktime(&local);
    // mktime signals failure with -1; because every negative result is taken as failure, times
    // before 1970 UTC are refused as well.
    if (seconds < 0) {
        return qdResultFromErrno("mktime", errno);
    }
    time_ = static_cast<int64_t>(seconds);
    return QDError::eNoError;
}

QDResult QDFileTime::getLocalTime(uint32_t& year, uint32_t& month, uint32_t& day, uint32_t& hour,
                                  uint32_t& minute, uint32_t& second) const {
    struct tm local {};
    QD_RETURN_IF_ERROR(toLocal(local));
    // tm counts years from 1900 and months from 0, so tm_mon 0 is returned as month 1.
    year = static_cast<uint32_t>(local.tm_year + 1900);
    month = static_cast<uint32_t>(local.tm_mon + 1);
    day = static_cast<uint32_t>(local.tm_mday);
    hour = static_cast<uint32_t>(local.tm_hour);
    minute = static_cast<uint32_t>(local.tm_min);
    second = static_cast<uint32_t>(local.tm_sec);
    return QDError::eNoError;
}

QDResult QDFileTime::getLocalDateTime(uint32_t& year, uint32_t& month, uint32_t& day, uint32_t& hour,
                                      uint32_t& minute, uint32_t& second) const {
    return getLocalTime(year, month, day, hour, minute, second);
}

QDResult QDFileTime::getLocalTimeOfDay(uint32_t& hour, uint32_t& minute, uint32_t& second) const {
    struct tm local {};
    QD_RETURN_IF_ERROR(toLocal(local));
    hour = static_cast<uint32_t>(local.tm_hour);
    minute = static_cast<uint32_t>(local.tm_min);
    second = static_cast<uint32_t>(local.tm_sec);
    return QDError::eNoError;
}

QDResult QDFileTime::getLocalDate(uint32_t& year, uint32_t& month, uint32_t& day) const {
    struct tm local {};
    QD_RETURN_IF_ERROR(toLocal(local));
    year = static_cast<uint32_t>(local.tm_year + 1900);
    month = static_cast<uint32_t>(local.tm_mon + 1);
    day = static_cast<uint32_t>(local.tm_mday);
    return QDError::eNoError;
}

QDResult QDFileTime::toLocal(std::tm& local) const {
    // localtime_r fills the caller's tm rather than a shared buffer; errno is cleared first so the
    // code passed on comes from this call.
    const time_t seconds = static_cast<time_t>(time_);
    errno = 0;
    if (localtime_r(&seconds, &local) == nullptr) {
        return qdResultFromErrno("localtime", errno);
    }
    return QDError::eNoError;
}
