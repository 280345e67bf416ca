// What the Outlook observer asks of Outlook as a whole: whether it runs, whether it is the front
// application, and the organiser's events by the facade's queries. The events it answers are read through
// their own interface (OutlookCalendarEvent). Outlook through its scripting interface and the window list
// (ScriptingObserverCalendar), or a calendar that tests script. Called on the observer's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "app/outlook/OutlookApplication.h"
#include "app/outlook/OutlookCalendarEvent.h"

namespace app::outlook {

class ObserverCalendar {
public:
    template <typename T>
    using Answer = platform::desktop::ScriptAnswer<T>;
    using Events = OutlookApplication::Events;

    virtual ~ObserverCalendar() = default;

    virtual bool isOutlookRunning() = 0;
    // Whether Outlook is the front application.
    virtual bool isOutlookTopmost() = 0;
    // The organiser's events modified at or after date.
    virtual Answer<Events> getMyEventsModifiedSinceDate(user::Date date) = 0;
    // The organiser's events whose end is at or after date.
    virtual Answer<Events> getMyEventsEndingBeforeDate(user::Date date) = 0;
    // The event with the identifier; "no value" when there is none.
    virtual Answer<OutlookCalendarEventPtr> getEventById(int64_t eventId) = 0;
};

using ObserverCalendarPtr = std::shared_ptr<ObserverCalendar>;

}  // namespace app::outlook
