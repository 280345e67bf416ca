// Keeps the meetings of edited Outlook events in step: a thread of its own ("OutlookObserver") wakes every
// kInterval, asks Outlook for the organiser's events modified since the last completed pass, and puts each
// updatable event's data to its meeting or deletes the meeting of an event whose join link was removed,
// through the meeting updater. While Outlook is the front application a pass leaves the events alone.
// Owns its thread and shares its clock, calendar and updater. The thread holds no reference to the
// observer: releasing the observer stops the thread (leaving the saved date alone) and joins it.
// createThread, setApi, start and cancel are called on one thread (the main thread); every tick and pass
// runs on the observer's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/outlook/JoinLinkMarker.h"
#include "app/outlook/MeetingUpdater.h"
#include "app/outlook/ObserverCalendar.h"
#include "app/outlook/ObserverClock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/mainloop/MainLoop.h"

namespace app::outlook {

class VTROutlookObserverThread;
using VTROutlookObserverThreadPtr = std::unique_ptr<VTROutlookObserverThread>;

class VTROutlookObserverThread {
public:
    using Date = user::Date;
    // Outlook's event identifier to the identifier of the meeting this observer updated for it.
    using MonitoredEvents = std::map<int64_t, std::string>;

    static constexpr char kThreadName[] = "OutlookObserver";
    // The user defaults key of the date saved by cancel(true).
    static constexpr char kLastCheckedTimeKey[] = "outlookLastCheckedTime";
    // Between two ticks: 60 s; the first comes one interval after the loop starts.
    static constexpr std::chrono::seconds kInterval{60};
    // How much later than due the system may wake the thread for a tick, to serve it together with other
    // wake-ups: 6 s, the observer thread's timer slack. A tick later still (the machine stalled or slept)
    // runs once; the ticks it missed are skipped.
    static constexpr std::chrono::seconds kTolerance{6};
    // How far back the two unstarted operations look at ended events: ten days, 864000 s.
    static constexpr std::chrono::seconds kMonitorSpan{864000};

    // A new observer on Outlook of this desktop: the system's clocks, the scripting facade, the window
    // list (an event-window controller on mainLoop, not owned, which must outlive the observer), the
    // application's user defaults and the join links of the service's web host. Not started.
    static VTROutlookObserverThreadPtr createThread(platform::mainloop::MainLoop& mainLoop);
    // A new observer on the given clock, calendar and defaults, recognising join links by marker. Not
    // started.
    static VTROutlookObserverThreadPtr createThread(ObserverClockPtr clock, ObserverCalendarPtr calendar,
                                                    platform::defaults::UserDefaults defaults,
                                                    JoinLinkMarker marker);

    // Stops and joins a started thread; when cancel was not called, the saved date is left as it is.
    ~VTROutlookObserverThread();
    VTROutlookObserverThread(const VTROutlookObserverThread&) = delete;
    VTROutlookObserverThread& operator=(const VTROutlookObserverThread&) = delete;

    // The updater the passes send through; none until set, and a pass without one sends nothing.
    MeetingUpdaterPtr api() const;
    void setApi(MeetingUpdaterPtr api);

    // Starts the thread, which runs startLoop. Once only.
    void start();
    // Stops the observer: logs "Cancel called", saves lastCheckedTime under kLastCheckedTimeKey (save) or
    // removes the key, marks the observer cancelled and wakes its loop, which ends without a further
    // pass. Returns after a pass under way has ended, unless called on the observer's thread itself.
    void cancel(bool save);

    // The thread's work: gives the thread kTolerance as timer slack, sets lastCheckedTime from the saved
    // date (else now) and runs a tick every kInterval until cancelled.
    void startLoop();
    // One tick, under processingLock: false once the observer is cancelled (no pass then); otherwise runs
    // a pass and counts it when Outlook runs, and answers true.
    bool loopBody();
    // One pass over the events modified since lastCheckedTime; moves lastCheckedTime to the pass's start
    // only when every event was handled and Outlook was not in front. Observer's thread.
    void pollForChangedEvents();

    // Writes lastCheckedTime under kLastCheckedTimeKey.
    void saveLastCheckedDate() const;
    void removeLastCheckedDate() const;
    // The date saved under kLastCheckedTimeKey; none when there is none or it is no date.
    std::optional<Date> readLastCheckedDate() const;

    // Records the meetings of the updatable events that end at or after kMonitorSpan ago, replacing
    // entries; once only, after a query that was answered. Nothing calls it.
    void fillInitialMonitorList();
    // Deletes the meeting of each recorded event that Outlook definitely no longer has, and forgets the
    // events that ended over kMonitorSpan ago. A lookup without answer keeps its entry and ends the poll.
    // Nothing calls it.
    void pollForDeletedMeetingEvents();

    // None before the loop has started.
    std::optional<Date> lastCheckedTime() const;
    MonitoredEvents monitoredEvents() const;
    // The passes run.
    int32_t iteration() const { return iteration_; }
    bool initialized() const { return initialized_; }

private:
    // How one event of a pass went.
    enum class EventOutcome { kHandled, kOutlookSilent };

    VTROutlookObserverThread(ObserverClockPtr clock, ObserverCalendarPtr calendar,
                             platform::defaults::UserDefaults defaults, JoinLinkMarker marker);

    EventOutcome handleChangedEvent(const OutlookCalendarEvent& event, Date now);
    EventOutcome updateMeeting(const OutlookCalendarEvent& event, int64_t key);
    void deleteMeeting(int64_t key, const std::string& meetingId);
    // The monitored meeting of the event, if any.
    std::optional<std::string> monitoredMeeting(int64_t key) const;
    void setLastCheckedTime(Date date);
    static std::string textOf(Date date);

    const ObserverClockPtr clock_;                     // never null
    const ObserverCalendarPtr calendar_;               // never null
    const platform::defaults::UserDefaults defaults_;  // holds kLastCheckedTimeKey
    const JoinLinkMarker marker_;                      // recognises the service's join links

    std::mutex processingLock_;  // held for a whole tick, and taken by cancel to wait for one
    std::atomic<bool> cancelled_{false};
    std::atomic<std::thread::id> observerThreadId_{};  // the thread running startLoop; none before
    std::atomic<int32_t> iteration_{0};                // passes run
    std::atomic<bool> initialized_{false};             // set by fillInitialMonitorList

    mutable std::mutex propertyLock_;      // guards the three members below
    MeetingUpdaterPtr api_;                // null until set
    std::optional<Date> lastCheckedTime_;  // none before the loop has started
    MonitoredEvents monitoredEvents_;      // changed on the observer's thread only

    std::thread thread_;  // started by start(); joined by the destructor
};

}  // namespace app::outlook
