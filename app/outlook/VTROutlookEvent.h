// The application's record of one Outlook calendar event: what the meeting service needs to create or
// update a meeting for it, plus its location and plain-text body. Filled from Outlook's event window or
// its scripting interface, or made as the default for a new event. The dates it hands out are adjusted
// against "now" from the wall clock it was made with: an event under way starts two minutes from now, an
// all-day event ends a second before the next day. A plain value: filled on one thread, then read.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/user/VTRDateFormatter.h"

namespace app::outlook {

class VTROutlookEvent;
using VTROutlookEventPtr = std::shared_ptr<VTROutlookEvent>;

class VTROutlookEvent {
public:
    using Date = user::Date;
    // Microseconds since 1970-01-01 00:00:00 UTC.
    using WallClock = std::function<uint64_t()>;

    // The subject an empty one is stored as: the meeting service's product name.
    static constexpr char kDefaultSubject[] = "Palvo";
    // How far from now an event under way is handed out to start: 120 s.
    static constexpr std::chrono::seconds kUnderWayStartLead{120};
    // What an all-day event's stored end is handed out plus: one day less one second, 86399 s.
    static constexpr std::chrono::seconds kAllDayEndExtension{86399};
    // The length of a default event: one hour, 3600 s.
    static constexpr std::chrono::seconds kDefaultLength{3600};

    // eventType 0; every other field empty (none or NO).
    explicit VTROutlookEvent(WallClock wallClock = defaultWallClock());
    // A record for a new Outlook event: subject "Palvo", now to one hour later, empty body and location.
    static VTROutlookEventPtr createDefaultEvent(WallClock wallClock = defaultWallClock());

    const std::optional<std::string>& subject() const { return subject_; }
    // An empty text is stored as "Palvo"; none and any other text as given.
    void setSubject(std::optional<std::string> subject);
    // The stored start, or now + 120 s while the event is under way (started, real end still ahead).
    std::optional<Date> startDateTime() const;
    void setStartDateTime(std::optional<Date> start) { startDateTime_ = start; }
    // The stored end; for an all-day event with a handed-out start, the stored end + 86399 s.
    std::optional<Date> endDateTime() const;
    void setEndDateTime(std::optional<Date> end) { endDateTime_ = end; }
    bool isRecurring() const { return isRecurring_; }
    // Leaves eventType as it is.
    void setIsRecurring(bool recurring) { isRecurring_ = recurring; }
    bool isAllDayEvent() const { return isAllDayEvent_; }
    void setIsAllDayEvent(bool allDay) { isAllDayEvent_ = allDay; }
    const std::optional<std::string>& location() const { return location_; }
    void setLocation(std::optional<std::string> location) { location_ = std::move(location); }
    // 0 a single event, 1 a recurring series, 2 an event whose window offers to edit its series.
    int64_t eventType() const { return eventType_; }
    // Also makes the event recurring exactly for 1.
    void setEventType(int64_t eventType);
    const std::optional<std::string>& plainTextBody() const { return plainTextBody_; }
    void setPlainTextBody(std::optional<std::string> body) { plainTextBody_ = std::move(body); }

    // The end the event really has: for an all-day event the stored end + 86399 s, else the stored end.
    std::optional<Date> getRealEndDateTime() const;
    // A non-empty subject, a start, an end and a body (which may be empty).
    bool isValid() const;
    // NO for a recurring event; else whether both the start and the end lie before now.
    bool isInThePast() const;
    // Whether the end lies before the start; NO when either is missing.
    bool isEndBeforeStart() const;

    // The body of a meeting create or update request: "subject" (when there is one), "meetingType"
    // ("recurring" or "scheduled") and, for an event that is not recurring, "scheduledStartTime" and
    // "scheduledEndTime" in the service's date format (each only when there is one).
    nlohmann::json requestData() const;

private:
    static WallClock defaultWallClock();
    Date now() const;

    WallClock wallClock_;                       // gives "now"; never empty
    std::optional<std::string> subject_;        // none until set
    std::optional<Date> startDateTime_;         // as stored; none until set
    std::optional<Date> endDateTime_;           // as stored; none until set
    bool isRecurring_ = false;                  // part of a recurring series
    bool isAllDayEvent_ = false;                // lasts whole days
    std::optional<std::string> location_;       // none until set
    int64_t eventType_ = 0;                     // 0, 1 or 2, as eventType() says
    std::optional<std::string> plainTextBody_;  // none until set
};

}  // namespace app::outlook
