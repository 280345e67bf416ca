/*
 * Runs the calendar observer. startLoop runs on its own thread and sleeps on the clock until each
 * due time or a cancel. loopBody then holds processingLock_ for the tick while
 * pollForChangedEvents asks Outlook for the events modified since lastCheckedTime_ and passes each
 * to handleChangedEvent. That updates or deletes a meeting through the updater and records
 * event-to-meeting pairs in monitoredEvents_. lastCheckedTime_ moves only after a pass in which
 * Outlook answered every read. cancel and the destructor set cancelled_ and wake the clock; cancel
 * also saves or removes the date and waits for a running pass. propertyLock_ guards the updater,
 * the date and the map, and is held only for short reads and writes, never across a calendar or
 * updater call.
 */
#include "app/outlook/VTROutlookObserverThread.h"

#include <cinttypes>
#include <utility>

#include "app/core/AppLog.h"
#include "app/core/ServiceSettings.h"
#include "app/outlook/ScriptingObserverCalendar.h"
#include "app/outlook/SystemObserverClock.h"
#include "app/outlook/VTROutlookController.h"
#include "platform/threads/ThreadName.h"
#include "platform/threads/TimerSlack.h"

namespace app::outlook {

namespace {

using core::AppLog;

// The first due time of the timer after now: ticks missed while the thread could not run are skipped.
ObserverClock::Uptime nextDue(ObserverClock::Uptime due, ObserverClock::Uptime now) {
    const ObserverClock::Uptime interval = VTROutlookObserverThread::kInterval;
    due += interval;
    if (due <= now) {
        // Worked example with the 60 s interval: a tick due at 120 whose pass ends at 320 first
        // gives 180, which is not after 320, so (320 - 180) / 60 + 1 = 3 intervals are added and
        // the next tick is due at 360; when now equals the candidate exactly one interval is
        // added, so the result is strictly after now.
        due += ((now - due) / interval + 1) * interval;
    }
    return due;
}

}  // namespace

VTROutlookObserverThreadPtr VTROutlookObserverThread::createThread(platform::mainloop::MainLoop& mainLoop) {
    // The service settings are read through the same defaults object that is then handed to the
    // observer, where it holds kLastCheckedTimeKey.
    platform::defaults::UserDefaults defaults(AppLog::sink());
    JoinLinkMarker marker(core::ServiceSettings::load(defaults).webHost());
    return createThread(std::make_shared<SystemObserverClock>(),
                        std::make_shared<ScriptingObserverCalendar>(mainLoop), std::move(defaults),
                        std::move(marker));
}

VTROutlookObserverThreadPtr VTROutlookObserverThread::createThread(ObserverClockPtr clock,
                                                                   ObserverCalendarPtr calendar,
                                                                   platform::defaults::UserDefaults defaults,
                                                                   JoinLinkMarker marker) {
    // new is needed because the constructor is private, out of reach of std::make_unique.
    return VTROutlookObserverThreadPtr(new VTROutlookObserverThread(std::move(clock), std::move(calendar),
                                                                    std::move(defaults), std::move(marker)));
}

VTROutlookObserverThread::VTROutlookObserverThread(ObserverClockPtr clock, ObserverCalendarPtr calendar,
                                                   platform::defaults::UserDefaults defaults,
                                                   JoinLinkMarker marker)
    : clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      defaults_(std::move(defaults)),
      marker_(std::move(marker)) {}

VTROutlookObserverThread::~VTROutlookObserverThread() {
    // An observer that was never started has no thread to stop or join.
    if (!thread_.joinable()) {
        return;
    }
    // An observer let go without cancel (its owner replaced it) must not go on updating meetings beside
    // its successor; the saved date stays for that successor.
    if (!cancelled_.exchange(true)) {
        AppLog::line("Observer released without cancel: stopping it");
        clock_->wake();
    }
    // The join comes after the flag is set and the clock woken, so the loop's wait returns and
    // loopBody sees the flag and ends the loop.
    thread_.join();
}

MeetingUpdaterPtr VTROutlookObserverThread::api() const {
    const std::lock_guard<std::mutex> hold(propertyLock_);
    return api_;
}

void VTROutlookObserverThread::setApi(MeetingUpdaterPtr api) {
    const std::lock_guard<std::mutex> hold(propertyLock_);
    api_ = std::move(api);
}

void VTROutlookObserverThread::start() {
    // The thread runs startLoop on this object, which the destructor's join keeps alive long
    // enough; assigning to a still joinable std::thread terminates the program, so start must not
    // be called twice.
    thread_ = std::thread(&VTROutlookObserverThread::startLoop, this);
}

void VTROutlookObserverThread::cancel(bool save) {
    AppLog::line("Cancel called");
    // The date is written before the flag is set, so it is lastCheckedTime as it stands now: a
    // pass still running may move lastCheckedTime afterwards, but the saved value stays the one
    // from before that pass.
    if (save) {
        saveLastCheckedDate();
    } else {
        removeLastCheckedDate();
    }
    // Set before the wake so that both the woken wait's predicate and loopBody's check see it.
    cancelled_ = true;
    clock_->wake();
    // A tick holds the lock throughout: taking it waits for a pass under way. The observer's own thread
    // holds it already.
    if (std::this_thread::get_id() != observerThreadId_.load()) {
        // The guard is released at once; it only blocks until loopBody returns, and the next
        // loopBody then sees cancelled_ and ends the loop.
        const std::lock_guard<std::mutex> waitForPass(processingLock_);
    }
}

void VTROutlookObserverThread::startLoop() {
    // Stored first so that cancel, when called from a pass on this thread, can recognise it.
    observerThreadId_ = std::this_thread::get_id();
    platform::threads::setCurrentThreadSystemName(kThreadName);
    AppLog::line("Starting observer thread");
    // A non-zero result is the platform's error code; the loop runs either way.
    if (const int error = platform::threads::setCurrentThreadTimerSlack(kTolerance)) {
        // The ticks then come on time, only with more wake-ups.
        AppLog::write("Observer thread keeps its timer slack: error %d", error);
    }
    // Taken before the date is read, so the first tick comes one interval after the loop starts.
    ObserverClock::Uptime due = clock_->uptime() + kInterval;
    // Without a saved date the first query starts from the loop's start, so events edited before
    // it are not sent.
    setLastCheckedTime(readLastCheckedDate().value_or(clock_->now()));
    AppLog::write("Last checked: %s", textOf(*lastCheckedTime()).c_str());
    for (;;) {
        // Returns at due, or as soon as cancelled_ is set and the clock is woken; loopBody then
        // decides whether to go on.
        clock_->waitUntil(due, [this] { return cancelled_.load(); });
        if (!loopBody()) {
            break;
        }
        // Derived from the previous due time, not from when the pass ended, so a pass's runtime
        // does not shift the schedule.
        due = nextDue(due, clock_->uptime());
    }
    AppLog::line("Stopping observer thread");
}

bool VTROutlookObserverThread::loopBody() {
    // Held for the whole tick so that cancel can wait for a pass by taking it.
    const std::lock_guard<std::mutex> tick(processingLock_);
    // Checked under the lock, so a cancel that came while the loop slept ends it without another
    // pass.
    if (cancelled_) {
        return false;
    }
    // When Outlook is not running no query is made and the pass is not counted.
    if (calendar_->isOutlookRunning()) {
        pollForChangedEvents();
        ++iteration_;
    }
    return true;
}

void VTROutlookObserverThread::pollForChangedEvents() {
    // Taken before the query, so an edit made while the pass runs is later than this time and is
    // found again by the next pass.
    const Date now = clock_->now();
    const ObserverClock::Uptime started = clock_->uptime();
    const ObserverCalendar::Answer<ObserverCalendar::Events> events =
        calendar_->getMyEventsModifiedSinceDate(lastCheckedTime().value_or(now));
    bool handledAll = false;
    if (calendar_->isOutlookTopmost()) {
        AppLog::line("Outlook is in front: changed events left for a later pass");
    } else if (events.isNoAnswer()) {
        // Moving on would lose the edits made before the failure.
        AppLog::line("Outlook gave no answer for the changed events: last checked time kept");
    } else {
        handledAll = true;
        // An answered query with no list counts as no events, so the date still moves.
        for (const OutlookCalendarEventPtr& event : events.optional().value_or(ObserverCalendar::Events())) {
            // Stops at the first unanswered read: events already sent stay sent and, since the
            // date is kept, the next pass sends them again with the rest.
            if (handleChangedEvent(*event, now) == EventOutcome::kOutlookSilent) {
                AppLog::line("Outlook stopped answering during the pass: last checked time kept");
                handledAll = false;
                break;
            }
        }
    }
    if (handledAll) {
        // Moves to the time from before the query, never to the end of the pass.
        setLastCheckedTime(now);
    }
    // The uptime difference is converted to seconds as a double for the log.
    const std::chrono::duration<double> runtime = clock_->uptime() - started;
    AppLog::write("Total Runtime for changed events: %g s", runtime.count());
}

void VTROutlookObserverThread::saveLastCheckedDate() const {
    const std::optional<Date> date = lastCheckedTime();
    // Before the loop has set a date nothing is written, and the key keeps whatever value it had.
    if (!date) {
        return;
    }
    const platform::prefs::PrefDate saved{date->time_since_epoch().count()};
    // A failed write is only logged; cancel carries on.
    if (!defaults_.set(kLastCheckedTimeKey, platform::prefs::PrefValue::date(saved))) {
        AppLog::write("Could not save %s", kLastCheckedTimeKey);
    }
}

void VTROutlookObserverThread::removeLastCheckedDate() const {
    // cancel(false) uses this, so the next loop starts from its own start time.
    if (!defaults_.remove(kLastCheckedTimeKey)) {
        AppLog::write("Could not remove %s", kLastCheckedTimeKey);
    }
}

std::optional<VTROutlookObserverThread::Date> VTROutlookObserverThread::readLastCheckedDate() const {
    const std::optional<platform::prefs::PrefValue> value = defaults_.object(kLastCheckedTimeKey);
    // A missing key and a stored value of another kind both yield no date.
    const platform::prefs::PrefDate* date = value ? value->asDate() : nullptr;
    if (date == nullptr) {
        return std::nullopt;
    }
    // utcMilliseconds is read as milliseconds since the epoch.
    return Date(std::chrono::milliseconds(date->utcMilliseconds));
}

void VTROutlookObserverThread::fillInitialMonitorList() {
    // initialized_ is set only after an answered query, so a call that got no answer can be
    // repeated.
    if (initialized_) {
        return;
    }
    AppLog::line("fillInitialMonitorList");
    const Date now = clock_->now();
    const ObserverCalendar::Answer<ObserverCalendar::Events> events =
        calendar_->getMyEventsEndingBeforeDate(now - kMonitorSpan);
    if (events.isNoAnswer()) {
        AppLog::line("Outlook gave no answer for the recent events: monitor list not filled");
        return;
    }
    for (const OutlookCalendarEventPtr& event : events.optional().value_or(ObserverCalendar::Events())) {
        // Only events the controller finds updatable at now are recorded.
        if (!VTROutlookController::hasUpdatablePalvo(*event, marker_, now)) {
            continue;
        }
        const ObserverCalendar::Answer<int64_t> key = event->id();
        const ObserverCalendar::Answer<std::string> meetingId =
            VTROutlookController::getMeetingIdFromEvent(*event, marker_);
        // An event with no readable identifier or no meeting identifier is left out without
        // stopping the fill.
        if (!key.hasValue() || !meetingId.hasValue()) {
            continue;
        }
        AppLog::write("Adding event %s (%" PRId64 ")", AppLog::text(event->subject().optional()), *key);
        // The lock is taken once per entry, and insert_or_assign replaces a meeting recorded
        // earlier for the same event.
        const std::lock_guard<std::mutex> hold(propertyLock_);
        monitoredEvents_.insert_or_assign(*key, *meetingId);
    }
    initialized_ = true;
}

void VTROutlookObserverThread::pollForDeletedMeetingEvents() {
    const Date now = clock_->now();
    // The new map is built from a copy, so the calendar is asked without propertyLock_ held, and
    // at the end it replaces monitoredEvents_ as a whole.
    MonitoredEvents kept;
    const MonitoredEvents monitored = monitoredEvents();
    for (auto entry = monitored.begin(); entry != monitored.end(); ++entry) {
        const auto& [key, meetingId] = *entry;
        const ObserverCalendar::Answer<OutlookCalendarEventPtr> event = calendar_->getEventById(key);
        // A definite "no such event" deletes the meeting, and the entry is also left out of kept.
        if (event.isNoValue()) {
            deleteMeeting(key, meetingId);
            continue;
        }
        const ObserverCalendar::Answer<Date> end =
            event.hasValue() ? (*event)->endTime() : ObserverCalendar::Answer<Date>::noAnswer();
        if (end.isNoAnswer()) {
            // Only a definite "no such event" deletes: the entries from here on stay as they are.
            AppLog::write("Outlook gave no answer looking up event %" PRId64 ": monitor list kept", key);
            // Copies the current entry and every later one unchanged.
            kept.insert(entry, monitored.end());
            break;
        }
        // An event without an end has not ended.
        if (!end.hasValue() || *end > now - kMonitorSpan) {
            kept.emplace(key, meetingId);
        }
    }
    const std::lock_guard<std::mutex> hold(propertyLock_);
    monitoredEvents_ = std::move(kept);
}

std::optional<VTROutlookObserverThread::Date> VTROutlookObserverThread::lastCheckedTime() const {
    const std::lock_guard<std::mutex> hold(propertyLock_);
    return lastCheckedTime_;
}

VTROutlookObserverThread::MonitoredEvents VTROutlookObserverThread::monitoredEvents() const {
    const std::lock_guard<std::mutex> hold(propertyLock_);
    return monitoredEvents_;
}

VTROutlookObserverThread::EventOutcome VTROutlookObserverThread::handleChangedEvent(
    const OutlookCalendarEvent& event, Date now) {
    const ObserverCalendar::Answer<int64_t> key = event.id();
    // An unanswered identifier read means Outlook stopped answering; the pass stops and keeps its
    // date.
    if (key.isNoAnswer()) {
        return EventOutcome::kOutlookSilent;
    }
    if (!key.hasValue()) {
        AppLog::line("Changed event without identifier: skipped");
        return EventOutcome::kHandled;
    }
    // hasUpdatablePalvo is given now; in the tests an event that has ended but still has its link
    // skips this branch and reaches the checks below.
    if (VTROutlookController::hasUpdatablePalvo(event, marker_, now)) {
        return updateMeeting(event, *key);
    }
    const std::optional<std::string> monitored = monitoredMeeting(*key);
    // A meeting is deleted only for an event this observer recorded; an event that loses its link
    // but was never updated changes nothing.
    if (VTROutlookController::hasNoPalvoInvitation(event, marker_)) {
        if (monitored) {
            deleteMeeting(*key, *monitored);
        }
        return EventOutcome::kHandled;
    }
    // Neither test held: a read may have gone unanswered, which must not pass for a handled event.
    const ObserverCalendar::Answer<std::string> content = event.plainTextContent();
    if (content.isNoAnswer()) {
        return EventOutcome::kOutlookSilent;
    }
    if (!content.hasValue() && monitored) {
        AppLog::write("Event %" PRId64 " has no content to read: meeting %s kept", *key, monitored->c_str());
    }
    return EventOutcome::kHandled;
}

VTROutlookObserverThread::EventOutcome VTROutlookObserverThread::updateMeeting(
    const OutlookCalendarEvent& event, int64_t key) {
    const ObserverCalendar::Answer<std::string> subject = event.subject();
    // Each read is checked for a missing answer before anything is sent, so a silent Outlook never
    // leads to a request built from partial data.
    if (subject.isNoAnswer()) {
        return EventOutcome::kOutlookSilent;
    }
    AppLog::write("Updating event %s (%" PRId64 ")", AppLog::text(subject.optional()), key);
    const ObserverCalendar::Answer<std::string> meetingId =
        VTROutlookController::getMeetingIdFromEvent(event, marker_);
    if (meetingId.isNoAnswer()) {
        return EventOutcome::kOutlookSilent;
    }
    if (!meetingId.hasValue()) {
        // Without an identifier there is no meeting to put to and nothing to record.
        AppLog::write("Event %" PRId64 " has no meeting identifier after its join link: skipped", key);
        return EventOutcome::kHandled;
    }
    const ObserverCalendar::Answer<VTROutlookEventPtr> record =
        VTROutlookController::convertToVTROutlookEvent(event);
    // A conversion result without a value, answered or not, counts as Outlook falling silent.
    if (!record.hasValue()) {
        return EventOutcome::kOutlookSilent;
    }
    // api() copies the pointer under the lock, so the update call runs without propertyLock_ held.
    if (const MeetingUpdaterPtr updater = api()) {
        updater->updateProMeeting(*record, *meetingId);
    } else {
        AppLog::line("No meeting client set: update not sent");
    }
    const std::lock_guard<std::mutex> hold(propertyLock_);
    // emplace leaves an existing entry alone: when an event's link changes from 111 to 112, the
    // update goes to 112 but 111 stays recorded, and a later removal of the link deletes 111; the
    // entry is recorded even when no updater is set.
    monitoredEvents_.emplace(key, *meetingId);
    return EventOutcome::kHandled;
}

void VTROutlookObserverThread::deleteMeeting(int64_t key, const std::string& meetingId) {
    AppLog::write("Found event to delete: %" PRId64 ", meeting id: %s", key, meetingId.c_str());
    if (const MeetingUpdaterPtr updater = api()) {
        updater->deleteProMeeting(meetingId);
    } else {
        AppLog::line("No meeting client set: deletion not sent");
    }
    const std::lock_guard<std::mutex> hold(propertyLock_);
    // The entry is forgotten whether or not a request was sent.
    monitoredEvents_.erase(key);
}

std::optional<std::string> VTROutlookObserverThread::monitoredMeeting(int64_t key) const {
    const std::lock_guard<std::mutex> hold(propertyLock_);
    const auto entry = monitoredEvents_.find(key);
    // Returns a copy of the identifier, so the caller keeps no reference into the map once the
    // lock is released.
    return entry != monitoredEvents_.end() ? std::optional<std::string>(entry->second) : std::nullopt;
}

void VTROutlookObserverThread::setLastCheckedTime(Date date) {
    const std::lock_guard<std::mutex> hold(propertyLock_);
    lastCheckedTime_ = date;
}

std::string VTROutlookObserverThread::textOf(Date date) {
    return AppLog::text(user::VTRDateFormatter::stringFromDate(date));
}

}  // namespace app::outlook
