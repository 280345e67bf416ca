// A fixture for the Outlook observer without Outlook: the fake clock, the scripted calendar, the recording
// updater and user defaults in a private folder, with events made to order (FakeOutlookCalendarEvent) that
// the test changes between ticks. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/outlook/VTROutlookController.h"
#include "app/outlook/VTROutlookObserverThread.h"
#include "app/outlook/testing/FakeObserverClock.h"
#include "app/outlook/testing/FakeOutlookCalendarEvent.h"
#include "app/outlook/testing/RecordingMeetingUpdater.h"
#include "app/outlook/testing/ScriptedObserverCalendar.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"

namespace app::outlook::testing {

class OutlookObserverTest : public ::testing::Test {
protected:
    using Date = user::Date;
    using EventPtr = std::shared_ptr<FakeOutlookCalendarEvent>;
    using Request = RecordingMeetingUpdater::Request;

    static constexpr char kWebHost[] = "www.palvo.example";

    // An event of the organiser, ending a day after the clock's start, whose content carries the join link
    // of meetingId, or is body when meetingId is empty.
    static EventPtr event(int64_t id, const std::string& meetingId, const std::string& body = "Agenda") {
        auto made = std::make_shared<FakeOutlookCalendarEvent>();
        made->id_ = FakeOutlookCalendarEvent::Answer<int64_t>::value(id);
        made->subject_ = FakeOutlookCalendarEvent::Answer<std::string>::value("Event " + std::to_string(id));
        made->start_ = FakeOutlookCalendarEvent::Answer<Date>::value(FakeObserverClock::kStartDate +
                                                                     std::chrono::hours(23));
        made->end_ = FakeOutlookCalendarEvent::Answer<Date>::value(FakeObserverClock::kStartDate +
                                                                   std::chrono::hours(24));
        made->allDay_ = FakeOutlookCalendarEvent::Answer<bool>::value(false);
        made->recurring_ = FakeOutlookCalendarEvent::Answer<bool>::value(false);
        made->occurrence_ = FakeOutlookCalendarEvent::Answer<bool>::value(false);
        setLink(*made, meetingId, body);
        return made;
    }
    // Makes the content carry the join link of meetingId after body, or body alone when meetingId is empty.
    static void setLink(FakeOutlookCalendarEvent& event, const std::string& meetingId,
                        const std::string& body = "Agenda") {
        event.content_ = FakeOutlookCalendarEvent::Answer<std::string>::value(
            meetingId.empty() ? body : body + "\nhttps://" + std::string(kWebHost) + "/join/" + meetingId);
    }
    static void setEnd(FakeOutlookCalendarEvent& event, Date end) {
        event.end_ = FakeOutlookCalendarEvent::Answer<Date>::value(end);
    }
    // An answer of the events, in order.
    static ObserverCalendar::Answer<ObserverCalendar::Events> answer(const std::vector<EventPtr>& events) {
        return ObserverCalendar::Answer<ObserverCalendar::Events>::value({events.begin(), events.end()});
    }
    static Request put(const std::string& meetingId, const FakeOutlookCalendarEvent& event) {
        return {"PUT", meetingId,
                VTROutlookController::convertToVTROutlookEvent(event).optional().value()->requestData()};
    }
    static Request del(const std::string& meetingId) { return {"DELETE", meetingId, nullptr}; }

    // A new observer on the fixture's clock, calendar and defaults, with the recording updater set.
    VTROutlookObserverThreadPtr makeObserver() {
        VTROutlookObserverThreadPtr made =
            VTROutlookObserverThread::createThread(clock, calendar, defaults, JoinLinkMarker(kWebHost));
        made->setApi(updater);
        return made;
    }
    void saveDate(Date date) {
        ASSERT_TRUE(defaults.set(VTROutlookObserverThread::kLastCheckedTimeKey,
                                 platform::prefs::PrefValue::date({date.time_since_epoch().count()})));
    }
    std::optional<Date> savedDate() {
        const std::optional<platform::prefs::PrefValue> value =
            defaults.object(VTROutlookObserverThread::kLastCheckedTimeKey);
        if (!value || value->asDate() == nullptr) {
            return std::nullopt;
        }
        return Date(std::chrono::milliseconds(value->asDate()->utcMilliseconds));
    }

    platform::testing::FakeTree tree;
    platform::prefs::ScopedPrefsFolders folders{{tree.path("user"), tree.path("system"), "host1"}};
    platform::defaults::UserDefaults defaults{{}};
    std::shared_ptr<FakeObserverClock> clock = std::make_shared<FakeObserverClock>();
    std::shared_ptr<ScriptedObserverCalendar> calendar = std::make_shared<ScriptedObserverCalendar>();
    std::shared_ptr<RecordingMeetingUpdater> updater = std::make_shared<RecordingMeetingUpdater>();
};

}  // namespace app::outlook::testing
