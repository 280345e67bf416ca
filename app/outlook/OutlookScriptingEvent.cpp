/*
 * Maps each property of an event onto one read of its ScriptingObject: text, integer, flag or
 * object path. Each read is a new round trip that nothing caches. Time properties arrive as
 * integer milliseconds and go through calendarDateFromMilliseconds. master() follows the returned
 * object path to a new event on the same target, so the series event shares the bus name, time-out
 * and log. Absent answers pass through unchanged, except for a time the calendar cannot hold,
 * which becomes "no value".
 */
#include "app/outlook/OutlookScriptingEvent.h"

#include <memory>
#include <optional>
#include <string>

#include "app/user/CalendarDate.h"

namespace app::outlook {

OutlookScriptingEvent::OutlookScriptingEvent(const platform::desktop::ScriptingObject::Target& target,
                                             std::string path)
    : object_(target, std::move(path), kInterface) {}

OutlookCalendarEvent::Answer<int64_t> OutlookScriptingEvent::id() const {
    return object_.integer("Id");
}

OutlookCalendarEvent::Answer<std::string> OutlookScriptingEvent::subject() const {
    return object_.text("Subject");
}

OutlookCalendarEvent::Answer<user::Date> OutlookScriptingEvent::startTime() const {
    return time("StartTime");
}

OutlookCalendarEvent::Answer<user::Date> OutlookScriptingEvent::endTime() const {
    return time("EndTime");
}

OutlookCalendarEvent::Answer<bool> OutlookScriptingEvent::allDayFlag() const {
    return object_.flag("AllDayFlag");
}

OutlookCalendarEvent::Answer<std::string> OutlookScriptingEvent::plainTextContent() const {
    return object_.text("PlainTextContent");
}

OutlookCalendarEvent::Answer<bool> OutlookScriptingEvent::isRecurring() const {
    return object_.flag("IsRecurring");
}

OutlookCalendarEvent::Answer<bool> OutlookScriptingEvent::isOccurrence() const {
    return object_.flag("IsOccurrence");
}

OutlookCalendarEvent::Answer<OutlookCalendarEventPtr> OutlookScriptingEvent::master() const {
    // The series is given as an object path. If there is no path, that absence is passed on as the
    // event pointer's type.
    const Answer<std::string> path = object_.objectPath("Master");
    if (!path.hasValue()) {
        return path.withoutValue<OutlookCalendarEventPtr>();
    }
    // A new event object on each call, so two calls give two separate pointers to the same path.
    return Answer<OutlookCalendarEventPtr>::value(
        std::make_shared<OutlookScriptingEvent>(object_.target(), *path));
}

OutlookCalendarEvent::Answer<user::Date> OutlookScriptingEvent::time(const char* property) const {
    // An absent integer means Outlook gave no value or no answer, and it is passed on as it is.
    const Answer<int64_t> milliseconds = object_.integer(property);
    if (!milliseconds.hasValue()) {
        return milliseconds.withoutValue<user::Date>();
    }
    // An answered integer outside the range calendarDateFromMilliseconds accepts gives no date,
    // e.g. a year past 9999.
    const std::optional<user::Date> date = user::calendarDateFromMilliseconds(*milliseconds);
    if (!date) {
        // Outlook answered: the event has no time of a calendar, which is no reason to ask again.
        const platform::desktop::ScriptingObject::Target& target = object_.target();
        // The target's log may be empty, so it is only called when set.
        if (target.log) {
            target.log("Scripting property " + std::string(property) + " of " + object_.path() +
                       " is no calendar time: " + std::to_string(*milliseconds));
        }
        // "no value", not "no answer", so callers treat the property as answered and do not ask
        // again.
        return Answer<user::Date>::noValue();
    }
    return Answer<user::Date>::value(*date);
}

}  // namespace app::outlook
