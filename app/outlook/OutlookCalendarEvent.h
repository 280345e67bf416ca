// One event of Outlook's calendar as its scripting interface offers it: every property is read anew
// from Outlook at each call, and answers a value, "no value" (the event lacks it) or "no answer" (Outlook
// did not answer). Made by OutlookApplication (or by tests); shared, and safe on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/user/VTRDateFormatter.h"
#include "platform/desktop/ScriptAnswer.h"

namespace app::outlook {

class OutlookCalendarEvent;
using OutlookCalendarEventPtr = std::shared_ptr<const OutlookCalendarEvent>;

class OutlookCalendarEvent {
public:
    template <typename T>
    using Answer = platform::desktop::ScriptAnswer<T>;

    virtual ~OutlookCalendarEvent() = default;

    // Outlook's identifier of the event, the same at every pass.
    virtual Answer<int64_t> id() const = 0;
    virtual Answer<std::string> subject() const = 0;
    virtual Answer<user::Date> startTime() const = 0;
    virtual Answer<user::Date> endTime() const = 0;
    virtual Answer<bool> allDayFlag() const = 0;
    // The body as plain text.
    virtual Answer<std::string> plainTextContent() const = 0;
    virtual Answer<bool> isRecurring() const = 0;
    // Whether the event is one occurrence of a recurring series.
    virtual Answer<bool> isOccurrence() const = 0;
    // The event of the occurrence's series; "no value" when there is none.
    virtual Answer<OutlookCalendarEventPtr> master() const = 0;
};

}  // namespace app::outlook
