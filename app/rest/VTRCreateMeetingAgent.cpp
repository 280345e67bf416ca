/*
 * Implements the create-meeting agent. A POST of the event's data returns the create answer. When
 * that answer carries a usable identifier and the owner still wants the create, it is kept in
 * callbackData_ and followed by a GET of the account settings. The settings answer's preferred
 * countries and native-endpoint flag are merged into the kept answer, and parseMeeting turns the
 * result into the meeting handed to the success handler. Both request callbacks capture
 * shared_from_this, which keeps the agent alive until each answer arrives, and each ending runs
 * completeCallback before the owner's handler.
 */
#include "app/rest/VTRCreateMeetingAgent.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/agent/AuthorizedHttpAgentAdapter.h"
#include "app/api/VTRErrors.h"
#include "app/core/AppLog.h"
#include "app/rest/JsonValues.h"
#include "app/rest/MeetingId.h"
#include "app/telemetry/VTRTelemetry.h"

namespace app::rest {

namespace {

using agent::AuthorizedHttpAgentAdapter;
using core::AppLog;
using meeting::VTRMeeting;
using meeting::VTRPhoneNumber;

// The keys the settings answer adds to the create answer.
constexpr char kPreferredTollFreeCountry[] = "preferredTollFreeCountry";
constexpr char kPreferredTollCountry[] = "preferredTollCountry";
constexpr char kNativeEndpointDisabled[] = "nativeEndpointDisabled";

// The fraction of a second the service writes before the final Z, which the shared format lacks.
constexpr char kZeroMilliseconds[] = ".000";

// Pairs a service audio-type name with the meeting's audio-type constant; parseMeeting takes the
// first entry whose name matches.
struct AudioTypeName {
    const char* name;
    int64_t audioType;
};
// In the order they are tried, compared without regard to ASCII case.
constexpr AudioTypeName kAudioTypeNames[] = {
    {"private", VTRMeeting::kAudioTypePrivate},
    {"voip", VTRMeeting::kAudioTypeVoip},
    {"pstn", VTRMeeting::kAudioTypePstn},
    {"voipAndPstn", VTRMeeting::kAudioTypeVoipAndPstn},
};

// True only when both strings have the same length and agree character by character after folding
// A-Z to a-z; any other byte must match exactly. Example: "VOIP" against "voip" folds to equal and
// both end at 4, so the result is true.
bool equalsIgnoringCase(const std::string& text, const char* name) {
    size_t at = 0;
    for (; name[at] != '\0'; ++at) {
        // Here text is shorter than name, for example "voip" against "voipAndPstn", so there is no
        // match.
        if (at == text.size()) {
            return false;
        }
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[at]) != lower(name[at])) {
            return false;
        }
    }
    // Rejects text that continues past name, for example "pstnX" against "pstn".
    return at == text.size();
}

// Builds one number per object entry of audio's "phoneNumbers", in array order; a missing or
// non-array member gives an empty list.
std::vector<VTRPhoneNumber> phoneNumbersOf(const nlohmann::json& audio, const nlohmann::json& data) {
    std::vector<VTRPhoneNumber> numbers;
    const nlohmann::json* entries = memberOf(audio, "phoneNumbers");
    if (entries == nullptr || !entries->is_array()) {
        return numbers;
    }
    // The preferences are read from the merged answer's top level, not from audio, and only once
    // for all entries.
    const std::optional<std::string> preferredTollFree = textAt(data, kPreferredTollFreeCountry);
    const std::optional<std::string> preferredToll = textAt(data, kPreferredTollCountry);
    for (const nlohmann::json& entry : *entries) {
        // An entry that is no object has no number to dial.
        if (!entry.is_object()) {
            continue;
        }
        VTRPhoneNumber number;
        number.setCountryCode(textAt(entry, "country"));
        number.setNumber(textAt(entry, "displayNumber"));
        number.setTollFree(flagAt(entry, "tollFree"));
        // A toll-free number is compared with the toll-free preference and any other number with
        // the toll preference. Example: with toll-free "US" and toll "DE", a US toll-free number
        // and a DE toll number are preferred, but a US toll number is not.
        const std::optional<std::string>& preference = number.tollFree() ? preferredTollFree : preferredToll;
        // The comparison is exact and case-sensitive; a missing country or a missing preference
        // leaves the number not preferred.
        number.setPreferred(number.countryCode() && preference && *number.countryCode() == *preference);
        numbers.push_back(std::move(number));
    }
    return numbers;
}

// The settings value under key of from, or the key's removal when from lacks it.
void mergeValue(nlohmann::json& data, const char* key, const nlohmann::json* from) {
    // from is null when the settings answer has no "audio" object; the key is then removed, so no
    // value of the create answer survives the merge.
    const nlohmann::json* value = from != nullptr ? memberOf(*from, key) : nullptr;
    if (value != nullptr) {
        data[key] = *value;
    } else {
        data.erase(key);
    }
}

}  // namespace

