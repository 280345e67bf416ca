// One usage event of the reports that VTRTelemetry posts, and its JSON object. Stamped with the moment
// and a new identifier when made; the other properties are texts that may be absent (written as JSON
// null). A plain value; used on the main thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "app/user/VTRDateFormatter.h"

namespace app::telemetry {

class VTRTelemetryEvent {
public:
    // The event format's version, in every event.
    static constexpr char kVersion[] = "1.3";

    // An event of this moment with a new identifier; its texts absent.
    VTRTelemetryEvent();

    // The event's object: "eventType", "eventVersion", "eventTime", "eventUniqueID", "isEventValid" (the
    // text "true"), "clientName", "hostName", "actionType", "actionDate" (the same text as "eventTime"),
    // "eventName", "eventSource", "eventCode" and "eventMessage"; an absent value as null.
    nlohmann::json getData() const;
    // Stores value under key in dict, or null when value is absent. dict must be an object.
    static void setDictionaryValue(const std::optional<std::string>& value, const std::string& key,
                                   nlohmann::json& dict);

    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& code() const { return code_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<std::string>& type() const { return type_; }
    const std::optional<std::string>& clientName() const { return clientName_; }
    const std::optional<std::string>& hostName() const { return hostName_; }
    const std::optional<std::string>& actionType() const { return actionType_; }
    const std::optional<std::string>& source() const { return source_; }
    void setName(std::optional<std::string> value) { name_ = std::move(value); }
    void setCode(std::optional<std::string> value) { code_ = std::move(value); }
    void setMessage(std::optional<std::string> value) { message_ = std::move(value); }
    void setType(std::optional<std::string> value) { type_ = std::move(value); }
    void setClientName(std::optional<std::string> value) { clientName_ = std::move(value); }
    void setHostName(std::optional<std::string> value) { hostName_ = std::move(value); }
    void setActionType(std::optional<std::string> value) { actionType_ = std::move(value); }
    void setSource(std::optional<std::string> value) { source_ = std::move(value); }

    const char* version() const { return kVersion; }
    user::Date time() const { return time_; }
    // None only when the system's random source failed.
    const std::optional<std::string>& eventId() const { return eventId_; }

private:
    std::optional<std::string> name_;
    std::optional<std::string> code_;  // the name again, for the service's event code
    std::optional<std::string> message_;
    std::optional<std::string> type_;
    std::optional<std::string> clientName_;
    std::optional<std::string> hostName_;
    std::optional<std::string> actionType_;
    std::optional<std::string> source_;
    user::Date time_;                     // when the event was made, on the wall clock
    std::optional<std::string> eventId_;  // a new UUID's text
};

}  // namespace app::telemetry
