/*
 * Forwards the three queries and the running test to VTROutlookController's static calls, which
 * share no state with this object. Only the front-window test uses the controller built on the
 * main loop.
 */
#include "app/outlook/ScriptingObserverCalendar.h"

#include "app/outlook/VTROutlookController.h"

namespace app::outlook {

// The controller is built here from the main loop, which is only borrowed, so the loop must
// already exist and outlive this object.
ScriptingObserverCalendar::ScriptingObserverCalendar(platform::mainloop::MainLoop& mainLoop)
    : outlookWindow_(mainLoop) {}

bool ScriptingObserverCalendar::isOutlookRunning() {
    return VTROutlookController::isOutlookRunning();
}

// The only call that depends on this object's state.
bool ScriptingObserverCalendar::isOutlookTopmost() {
    return outlookWindow_.isOutlookTopmost();
}

ScriptingObserverCalendar::Answer<ScriptingObserverCalendar::Events>
ScriptingObserverCalendar::getMyEventsModifiedSinceDate(user::Date date) {
    return VTROutlookController::getMyEventsModifiedSinceDate(date);
}

ScriptingObserverCalendar::Answer<ScriptingObserverCalendar::Events>
ScriptingObserverCalendar::getMyEventsEndingBeforeDate(user::Date date) {
    return VTROutlookController::getMyEventsEndingBeforeDate(date);
}

ScriptingObserverCalendar::Answer<OutlookCalendarEventPtr> ScriptingObserverCalendar::getEventById(
    int64_t eventId) {
    return VTROutlookController::getEventById(eventId);
}

}  // namespace app::outlook
