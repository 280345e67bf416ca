// A calendar event read over Outlook's scripting interface: an object path below the application's, each
// property one round trip (see ScriptingObject). A plain value, safe on any thread.
#pragma once

#include "app/outlook/OutlookCalendarEvent.h"
#include "platform/desktop/ScriptingObject.h"

namespace app::outlook {

class OutlookScriptingEvent : public OutlookCalendarEvent {
public:
    static constexpr char kInterface[] = "com.microsoft.Outlook.CalendarEvent";

    // The event at path, answered by the target's bus name.
    OutlookScriptingEvent(const platform::desktop::ScriptingObject::Target& target, std::string path);

    Answer<int64_t> id() const override;
    Answer<std::string> subject() const override;
    Answer<user::Date> startTime() const override;
    Answer<user::Date> endTime() const override;
    Answer<bool> allDayFlag() const override;
    Answer<std::string> plainTextContent() const override;
    Answer<bool> isRecurring() const override;
    Answer<bool> isOccurrence() const override;
    Answer<OutlookCalendarEventPtr> master() const override;

private:
    // A time property: milliseconds since the epoch, UTC. A time outside years 1 to 9999 (CalendarDate)
    // is "no value", logged: Outlook answered, and asking again would answer the same.
    Answer<user::Date> time(const char* property) const;

    platform::desktop::ScriptingObject object_;
};

}  // namespace app::outlook
