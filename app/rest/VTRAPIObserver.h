// Receiver of the REST client's sign-in outcomes and of the create flow's finished meetings: the
// signed-in view. Called on the main thread.
#pragma once

#include <memory>
#include <optional>

#include "app/api/VTRError.h"
#include "app/meeting/VTRMeeting.h"
#include "app/user/VTRUser.h"

namespace app::rest {

class VTRAPIObserver {
public:
    virtual ~VTRAPIObserver() = default;

    // The outcome of a sign-in: a user and no error on success, no user and an error on failure; silent
    // asks not to show the error.
    virtual void onGetProUser(const std::optional<user::VTRUser>& user,
                              const std::optional<api::VTRError>& error, bool silent) = 0;
    // A meeting the create flow made, to paste into Outlook's event. Not sent by the REST client.
    virtual void addInivitationToOutlook(meeting::VTRMeeting meeting) = 0;
};

using VTRAPIObserverPtr = std::shared_ptr<VTRAPIObserver>;

}  // namespace app::rest
