/*
 * Holds one calendar event's fields and turns them into a meeting request body. Start and end are
 * not handed out as stored: they are worked out again on each call from now(), which reads the
 * wall clock given at construction. Two calls made at different moments can therefore give
 * different dates. isValid, isInThePast, isEndBeforeStart and requestData all read the dates
 * through these adjusted getters, not the raw fields. createDefaultEvent fills every field through
 * the public setters, so a default event follows the same subject and recurrence rules as one that
 * was read from Outlook.
 */
#include "app/outlook/VTROutlookEvent.h"

#include "platform/clock/Clock.h"

namespace app::outlook {

namespace {

constexpr char kRecurring[] = "recurring";
constexpr char kScheduled[] = "scheduled";

}  // namespace

VTROutlookEvent::VTROutlookEvent(WallClock wallClock) : wallClock_(std::move(wallClock)) {}

VTROutlookEventPtr VTROutlookEvent::createDefaultEvent(WallClock wallClock) {
    auto event = std::make_shared<VTROutlookEvent>(std::move(wallClock));
    event->setSubject(std::string());
    // setEventType(0) already clears isRecurring_; the explicit setIsRecurring(false) below leaves
    // it cleared.
    event->setEventType(0);
    event->setStartDateTime(event->now());
    // No end is stored yet, so getRealEndDateTime gives none and the under-way rule cannot move
    // the start. The optional therefore holds the now just stored, for example 10:00:00, which
    // gives an end of 11:00:00.
    const std::optional<Date> start = event->startDateTime();
    event->setEndDateTime(*start + kDefaultLength);
    event->setIsRecurring(false);
    event->setPlainTextBody(std::string());
    event->setLocation(std::string());
    event->setIsAllDayEvent(false);
    return event;
}

void VTROutlookEvent::setSubject(std::optional<std::string> subject) {
    // Only a present but empty text is replaced; none stays none.
    if (subject && subject->empty()) {
        subject = kDefaultSubject;
    }
    subject_ = std::move(subject);
}

std::optional<VTROutlookEvent::Date> VTROutlookEvent::startDateTime() const {
    const Date current = now();
    const std::optional<Date> realEnd = getRealEndDateTime();
    // Comparisons are strict. With a stored start of 09:00, a real end of 11:00 and now at 10:00,
    // the start handed out is 10:02. A start exactly at now is not moved.
    if (startDateTime_ && *startDateTime_ < current && realEnd && *realEnd > current) {
        return current + kUnderWayStartLead;
    }
    return startDateTime_;
}

std::optional<VTROutlookEvent::Date> VTROutlookEvent::endDateTime() const {
    // startDateTime() is none only when no start is stored. So an all-day event with an end but no
    // start gets its end unextended here, while getRealEndDateTime still extends it.
    if (isAllDayEvent_ && endDateTime_ && startDateTime()) {
        return *endDateTime_ + kAllDayEndExtension;
    }
    return endDateTime_;
}

void VTROutlookEvent::setEventType(int64_t eventType) {
    eventType_ = eventType;
    // Type 2 clears the recurring flag as well, so only type 1 counts as recurring.
    isRecurring_ = eventType == 1;
}

std::optional<VTROutlookEvent::Date> VTROutlookEvent::getRealEndDateTime() const {
    if (isAllDayEvent_ && endDateTime_) {
        return *endDateTime_ + kAllDayEndExtension;
    }
    return endDateTime_;
}

bool VTROutlookEvent::isValid() const {
    return subject_ && !subject_->empty() && startDateTime() && endDateTime() && plainTextBody_;
}

bool VTROutlookEvent::isInThePast() const {
    if (isRecurring_) {
        return false;
    }
    const Date current = now();
    const std::optional<Date> start = startDateTime();
    const std::optional<Date> end = endDateTime();
    // The start is the adjusted one. An event under way has an end after now, so it is never
    // reported as past.
    return start && end && *start < current && *end < current;
}

bool VTROutlookEvent::isEndBeforeStart() const {
    const std::optional<Date> start = startDateTime();
    const std::optional<Date> end = endDateTime();
    return start && end && *end < *start;
}

nlohmann::json VTROutlookEvent::requestData() const {
    nlohmann::json data = nlohmann::json::object();
    if (subject_) {
        data["subject"] = *subject_;
    }
    data["meetingType"] = isRecurring_ ? kRecurring : kScheduled;
    // Recurring meetings carry no times. A date the formatter cannot render leaves its key out.
    if (!isRecurring_) {
        if (const std::optional<std::string> start =
                user::VTRDateFormatter::stringFromDate(startDateTime())) {
            data["scheduledStartTime"] = *start;
        }
        if (const std::optional<std::string> end = user::VTRDateFormatter::stringFromDate(endDateTime())) {
            data["scheduledEndTime"] = *end;
        }
    }
    return data;
}

VTROutlookEvent::WallClock VTROutlookEvent::defaultWallClock() {
    return &platform::clock::wallClockMicroseconds;
}

VTROutlookEvent::Date VTROutlookEvent::now() const {
    // Integer division truncates, so 1500 µs becomes 1 ms.
    return Date(std::chrono::milliseconds(wallClock_() / 1000));
}

}  // namespace app::outlook
