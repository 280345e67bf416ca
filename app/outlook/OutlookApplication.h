// Outlook's application object on its scripting interface (the session-bus name "com.microsoft.Outlook",
// object "/com/microsoft/Outlook"): its name, the default account's address, Activate and the calendar's
// events, whole or filtered by Outlook. Each call is one round trip with a 5 s time-out; failures are
// logged and answer "no answer". A new object for each use (VTROutlookController::getOutlook); a plain
// value, safe on any thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/outlook/OutlookCalendarEvent.h"
#include "platform/desktop/ScriptingObject.h"

namespace app::outlook {

class OutlookApplication {
public:
    template <typename T>
    using Answer = platform::desktop::ScriptAnswer<T>;
    using Events = std::vector<OutlookCalendarEventPtr>;

    static constexpr char kPath[] = "/com/microsoft/Outlook";
    static constexpr char kInterface[] = "com.microsoft.Outlook.Application";
    static constexpr char kAccountInterface[] = "com.microsoft.Outlook.Account";
    // The error of a property the object lacks.
    static constexpr char kNoValueError[] = "com.microsoft.Outlook.Error.NoValue";
    // How long one call may take: 5 s.
    static constexpr std::chrono::milliseconds kCallTimeout{5000};
    // The keys FilterCalendarEvents compares with its date.
    static constexpr char kModificationDateKey[] = "modificationDate";
    static constexpr char kEndTimeKey[] = "endTime";

    // The application on the session bus, logging to the application's log.
    OutlookApplication();

    Answer<std::string> name() const;
    // The e-mail address of the default account: two round trips.
    Answer<std::string> defaultAccountEmailAddress() const;
    // Asks Outlook to come to the front; whether it answered.
    bool activate() const;
    // Every event of the calendar, in Outlook's order.
    Answer<Events> calendarEvents() const;
    // The events whose key (kModificationDateKey or kEndTimeKey) is at or after since and whose
    // organiser is organizer, filtered by Outlook, in its order.
    Answer<Events> filterCalendarEvents(const std::string& key, user::Date since,
                                        const std::string& organizer) const;

private:
    Answer<Events> events(const Answer<std::vector<std::string>>& paths) const;

    platform::desktop::ScriptingObject object_;  // the application object
};

}  // namespace app::outlook