// The constructor is private, and the request callbacks' shared_from_this needs shared ownership,
// so this is the way to make an agent.
VTRCreateMeetingAgentPtr VTRCreateMeetingAgent::initWithHttpAgent(
    std::shared_ptr<AuthorizedHttpAgentAdapter> httpAgent, const core::ServiceSettings& settings) {
    return VTRCreateMeetingAgentPtr(new VTRCreateMeetingAgent(std::move(httpAgent), settings));
}

VTRCreateMeetingAgent::VTRCreateMeetingAgent(std::shared_ptr<AuthorizedHttpAgentAdapter> httpAgent,
                                             const core::ServiceSettings& settings)
    : httpAgent_(std::move(httpAgent)),
      apiBase_("https://" + settings.apiHost()),
      webHost_(settings.webHost()) {}

void VTRCreateMeetingAgent::startCreateMeetingCall(const outlook::VTROutlookEventPtr& event) {
    // Clearing here makes callbackData() report none until this create's answer arrives.
    callbackData_.reset();
    const nlohmann::json data = event->requestData();
    // true allows an interactive sign-in, and the captured strong reference keeps the agent alive
    // until the adapter delivers the answer.
    const bool sent = httpAgent_->requestAuthorizedResource(
        apiBase_ + kMeetingsPath, AuthorizedHttpAgentAdapter::kPost, &data, true,
        [self = shared_from_this()](const api::VTRApiResponse& response) {
            self->createMeetingCallback(response);
        });
    if (!sent) {
        failureCallback(nullptr);
    }
}

void VTRCreateMeetingAgent::createMeetingCallback(const api::VTRApiResponse& response) {
    // An unsuccessful status, a missing body or an empty body all end here, and the response is
    // passed on so its error can be reported.
    if (!response.isSuccessful() || !response.response() || response.response()->empty()) {
        AppLog::line("API response string is empty");
        failureCallback(&response);
        return;
    }
    // Without an identifier the invitation would carry no join link; the service keeps its meeting, as
    // it does after the other failures.
    const nlohmann::json* meetingId = memberOf(*response.response(), "meetingId");
    // meetingIdOf gives none for unusable values, such as negative numbers or strings with
    // non-digits.
    if (meetingId == nullptr || !meetingIdOf(*meetingId)) {
        AppLog::line("API response has no meeting id");
        failureCallback(&response);
        return;
    }
    // Stored before the wanted check, so callbackData() holds the answer on the abandon path too.
    callbackData_ = *response.response();
    // An unset check counts as wanted.
    if (stillWanted_ && !stillWanted_()) {
        AppLog::write("Create of meeting %s given up by its owner: the meeting stays on the service",
                      meetingIdOf(*meetingId)->c_str());
        // As in the other endings, completeCallback runs before the owner's handler.
        completeCallback();
        if (onAbandoned_) {
            onAbandoned_();
        }
        return;
    }
    // A silent create answer turns off interactive sign-in for the settings request.
    if (!sendSettingsRequest(!response.silent)) {
        failureCallback(nullptr);
    }
}

void VTRCreateMeetingAgent::getSettingsCallback(const api::VTRApiResponse& response) {
    // An "errors" member counts as failure even when the status is successful.
    if (!response.isSuccessful() || !response.response() ||
        memberOf(*response.response(), "errors") != nullptr) {
        failureCallback(&response);
        return;
    }
    // Starts from the kept create answer, or from an empty object if none is kept.
    nlohmann::json data = callbackData_.value_or(nlohmann::json::object());
    const nlohmann::json& settings = *response.response();
    // objectAt gives null when "audio" is missing or is not an object, and both preferred
    // countries are then removed.
    const nlohmann::json* audio = objectAt(settings, "audio");
    mergeValue(data, kPreferredTollFreeCountry, audio);
    mergeValue(data, kPreferredTollCountry, audio);
    // Unlike the countries, this flag is taken from the settings' top level.
    mergeValue(data, kNativeEndpointDisabled, &settings);
    // Stored before success, so callbackData() shows the merged answer.
    callbackData_ = data;
    VTRMeeting meeting = parseMeeting(data, webHost_);
    if (telemetry_) {
        telemetry_->addEventWithName("Create Meeting", "API response", "API", std::string("Create Meeting"));
        telemetry_->sendReport();
    }
    successCallback(std::move(meeting));
}

