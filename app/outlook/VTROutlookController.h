// The application's door to Outlook as a scripting target: whether it runs, its application object, the
// organiser's calendar events by Outlook's own filter, one event by identifier, an event turned into the
// application's record, the join-link tests (JoinLinkMarker) and the shortcuts that make Outlook open a
// new event's editor. Every read answers a value, "no value" or "no answer" (ScriptAnswer), so a caller
// can tell an empty answer from a failed one. No state: static members only, safe on any thread (the
// Outlook observer's thread runs the queries and tests, the main thread createNewEventInOutlook).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/outlook/JoinLinkMarker.h"
#include "app/outlook/OutlookApplication.h"
#include "app/outlook/OutlookCalendarEvent.h"
#include "app/outlook/VTROutlookEvent.h"

namespace app::outlook {

class VTROutlookController {
public:
    template <typename T>
    using Answer = platform::desktop::ScriptAnswer<T>;
    using Events = OutlookApplication::Events;
    using Date = user::Date;

    // How long createNewEventInOutlook waits for an Outlook window to become the active one: 1 s.
    static constexpr std::chrono::milliseconds kActivateWait{1000};
    // The ANSI key codes of the new-event shortcuts: Command+2, Command+T, Command+N, Command+Shift+I.
    static constexpr int kCalendarKeyCode = 19;
    static constexpr int kTodayKeyCode = 17;
    static constexpr int kNewKeyCode = 45;
    static constexpr int kInviteKeyCode = 34;

    VTROutlookController() = delete;

    // Whether Outlook's bus name has an owner.
    static bool isOutlookRunning();
    // The processes running Outlook, the name's owner first; empty when none.
    static std::vector<pid_t> getRunningInstances();
    // A new application object, at every call.
    static std::unique_ptr<OutlookApplication> getOutlook();

    // The default account's events modified at or after date.
    static Answer<Events> getMyEventsModifiedSinceDate(Date date);
    // The default account's events whose end is at or after date (despite the name).
    static Answer<Events> getMyEventsEndingBeforeDate(Date date);
    // The event whose identifier is eventId, searched from the calendar's end; "no value" when none has
    // it.
    static Answer<OutlookCalendarEventPtr> getEventById(int64_t eventId);

    // A new record of the event: subject (through the record's subject rule), start, end, all-day flag,
    // body, and event type 1 when recurring, else 0. A field the event lacks stays empty in the record;
    // "no answer" when any read got none.
    static Answer<VTROutlookEventPtr> convertToVTROutlookEvent(const OutlookCalendarEvent& event);

    // Whether the event's meeting is to be updated: the event has not ended (its end is now or later, or
    // it has none), its content holds the marker, and it is no occurrence whose series' content holds the
    // marker too. NO when a read needed got no answer, or the content is missing.
    static bool hasUpdatablePalvo(const OutlookCalendarEvent& event, const JoinLinkMarker& marker, Date now);
    static bool hasUpdatablePalvo(const OutlookCalendarEvent& event, const JoinLinkMarker& marker);
    // Whether the event's content was read and lacks the marker; NO for missing or unread content.
    static bool hasNoPalvoInvitation(const OutlookCalendarEvent& event, const JoinLinkMarker& marker);
    // The meeting identifier of the first join link in the event's content; "no value" when it holds
    // none or has no content.
    static Answer<std::string> getMeetingIdFromEvent(const OutlookCalendarEvent& event,
                                                     const JoinLinkMarker& marker);

    // Asks Outlook to come to the front, logs its name, waits up to activateWait for one of its windows
    // to be the active one, and then sends the four shortcuts that open a new event's editor. Sends
    // nothing, with a log line, when Outlook did not come to the front. Main thread.
    static void createNewEventInOutlook(std::chrono::milliseconds activateWait = kActivateWait);

private:
    static Answer<Events> myEvents(const char* key, Date date);
};

}  // namespace app::outlook
