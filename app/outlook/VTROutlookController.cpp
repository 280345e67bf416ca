/*
 * Answers questions about Outlook's calendar for the app, and opens a new event by keyboard. Each
 * query builds a new OutlookApplication through getOutlook. Results are Answers in three states: a
 * value, no value, or no answer when a read failed. A read without an answer stops the query and
 * is passed on as no answer; a missing value is usually taken as a defined case.
 * createNewEventInOutlook sends its shortcuts only once Outlook's window is active.
 */
#include "app/outlook/VTROutlookController.h"

#include "app/core/AppLog.h"
#include "app/outlook/DesktopWait.h"
#include "app/outlook/VTRKeystroke.h"
#include "app/outlook/VTROutlookEventWindowController.h"
#include "platform/desktop/RunningApplications.h"
#include "platform/desktop/ScriptingObject.h"
#include "platform/desktop/WindowList.h"

namespace app::outlook {

namespace {

// Builds a new window list on each call and compares the owner of the active window with Outlook's
// owner name.
bool outlookIsActive() {
    return platform::desktop::WindowList(core::AppLog::sink()).activeWindow().ownerName ==
           VTROutlookEventWindowController::kOutlookOwnerName;
}

}  // namespace

// Asks whether any owner holds Outlook's scripting object. getRunningInstances asks the running
// applications for process ids under the same bundle id.
bool VTROutlookController::isOutlookRunning() {
    return platform::desktop::ScriptingObject::hasOwner(VTROutlookEventWindowController::kOutlookBundleId,
                                                        core::AppLog::sink());
}

std::vector<pid_t> VTROutlookController::getRunningInstances() {
    return platform::desktop::RunningApplications::processesFor(
        VTROutlookEventWindowController::kOutlookBundleId, core::AppLog::sink());
}

// A new application object for each call; the caller owns it for the length of its query.
std::unique_ptr<OutlookApplication> VTROutlookController::getOutlook() {
    return std::make_unique<OutlookApplication>();
}

VTROutlookController::Answer<VTROutlookController::Events> VTROutlookController::getMyEventsModifiedSinceDate(
    Date date) {
    // Both queries pass a key and a date to myEvents: this one the modification date, the other
    // below the end time.
    return myEvents(OutlookApplication::kModificationDateKey, date);
}

VTROutlookController::Answer<VTROutlookController::Events> VTROutlookController::getMyEventsEndingBeforeDate(
    Date date) {
    return myEvents(OutlookApplication::kEndTimeKey, date);
}

VTROutlookController::Answer<OutlookCalendarEventPtr> VTROutlookController::getEventById(int64_t eventId) {
    // Reads every calendar event and then each event's id in turn, one read per event until a
    // match.
    const Answer<Events> events = getOutlook()->calendarEvents();
    if (!events.hasValue()) {
        // When the list cannot be read, its missing or unanswered state is passed on in the
        // event's type.
        return events.withoutValue<OutlookCalendarEventPtr>();
    }
    // The search runs from the last event to the first, so with duplicate ids the later one in the
    // list is returned.
    for (auto event = events->rbegin(); event != events->rend(); ++event) {
        const Answer<int64_t> id = (*event)->id();
        // One id read without an answer ends the search, even if a later event would match; an
        // event without an id is skipped.
        if (id.isNoAnswer()) {
            return Answer<OutlookCalendarEventPtr>::noAnswer();
        }
        if (id.hasValue() && *id == eventId) {
            return Answer<OutlookCalendarEventPtr>::value(*event);
        }
    }
    // No event carries the id.
    return Answer<OutlookCalendarEventPtr>::noValue();
}

VTROutlookController::Answer<VTROutlookEventPtr> VTROutlookController::convertToVTROutlookEvent(
    const OutlookCalendarEvent& event) {
    // Each read is a round trip: the first without an answer ends the conversion.
    const auto record = std::make_shared<VTROutlookEvent>();
    const Answer<std::string> subject = event.subject();
    if (subject.isNoAnswer()) {
        return Answer<VTROutlookEventPtr>::noAnswer();
    }
    // Missing values are stored as empty optionals, not as failures.
    record->setSubject(subject.optional());
    const Answer<Date> start = event.startTime();
    if (start.isNoAnswer()) {
        return Answer<VTROutlookEventPtr>::noAnswer();
    }
    record->setStartDateTime(start.optional());
    const Answer<Date> end = event.endTime();
    if (end.isNoAnswer()) {
        return Answer<VTROutlookEventPtr>::noAnswer();
    }
    record->setEndDateTime(end.optional());
    const Answer<bool> allDay = event.allDayFlag();
    if (allDay.isNoAnswer()) {
        return Answer<VTROutlookEventPtr>::noAnswer();
    }
    // A missing all-day flag counts as false.
    record->setIsAllDayEvent(allDay.optional().value_or(false));
    // Type 0 unless the recurrence read below says the event recurs, which makes it 1; a missing
    // answer leaves 0.
    record->setEventType(0);
    const Answer<std::string> content = event.plainTextContent();
    if (content.isNoAnswer()) {
        return Answer<VTROutlookEventPtr>::noAnswer();
    }
    record->setPlainTextBody(content.optional());
    const Answer<bool> recurring = event.isRecurring();
    if (recurring.isNoAnswer()) {
        return Answer<VTROutlookEventPtr>::noAnswer();
    }
    if (recurring.optional().value_or(false)) {
        record->setEventType(1);
    }
    return Answer<VTROutlookEventPtr>::value(record);
}

// True only for an event that has not ended and whose content holds the marker. It must also be a
// single event, or an occurrence whose series does not carry the link itself. Any read without an
// answer gives false.
bool VTROutlookController::hasUpdatablePalvo(const OutlookCalendarEvent& event, const JoinLinkMarker& marker,
                                             Date now) {
    // An event without an end counts as not ended, as the time to a missing date is 0.
    const Answer<Date> end = event.endTime();
    if (end.isNoAnswer() || (end.hasValue() && *end < now)) {
        return false;
    }
    const Answer<std::string> content = event.plainTextContent();
    // Content that is missing or unread gives false, like content without the marker.
    if (!content.hasValue() || !marker.isIn(*content)) {
        return false;
    }
    const Answer<bool> occurrence = event.isOccurrence();
    if (occurrence.isNoAnswer()) {
        return false;
    }
    // A missing occurrence flag is treated as a single event, so the answer is true.
    if (!occurrence.optional().value_or(false)) {
        return true;
    }
    const Answer<OutlookCalendarEventPtr> master = event.master();
    if (!master.hasValue()) {
        // A master that was read but is missing gives true; one that could not be read gives
        // false.
        return !master.isNoAnswer();
    }
    // The series' event carries the link: its meeting is updated through the series, not this occurrence.
    const Answer<std::string> masterContent = (*master)->plainTextContent();
    // Example: an occurrence whose series' body also holds the link gives false, and one whose
    // series' body lacks it gives true.
    return !masterContent.isNoAnswer() && !(masterContent.hasValue() && marker.isIn(*masterContent));
}

bool VTROutlookController::hasUpdatablePalvo(const OutlookCalendarEvent& event,
                                             const JoinLinkMarker& marker) {
    // Uses the current system time truncated to milliseconds as the moment the end time is
    // compared against.
    return hasUpdatablePalvo(
        event, marker,
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

bool VTROutlookController::hasNoPalvoInvitation(const OutlookCalendarEvent& event,
                                                const JoinLinkMarker& marker) {
    // Missing or unread content must not count as a removed invitation: that would delete a live meeting.
    const Answer<std::string> content = event.plainTextContent();
    return content.hasValue() && !marker.isIn(*content);
}

VTROutlookController::Answer<std::string> VTROutlookController::getMeetingIdFromEvent(
    const OutlookCalendarEvent& event, const JoinLinkMarker& marker) {
    const Answer<std::string> content = event.plainTextContent();
    if (!content.hasValue()) {
        // Missing or unread content is passed on as it was read.
        return content;
    }
    const std::optional<std::string> meetingId = marker.meetingIdIn(*content);
    // Content without a meeting id in it gives no value, not a failure.
    return meetingId ? Answer<std::string>::value(*meetingId) : Answer<std::string>::noValue();
}

void VTROutlookController::createNewEventInOutlook(std::chrono::milliseconds activateWait) {
    const std::unique_ptr<OutlookApplication> outlook = getOutlook();
    // Activation is asked for first; the shortcuts below wait for its result.
    outlook->activate();
    // Logs Outlook's name, or whatever AppLog::text gives for a missing one.
    core::AppLog::write("%s", core::AppLog::text(outlook->name().optional()));
    // Keys go to whatever window is in front: sent to another application they would do harm there.
    if (!DesktopWait::until(activateWait, outlookIsActive)) {
        core::AppLog::line("Outlook did not come to the front: no new event opened");
        return;
    }
    // Four shortcuts in this order: calendar, today, new, then invite with Shift. Their send
    // results are not checked.
    VTRKeystroke::sendControlAndKey(kCalendarKeyCode);
    VTRKeystroke::sendControlAndKey(kTodayKeyCode);
    VTRKeystroke::sendControlAndKey(kNewKeyCode);
    VTRKeystroke::sendControlShiftAndKey(kInviteKeyCode);
}

VTROutlookController::Answer<VTROutlookController::Events> VTROutlookController::myEvents(const char* key,
                                                                                          Date date) {
    const std::unique_ptr<OutlookApplication> outlook = getOutlook();
    const Answer<std::string> organizer = outlook->defaultAccountEmailAddress();
    // The filter needs the default account's address as the organiser to match events against.
    if (!organizer.hasValue()) {
        // Without the organiser's address no event can be told to be the user's.
        return organizer.isNoAnswer() ? Answer<Events>::noAnswer() : Answer<Events>::value({});
    }
    // Events are filtered by the given key against the date and the organiser; the result is
    // returned as the application gives it.
    return outlook->filterCalendarEvents(key, date, *organizer);
}

}  // namespace app::outlook
