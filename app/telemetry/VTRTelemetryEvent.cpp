/*
 * Builds one telemetry event's JSON object. The constructor stamps the wall-clock moment, cut to
 * milliseconds, and a random UUID text. getData writes every property through setDictionaryValue,
 * so an unset text becomes JSON null.
 */
#include "app/telemetry/VTRTelemetryEvent.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/random/RandomUuid.h"

namespace app::telemetry {

VTRTelemetryEvent::VTRTelemetryEvent()
    : time_(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now())),
      eventId_(platform::random::makeRandomUuidText()) {}

nlohmann::json VTRTelemetryEvent::getData() const {
    // Formatted once so eventTime and actionDate carry the same text; a moment the formatter
    // cannot render leaves both null.
    const std::optional<std::string> time = user::VTRDateFormatter::stringFromDate(time_);
    nlohmann::json data = nlohmann::json::object();
    setDictionaryValue(type_, "eventType", data);
    setDictionaryValue(std::string(kVersion), "eventVersion", data);
    setDictionaryValue(time, "eventTime", data);
    setDictionaryValue(eventId_, "eventUniqueID", data);
    setDictionaryValue(std::string("true"), "isEventValid", data);
    setDictionaryValue(clientName_, "clientName", data);
    setDictionaryValue(hostName_, "hostName", data);
    setDictionaryValue(actionType_, "actionType", data);
    setDictionaryValue(time, "actionDate", data);
    setDictionaryValue(name_, "eventName", data);
    setDictionaryValue(source_, "eventSource", data);
    setDictionaryValue(code_, "eventCode", data);
    setDictionaryValue(message_, "eventMessage", data);
    return data;
}

void VTRTelemetryEvent::setDictionaryValue(const std::optional<std::string>& value, const std::string& key,
                                           nlohmann::json& dict) {
    // operator[] inserts the key or replaces its old value and leaves other keys alone; an empty
    // text is a present value and stays "".
    dict[key] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace app::telemetry
