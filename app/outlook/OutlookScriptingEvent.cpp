#include "app/outlook/OutlookScriptingEvent.h"

#include <memory>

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
    const Answer<std::string> path = object_.objectPath("Master");
    if (!path.hasValue()) {
        return path.withoutValue<OutlookCalendarEventPtr>();
    }
    return Answer<OutlookCalendarEventPtr>::value(
        std::make_shared<OutlookScriptingEvent>(object_.target(), *path));
}

OutlookCalendarEvent::Answer<user::Date> OutlookScriptingEvent::time(const char* property) const {
    const Answer<int64_t> milliseconds = object_.integer(property);
    if (!milliseconds.hasValue()) {
        return milliseconds.withoutValue<user::Date>();
    }
    return Answer<user::Date>::value(user::Date(std::chrono::milliseconds(*milliseconds)));
}

}  // namespace app::outlook
