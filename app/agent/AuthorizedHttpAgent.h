// The application's one object over the library: builds an authorised HTTP session from the OAuth
// addresses and the persisted state, sends each request on it with a handler of the request's own (its
// response callback and whether it may sign in interactively), answers the library's requests for an
// authorisation code, and revokes the token. Lines for the user go to standard error ("ERROR: ",
// "INFO: ").
//
// Owns its library objects, the callback controller adapter (shared with the requests on their way) and
// the releaser thread. Library objects that it lets go (a rebuild, a revoke) are released on that thread,
// never on a library callback's thread nor on the main thread, which a delivery may be waiting for. A
// revoked authoriser and its sessions are kept until that revoke's own outcome, or 20 s on the main loop.
// The main loop must outlive the agent. Every member is safe on any thread: the members sit under one
// mutex, and the library is called outside it. Destroy it once the main loop has ended or no response is
// on its way.
#pragma once

#include <vantor/auth/IHttpAuthorizer.h>
#include <vantor/auth/IOAuthCodeGrantConsumer.h>
#include <vantor/auth/IOAuthCodeGrantSource.h>
#include <vantor/auth/IOAuthRevokeHandler.h>
#include <vantor/auth/custom/ICustomOAuthCodeGrantSource.h>
#include <vantor/foundation/RCode.h>
#include <vantor/http/EHttpMethod.h>
#include <vantor/http/IHttpSession.h>
#include <vantor/types/ITypes.h>
#include <vantor/types/RefPtr.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "app/agent/AgentObjects.h"
#include "app/agent/ApiCallbackControllerAdapter.h"
#include "app/agent/ObjectReleaser.h"
#include "app/agent/RevokeOutcome.h"
#include "platform/mainloop/MainLoop.h"

namespace app::agent {

class AuthorizedHttpAgent : public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    // How long a revoked authoriser and its sessions are kept when the revoke's outcome does not come.
    static constexpr std::chrono::seconds kRevokeKeep{20};
    // The time-out of every request: 20000 ms.
    static constexpr uint32_t kRequestTimeoutMs = 20000;

    // Empty: no library object yet. loop times the release of revoked objects.
    explicit AuthorizedHttpAgent(platform::mainloop::MainLoop& loop);
    // Lets no revoke outcome reach it from now on, then hands every library object to the releaser
    // thread and joins it.
    ~AuthorizedHttpAgent() override;
    AuthorizedHttpAgent(const AuthorizedHttpAgent&) = delete;
    AuthorizedHttpAgent& operator=(const AuthorizedHttpAgent&) = delete;

    // From the library, on the thread that starts the sign-in: keeps the consumer; then, when the
    // sign-in may be interactive, hands the address to the callback controller (which waits for the
    // main thread), else fails the grant with 2020. On the thread of a send the sending request decides;
    // on any other thread the sign-in is interactive when a request on its way allows it.
    void requestAuthorizationCode(const char* authorizationUri,
                                  vantor::auth::IOAuthCodeGrantConsumer* consumer) override;
    // The consumer's answer for an address of the sign-in pages: 2000 to go on, 2014 at the redirect
    // address. 2014 when no sign-in is in progress.
    virtual vantor::RCode inspectNavigation(const char* uri);
    // Ends the sign-in in progress with code (2028: the user gave up); nothing without one.
    virtual void grantAcquisitionFailure(vantor::RCode code);
    // From the library, through the handler of revoke id: the objects kept for that revoke go to the
    // releaser, then the outcome is printed. Not virtual: the handler reaches them on the library's
    // threads until this class's destructor cuts the link, when a subclass's part has gone already.
    void onRevokeReceived(uint64_t id);
    void onRevokeFailure(uint64_t id, vantor::types::IResult* failure);

    // Takes the adapter the callbacks go to. Before the first request.
    void setCallbackController(std::shared_ptr<ApiCallbackControllerAdapter> controller);

    // Builds the session, the code-grant source, the authoriser (restored from size bytes at authData,
    // none when size is 0) and the authorised session, in this order. Each object replaces its member
    // only when its step succeeded, so a failed step leaves its member and the later ones as they were.
    // False, with the step's "ERROR: " line, when a step fails.
    bool requestAuthorizedHttpAgent(const char* grantUri, const char* tokenUri, const char* revokeUri,
                                    const char* redirectUri, const void* authData, size_t authDataSize);
    // Sends one request (a body block only when size is above 0) with its own handler: callback hears
    // its one response or failure through the callback controller, silent when allowOAuth is false.
    // False, with an "ERROR: " line for a library failure, when it was not sent; no callback follows.
    bool requestAuthorizedResource(const char* uri, vantor::http::EHttpMethod method, const void* body,
                                   size_t size, bool allowOAuth, ResponseCallback callback);
    // The authoriser's persisted state, one reference for the caller; null without authoriser or state.
    vantor::types::IMemBlock* getPersistedAuthState();
    // Asks the authoriser to revoke its token, keeping it and its sessions until the outcome. False
    // without authoriser (nothing printed) and when the library refuses ("ERROR: No token present to
    // revoke.").
    bool revokeToken();

private:
    friend class AuthorizedHttpAgentTestPeer;

    struct PendingRevoke {
        AgentObjects objects;                 // the revoked authoriser and its sessions
        uint64_t id = 0;                      // the revoke's number in this agent, from 1
        platform::mainloop::TimerId timer{};  // releases them after kRevokeKeep; 0 while not started
    };

    // Whether a sign-in that starts now on this thread may be interactive.
    bool signInAllowedHere() const;
    // The objects of the revoke with id go to the releaser (its outcome, or its timer); nothing when they
    // went already.
    void releaseRevoke(uint64_t id);

    platform::mainloop::MainLoop& _loop;  // raw, not owned

    std::mutex _lock;  // guards every member below but the releaser
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantConsumer> _consumer;  // the sign-in in progress
    AgentObjects _objects;                                                   // empty until built
    std::shared_ptr<ApiCallbackControllerAdapter> _callbackController;       // null until set
    // Requests on their way that may sign in interactively; shared with their handlers.
    std::shared_ptr<std::atomic<int>> _interactiveRequests;
    std::deque<PendingRevoke> _revokes;  // oldest first
    uint64_t _revokeCount = 0;           // revokes started so far
    // How the revokes' handlers reach the agent; cut first as it goes.
    const std::shared_ptr<RevokeOutcome::Link> _revokeLink;

    ObjectReleaser _releaser;  // last: destroyed first, releasing what the destructor handed it
};

}  // namespace app::agent
