// Creates one meeting on the meeting service for an Outlook event: POSTs the event's data to the meetings
// resource, then GETs the account's meeting settings, merges three of them into the create answer, makes
// the meeting record with its dial-in numbers, adds a "Create Meeting" telemetry event and ends with the
// owner's success or failure handler, or, given up by its owner at the create answer, its abandon handler.
// Every start ends in exactly one of them, each after the authorisation state was saved and after the
// optional completion handler.
//
// Made only through initWithHttpAgent (the requests' routes hold the agent until their answers). Holds its
// adapter, telemetry and handlers strongly. Main thread only: starts come from there and the adapter
// delivers both answers there. Serves one create at a time.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/api/VTRApiResponse.h"
#include "app/api/VTRError.h"
#include "app/core/ServiceSettings.h"
#include "app/meeting/VTRMeeting.h"
#include "app/outlook/VTROutlookEvent.h"

namespace app::agent {
class AuthorizedHttpAgentAdapter;
}
namespace app::telemetry {
class VTRTelemetry;
}

namespace app::rest {

class VTRCreateMeetingAgent;
using VTRCreateMeetingAgentPtr = std::shared_ptr<VTRCreateMeetingAgent>;

class VTRCreateMeetingAgent : public std::enable_shared_from_this<VTRCreateMeetingAgent> {
public:
    using SuccessHandler = std::function<void(meeting::VTRMeeting)>;
    using FailHandler = std::function<void(const api::VTRError&)>;
    using CompleteHandler = std::function<void()>;
    using WantedCheck = std::function<bool()>;

    static constexpr char kMeetingsPath[] = "/PLV/rest/v2/meetings";
    static constexpr char kSettingsPath[] = "/PLV/rest/v2/settings";

    // An agent sending through httpAgent to the API host of settings, whose meetings join on its web host.
    // No handlers, no telemetry.
    static VTRCreateMeetingAgentPtr initWithHttpAgent(
        std::shared_ptr<agent::AuthorizedHttpAgentAdapter> httpAgent, const core::ServiceSettings& settings);

    VTRCreateMeetingAgent(const VTRCreateMeetingAgent&) = delete;
    VTRCreateMeetingAgent& operator=(const VTRCreateMeetingAgent&) = delete;

    // Starts one create for event: empties callbackData and POSTs the event's request data, allowing an
    // interactive sign-in. A request the adapter refuses ends in failure at once, without a response.
    void startCreateMeetingCall(const outlook::VTROutlookEventPtr& event);
    // The create answer: an unsuccessful one, one without entries or one without a usable "meetingId"
    // ends in failure with it; otherwise it becomes callbackData and the settings are requested
    // (interactive unless the answer is silent), unless the owner's check says the create is no longer
    // wanted: it then ends in the abandon handler, its meeting left on the service. A refused settings
    // request ends in failure without a response.
    void createMeetingCallback(const api::VTRApiResponse& response);
    // The settings answer: an unsuccessful one, one that is no JSON object or one holding "errors" ends in
    // failure with it (the meeting stays on the service); otherwise its two preferred countries (from
    // "audio") and "nativeEndpointDisabled" replace those keys of callbackData (a missing value removes the
    // key), the meeting is made, the telemetry event added and sent, and the create ends in success.
    void getSettingsCallback(const api::VTRApiResponse& response);

    // The meeting record of a create answer merged with the settings: meeting type 2 on webHost; values of
    // another JSON type than expected count as missing. Never fails.
    static meeting::VTRMeeting parseMeeting(const nlohmann::json& data, const std::string& webHost);
    // The service's time: every ".000" removed, then the shared REST date format; none otherwise.
    static std::optional<user::Date> parseDateString(const std::optional<std::string>& text);

    // The three endings. Each first runs completeCallback. successCallback hands the meeting to the
    // success handler, else logs "No success handler set!". failureCallback logs "API call failed (error
    // %d): %@" (0 and "(null)" without a response, secret fields masked), then hands the error of
    // VTRErrors to the fail handler, else logs "No fail handler set!".
    void successCallback(meeting::VTRMeeting meeting);
    void failureCallback(const api::VTRApiResponse* response);
    // Saves the authorisation state, then runs the completion handler when one is set.
    void completeCallback();

    void setOnSuccess(SuccessHandler handler);
    void setOnFail(FailHandler handler);
    void setOnComplete(CompleteHandler handler);
    // Asked when a usable create answer has come: false gives the create up before the settings request,
    // which could start a sign-in of its own for a user who has signed out. None: always wanted.
    void setStillWanted(WantedCheck check);
    // The ending of a create given up, instead of success or failure, after completeCallback.
    void setOnAbandoned(CompleteHandler handler);
    std::shared_ptr<telemetry::VTRTelemetry> telemetry() const;
    void setTelemetry(std::shared_ptr<telemetry::VTRTelemetry> telemetry);
    // The running create's answer with the settings merged in; none before the create answer.
    std::optional<nlohmann::json> callbackData() const;
    const std::shared_ptr<agent::AuthorizedHttpAgentAdapter>& httpAgent() const { return httpAgent_; }

private:
    VTRCreateMeetingAgent(std::shared_ptr<agent::AuthorizedHttpAgentAdapter> httpAgent,
                          const core::ServiceSettings& settings);

    bool sendSettingsRequest(bool allowOAuth);

    const std::shared_ptr<agent::AuthorizedHttpAgentAdapter> httpAgent_;  // never null
    const std::string apiBase_;                                           // "https://<API host>"
    const std::string webHost_;                                           // the join links' host

    SuccessHandler onSuccess_;                            // empty until set
    FailHandler onFail_;                                  // empty until set
    CompleteHandler onComplete_;                          // empty until set
    WantedCheck stillWanted_;                             // empty until set
    CompleteHandler onAbandoned_;                         // empty until set
    std::shared_ptr<telemetry::VTRTelemetry> telemetry_;  // null until set
    std::optional<nlohmann::json> callbackData_;          // an object; none from each start to its answer
};

}  // namespace app::rest