VTRMeeting VTRCreateMeetingAgent::parseMeeting(const nlohmann::json& data, const std::string& webHost) {
    VTRMeeting meeting(webHost);
    // Set regardless of any "meetingType" in data.
    meeting.setMeetingType(VTRMeeting::kMeetingTypeWebHost);
    const nlohmann::json* meetingId = memberOf(data, "meetingId");
    meeting.setMeetingId(meetingId != nullptr ? meetingIdOf(*meetingId) : std::nullopt);
    meeting.setSubject(textAt(data, "subject"));
    meeting.setStartTime(parseDateString(textAt(data, "scheduledStartTime")));
    meeting.setEndTime(parseDateString(textAt(data, "scheduledEndTime")));
    // An empty object used in place of a missing or non-object "audio", so the lookups below find
    // nothing instead of touching null.
    static const nlohmann::json kNoAudio = nlohmann::json::object();
    const nlohmann::json* audioObject = objectAt(data, "audio");
    const nlohmann::json& audio = audioObject != nullptr ? *audioObject : kNoAudio;
    meeting.setAccessCode(textAt(audio, "accessCode"));
    meeting.setNativeEndpointDisabled(flagAt(data, kNativeEndpointDisabled));
    // A missing or unmatched type leaves the meeting's audio type as constructed; the tests expect
    // kAudioTypeNone.
    if (const std::optional<std::string> audioType = textAt(audio, "audioType")) {
        for (const AudioTypeName& entry : kAudioTypeNames) {
            if (equalsIgnoringCase(*audioType, entry.name)) {
                meeting.setAudioType(entry.audioType);
                break;
            }
        }
    }
    meeting.setPrivateMessage(textAt(audio, "privateMessage"));
    meeting.setPhoneNumbers(phoneNumbersOf(audio, data));
    return meeting;
}

std::optional<user::Date> VTRCreateMeetingAgent::parseDateString(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::string cleaned = *text;
    // Each search resumes at the erase position, so every occurrence is removed. Example:
    // "09.0000Z" becomes "090Z", which the formatter then rejects.
    for (size_t at = cleaned.find(kZeroMilliseconds); at != std::string::npos;
         at = cleaned.find(kZeroMilliseconds, at)) {
        // sizeof counts the terminating NUL, so subtracting 1 erases exactly four characters.
        cleaned.erase(at, sizeof(kZeroMilliseconds) - 1);
    }
    return user::VTRDateFormatter::dateFromString(cleaned);
}

void VTRCreateMeetingAgent::successCallback(VTRMeeting meeting) {
    completeCallback();
    if (!onSuccess_) {
        AppLog::line("No success handler set!");
        return;
    }
    onSuccess_(std::move(meeting));
}

void VTRCreateMeetingAgent::failureCallback(const api::VTRApiResponse* response) {
    completeCallback();
    // Guards the body access below when there is no response or no parsed body.
    const bool hasObject = response != nullptr && response->response();
    AppLog::write("API call failed (error %d): %s", response != nullptr ? response->returnCode : 0,
                  hasObject ? AppLog::maskSecrets(*response->response()).c_str() : "(null)");
    if (!onFail_) {
        AppLog::line("No fail handler set!");
        return;
    }
    // The response is passed through as given, including a null one.
    onFail_(api::VTRErrors::createErrorFromAPIResponse(response));
}

void VTRCreateMeetingAgent::completeCallback() {
    // The authorisation state is saved before the completion handler in every ending.
    httpAgent_->saveAuthData();
    if (onComplete_) {
        onComplete_();
    }
}

void VTRCreateMeetingAgent::setOnSuccess(SuccessHandler handler) {
    onSuccess_ = std::move(handler);
}

void VTRCreateMeetingAgent::setOnFail(FailHandler handler) {
    onFail_ = std::move(handler);
}

void VTRCreateMeetingAgent::setOnComplete(CompleteHandler handler) {
    onComplete_ = std::move(handler);
}

void VTRCreateMeetingAgent::setStillWanted(WantedCheck check) {
    stillWanted_ = std::move(check);
}

void VTRCreateMeetingAgent::setOnAbandoned(CompleteHandler handler) {
    onAbandoned_ = std::move(handler);
}

std::shared_ptr<telemetry::VTRTelemetry> VTRCreateMeetingAgent::telemetry() const {
    return telemetry_;
}

void VTRCreateMeetingAgent::setTelemetry(std::shared_ptr<telemetry::VTRTelemetry> telemetry) {
    telemetry_ = std::move(telemetry);
}

std::optional<nlohmann::json> VTRCreateMeetingAgent::callbackData() const {
    return callbackData_;
}

bool VTRCreateMeetingAgent::sendSettingsRequest(bool allowOAuth) {
    // Same strong capture as the create request; whether sign-in may start is left to the caller.
    return httpAgent_->requestAuthorizedResource(
        apiBase_ + kSettingsPath, AuthorizedHttpAgentAdapter::kGet, nullptr, allowOAuth,
        [self = shared_from_this()](const api::VTRApiResponse& response) {
            self->getSettingsCallback(response);
        });
}

}  // namespace app::rest
