// Where the Outlook observer sends its changes of meetings: the meeting service's REST client puts an
// event's new data to its meeting or deletes the meeting. Both send their request and return at once;
// their answers are not the observer's business. Called on the observer's thread.
#pragma once

#include <memory>
#include <string>

#include "app/outlook/VTROutlookEvent.h"

namespace app::outlook {

class MeetingUpdater {
public:
    virtual ~MeetingUpdater() = default;

    // Sends the event's request data to the meeting with the identifier (decimal digits).
    virtual void updateProMeeting(const VTROutlookEventPtr& event, const std::string& meetingId) = 0;
    // Sends the deletion of the meeting with the identifier.
    virtual void deleteProMeeting(const std::string& meetingId) = 0;
};

using MeetingUpdaterPtr = std::shared_ptr<MeetingUpdater>;

}  // namespace app::outlook
