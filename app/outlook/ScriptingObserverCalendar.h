// Outlook as the observer sees it on this desktop: the queries through the scripting facade
// (VTROutlookController), and whether Outlook is in front through an event-window controller of the
// observer's own, which only reads the window list. The controller is made on the application's main loop
// (not owned), which must outlive the calendar. Used on the observer's thread only.
#pragma once

#include "app/outlook/ObserverCalendar.h"
#include "app/outlook/VTROutlookEventWindowController.h"

namespace app::outlook {

class ScriptingObserverCalendar : public ObserverCalendar {
public:
    explicit ScriptingObserverCalendar(platform::mainloop::MainLoop& mainLoop);

    bool isOutlookRunning() override;
    bool isOutlookTopmost() override;
    Answer<Events> getMyEventsModifiedSinceDate(user::Date date) override;
    Answer<Events> getMyEventsEndingBeforeDate(user::Date date) override;
    Answer<OutlookCalendarEventPtr> getEventById(int64_t eventId) override;

private:
    VTROutlookEventWindowController outlookWindow_;  // asked only whether Outlook is in front
};

}  // namespace app::outlook
