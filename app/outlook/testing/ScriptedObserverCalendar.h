// A calendar whose answers the test sets: whether Outlook runs and is in front, the answer of each query
// and of each lookup by identifier. It records the dates the queries asked from, and can hold the query
// for changed events until the test lets it go. Test code only; safe on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "app/outlook/ObserverCalendar.h"

namespace app::outlook::testing {

class ScriptedObserverCalendar : public ObserverCalendar {
public:
    // Bounds a query that never comes, on a machine busy with parallel tests.
    static constexpr std::chrono::seconds kSafetyBound{60};

    bool isOutlookRunning() override {
        const std::lock_guard<std::mutex> hold(lock_);
        return running_;
    }
    bool isOutlookTopmost() override {
        const std::lock_guard<std::mutex> hold(lock_);
        return topmost_;
    }
    Answer<Events> getMyEventsModifiedSinceDate(user::Date date) override {
        std::unique_lock<std::mutex> hold(lock_);
        modifiedQueries_.push_back(date);
        signal_.notify_all();
        signal_.wait(hold, [&] { return !held_; });
        return modified_;
    }
    Answer<Events> getMyEventsEndingBeforeDate(user::Date date) override {
        const std::lock_guard<std::mutex> hold(lock_);
        endingQueries_.push_back(date);
        return ending_;
    }
    Answer<OutlookCalendarEventPtr> getEventById(int64_t eventId) override {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto event = byId_.find(eventId);
        return event != byId_.end() ? event->second : Answer<OutlookCalendarEventPtr>::noValue();
    }

    void setRunning(bool running) {
        const std::lock_guard<std::mutex> hold(lock_);
        running_ = running;
    }
    void setTopmost(bool topmost) {
        const std::lock_guard<std::mutex> hold(lock_);
        topmost_ = topmost;
    }
    void setModified(Answer<Events> answer) {
        const std::lock_guard<std::mutex> hold(lock_);
        modified_ = std::move(answer);
    }
    void setEnding(Answer<Events> answer) {
        const std::lock_guard<std::mutex> hold(lock_);
        ending_ = std::move(answer);
    }
    // The answer to a lookup of eventId; events not set are "no value".
    void setById(int64_t eventId, Answer<OutlookCalendarEventPtr> answer) {
        const std::lock_guard<std::mutex> hold(lock_);
        byId_.insert_or_assign(eventId, std::move(answer));
    }
    // While held, the query for changed events waits.
    void hold(bool held) {
        const std::lock_guard<std::mutex> hold(lock_);
        held_ = held;
        signal_.notify_all();
    }
    // Waits until count queries for changed events have come in; false when not within the bound.
    bool awaitModifiedQueries(size_t count) {
        std::unique_lock<std::mutex> hold(lock_);
        return signal_.wait_for(hold, kSafetyBound, [&] { return modifiedQueries_.size() >= count; });
    }

    std::vector<user::Date> modifiedQueries() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return modifiedQueries_;
    }
    std::vector<user::Date> endingQueries() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return endingQueries_;
    }

private:
    mutable std::mutex lock_;         // guards the members below
    std::condition_variable signal_;  // signalled when a query comes in or the hold ends
    bool running_ = true;
    bool topmost_ = false;
    bool held_ = false;
    Answer<Events> modified_ = Answer<Events>::value({});
    Answer<Events> ending_ = Answer<Events>::value({});
    std::map<int64_t, Answer<OutlookCalendarEventPtr>> byId_;
    std::vector<user::Date> modifiedQueries_;  // the dates asked from, in order
    std::vector<user::Date> endingQueries_;
};

}  // namespace app::outlook::testing
