/*
 * Wraps Outlook's application object in a ScriptingObject built from one shared target, and turns
 * its answers into strings, a flag and lists of events. Each event gets its own
 * OutlookScriptingEvent that reuses the same target, so events use the same bus name, time-out and
 * log as the application. A missing answer is passed on unchanged instead of being turned into an
 * empty result.
 */
#include "app/outlook/OutlookApplication.h"

#include <memory>

#include "app/core/AppLog.h"
#include "app/outlook/OutlookScriptingEvent.h"
#include "app/outlook/VTROutlookEventWindowController.h"

namespace app::outlook {

namespace {

// The bundle id, the error name that means "no value", the 5 s time-out and the application's log
// sink; events() later reuses this target through object_.target().
platform::desktop::ScriptingObject::Target outlookTarget() {
    return {VTROutlookEventWindowController::kOutlookBundleId, OutlookApplication::kNoValueError,
            OutlookApplication::kCallTimeout, core::AppLog::sink()};
}

}  // namespace

OutlookApplication::OutlookApplication() : object_(outlookTarget(), kPath, kInterface) {}

OutlookApplication::Answer<std::string> OutlookApplication::name() const {
    return object_.text("Name");
}

OutlookApplication::Answer<std::string> OutlookApplication::defaultAccountEmailAddress() const {
    // First round trip: the account's object path. If it is absent, that same Answer is returned
    // as is, since both sides are strings.
    const Answer<std::string> account = object_.objectPath("DefaultAccount");
    if (!account.hasValue()) {
        return account;
    }
    // Second round trip, on a temporary object at the account's path that uses the account
    // interface.
    return platform::desktop::ScriptingObject(object_.target(), *account, kAccountInterface)
        .text("EmailAddress");
}

bool OutlookApplication::activate() const {
    // No arguments and no reply are used; only whether the call got an answer counts.
    return object_.call("Activate", nullptr, nullptr).hasValue();
}

OutlookApplication::Answer<OutlookApplication::Events> OutlookApplication::calendarEvents() const {
    return events(object_.callForObjects("CalendarEvents", nullptr));
}

OutlookApplication::Answer<OutlookApplication::Events> OutlookApplication::filterCalendarEvents(
    const std::string& key, user::Date since, const std::string& organizer) const {
    // The date's count since the epoch goes as the int64 member of the "(sxs)" tuple, between the
    // key and the organiser.
    const auto milliseconds = static_cast<gint64>(since.time_since_epoch().count());
    return events(object_.callForObjects(
        "FilterCalendarEvents", g_variant_new("(sxs)", key.c_str(), milliseconds, organizer.c_str())));
}

OutlookApplication::Answer<OutlookApplication::Events> OutlookApplication::events(
    const Answer<std::vector<std::string>>& paths) const {
    // An absent path list stays absent and is converted to the events' type, so callers can tell
    // it apart from an empty calendar.
    if (!paths.hasValue()) {
        return paths.withoutValue<Events>();
    }
    Events out;
    // One event per path, in the order of the paths. An empty list gives an empty Events value,
    // not an absent one.
    for (const std::string& path : *paths) {
        out.push_back(std::make_shared<OutlookScriptingEvent>(object_.target(), path));
    }
    return Answer<Events>::value(std::move(out));
}

}  // namespace app::outlook
