// A calendar event whose every property answers what the test set: a value, "no value" or "no answer",
// for the facade's tests without Outlook. Test code only; one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/outlook/OutlookCalendarEvent.h"

namespace app::outlook::testing {

class FakeOutlookCalendarEvent : public OutlookCalendarEvent {
public:
    template <typename T>
    static Answer<T> none() {
        return Answer<T>::noValue();
    }
    template <typename T>
    static Answer<T> failed() {
        return Answer<T>::noAnswer();
    }

    Answer<int64_t> id() const override { return id_; }
    Answer<std::string> subject() const override { return subject_; }
    Answer<user::Date> startTime() const override { return start_; }
    Answer<user::Date> endTime() const override { return end_; }
    Answer<bool> allDayFlag() const override { return allDay_; }
    Answer<std::string> plainTextContent() const override { return content_; }
    Answer<bool> isRecurring() const override { return recurring_; }
    Answer<bool> isOccurrence() const override { return occurrence_; }
    Answer<OutlookCalendarEventPtr> master() const override { return master_; }

    Answer<int64_t> id_ = Answer<int64_t>::value(1);
    Answer<std::string> subject_ = none<std::string>();
    Answer<user::Date> start_ = none<user::Date>();
    Answer<user::Date> end_ = none<user::Date>();
    Answer<bool> allDay_ = none<bool>();
    Answer<std::string> content_ = none<std::string>();
    Answer<bool> recurring_ = none<bool>();
    Answer<bool> occurrence_ = none<bool>();
    Answer<OutlookCalendarEventPtr> master_ = none<OutlookCalendarEventPtr>();
};

}  // namespace app::outlook::testing
