// The application's record of one meeting made on the meeting service: what the service answered, and
// the two texts that go into the Outlook event, the join link and the invitation text. The join link is
// "https://<web host>/join/<meeting id>", the web host being the service setting ServiceWebHost, which
// the Outlook side also looks for to recognise events that carry a meeting. The invitation's wording
// follows the audio type; for telephone audio it lists the dial-in numbers, the preferred ones (else the
// US ones) first. A plain value: the create agent fills it once, then it is read on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/VTRPhoneNumber.h"
#include "app/user/VTRDateFormatter.h"

namespace app::meeting {

class VTRMeeting {
public:
    using Date = user::Date;

    // meetingType: a new record, whose link and invitation are empty; and the one the create agent makes.
    static constexpr int64_t kMeetingTypeNone = 0;
    static constexpr int64_t kMeetingTypeWebHost = 2;
    // audioType: how attendees join the audio. None (0) reads as computer audio with dial-in numbers.
    static constexpr int64_t kAudioTypeNone = 0;
    static constexpr int64_t kAudioTypeVoip = 1;
    static constexpr int64_t kAudioTypePstn = 2;
    static constexpr int64_t kAudioTypeVoipAndPstn = 3;
    static constexpr int64_t kAudioTypePrivate = 4;

    // Meeting and audio type 0, the empty access code, nativeEndpointDisabled NO, no numbers, the other
    // properties none. webHost is "host" or "host:port", the join links' host.
    explicit VTRMeeting(std::string webHost);

    // "https://<web host>/join/<meetingId>"; the empty text without an identifier or for meeting type 0.
    std::string getJoinLink() const;
    // The invitation for the audio type, holding the join link; the empty text without an identifier or
    // for meeting type 0. Sorts phoneNumbers in place (stable, by VTRPhoneNumber::compare). A missing
    // access code or private message is written as the empty text.
    std::string getInvitationText();

    const std::optional<std::string>& subject() const { return subject_; }
    void setSubject(std::optional<std::string> subject) { subject_ = std::move(subject); }
    // Decimal digits, as the service answered.
    const std::optional<std::string>& meetingId() const { return meetingId_; }
    void setMeetingId(std::optional<std::string> meetingId) { meetingId_ = std::move(meetingId); }
    const std::optional<std::string>& accessCode() const { return accessCode_; }
    void setAccessCode(std::optional<std::string> accessCode) { accessCode_ = std::move(accessCode); }
    const std::optional<std::string>& privateMessage() const { return privateMessage_; }
    void setPrivateMessage(std::optional<std::string> message) { privateMessage_ = std::move(message); }
    int64_t meetingType() const { return meetingType_; }
    void setMeetingType(int64_t meetingType) { meetingType_ = meetingType; }
    int64_t audioType() const { return audioType_; }
    void setAudioType(int64_t audioType) { audioType_ = audioType; }
    const std::optional<Date>& startTime() const { return startTime_; }
    void setStartTime(std::optional<Date> start) { startTime_ = start; }
    const std::optional<Date>& endTime() const { return endTime_; }
    void setEndTime(std::optional<Date> end) { endTime_ = end; }
    // In the service's order until the first getInvitationText, sorted after it.
    const std::vector<VTRPhoneNumber>& phoneNumbers() const { return phoneNumbers_; }
    void setPhoneNumbers(std::vector<VTRPhoneNumber> numbers) { phoneNumbers_ = std::move(numbers); }
    // The account asks attendees to join from the browser that the invitation's header names.
    bool nativeEndpointDisabled() const { return nativeEndpointDisabled_; }
    void setNativeEndpointDisabled(bool disabled) { nativeEndpointDisabled_ = disabled; }

private:
    struct NumberLines;
    NumberLines sortedNumberLines();

    std::string webHost_;                        // the join links' host; set at construction
    std::optional<std::string> subject_;         // none until set
    std::optional<std::string> meetingId_;       // none until set
    std::optional<std::string> accessCode_;      // the empty text in a new record
    std::optional<std::string> privateMessage_;  // none until set
    int64_t meetingType_ = kMeetingTypeNone;
    int64_t audioType_ = kAudioTypeNone;
    std::optional<Date> startTime_;             // none until set
    std::optional<Date> endTime_;               // none until set
    std::vector<VTRPhoneNumber> phoneNumbers_;  // empty until set
    bool nativeEndpointDisabled_ = false;
};

}  // namespace app::meeting
