/*
 * Implements the agent over the library. A four-step build replaces the old objects one step at a
 * time. Each send carries a thread-local mark that tells a synchronous code request which request
 * asked. Each revoke's objects wait in a pending list until its outcome, or a main-loop timer,
 * hands them to the releaser. Shared members are read or swapped under _lock, and every library
 * call is made on local copies outside it, so a library callback that re-enters the agent on the
 * same thread never meets a held mutex.
 */
#include "app/agent/AuthorizedHttpAgent.h"

#include <vantor/auth/Auth.h>
#include <vantor/auth/custom/AuthCustom.h>
#include <vantor/auth/http/AuthHttp.h>
#include <vantor/http/Http.h>
#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/http/IHttpRequest.h>

#include <cstdio>
#include <utility>

#include "app/agent/ResourceRequestHandler.h"

namespace app::agent {

namespace {

using vantor::types::RefPtr;

// Success here is any code that isError does not flag, so non-error codes other than the plain
// success code also count.
bool succeeded(vantor::RCode code) {
    return !vantor::foundation::isError(static_cast<int>(code));
}

// Set while this thread sends a request of an agent: the library asks for a code synchronously on the
// sending thread, and that request alone decides whether the sign-in may be interactive.
struct SendMark {
    const AuthorizedHttpAgent* agent = nullptr;  // null while no send runs on this thread
    bool allowOAuth = false;
};
// Thread-local, so a send on one thread never changes what a code request on another thread sees.
// Each thread starts with a null agent, which sends signInAllowedHere to the shared counter.
thread_local SendMark tSending;

class ScopedSendMark {
public:
    // Saves the thread's previous mark and restores it on destruction, so a send that starts while
    // another is marked on this thread leaves the outer mark in place once it returns.
    ScopedSendMark(const AuthorizedHttpAgent* agent, bool allowOAuth) : saved_(tSending) {
        tSending = {agent, allowOAuth};
    }
    ~ScopedSendMark() { tSending = saved_; }
    ScopedSendMark(const ScopedSendMark&) = delete;
    ScopedSendMark& operator=(const ScopedSendMark&) = delete;

private:
    const SendMark saved_;
};

}  // namespace

// The counter and the revoke link are shared pointers because request handlers and revoke outcomes
// take their own references to them. The counter starts at zero interactive requests.
AuthorizedHttpAgent::AuthorizedHttpAgent(platform::mainloop::MainLoop& loop)
    : _loop(loop),
      _interactiveRequests(std::make_shared<std::atomic<int>>(0)),
      _revokeLink(std::make_shared<RevokeOutcome::Link>(*this)) {}

// The link is cut first so no revoke outcome calls releaseRevoke while members are taken apart.
// Everything is moved out under the lock and released outside it. Each pending timer is cancelled
// so it cannot call releaseRevoke on this agent later, and resetting the adapter leaves any later
// sign-in request with no controller.
AuthorizedHttpAgent::~AuthorizedHttpAgent() {
    _revokeLink->cut();
    std::deque<PendingRevoke> revokes;
    AgentObjects objects;
    RefPtr<vantor::auth::IOAuthCodeGrantConsumer> consumer;
    {
        std::lock_guard<std::mutex> hold(_lock);
        revokes.swap(_revokes);
        objects = std::move(_objects);
        consumer = std::move(_consumer);
        _callbackController.reset();
    }
    for (PendingRevoke& revoke : revokes) {
        _loop.cancelTimer(revoke.timer);
        _releaser.release(std::move(revoke.objects));
    }
    _releaser.release(std::move(objects));
}

// The consumer is stored before the interactivity check because grantAcquisitionFailure reads it
// from _consumer, so a refused sign-in is ended through that same path. An allowed one hands the
// address to the adapter outside the lock, since the adapter waits for the main thread.
void AuthorizedHttpAgent::requestAuthorizationCode(const char* authorizationUri,
                                                   vantor::auth::IOAuthCodeGrantConsumer* consumer) {
    std::shared_ptr<ApiCallbackControllerAdapter> controller;
    {
        std::lock_guard<std::mutex> hold(_lock);
        _consumer.reset(consumer);
        controller = _callbackController;
    }
    if (!signInAllowedHere()) {
        // The code the library expects for a sign-in that may not be interactive.
        grantAcquisitionFailure(vantor::kRCodeUnexpected);
        return;
    }
    if (controller) {
        controller->receiveOAuthRequest(authorizationUri);
    } else {
        std::fprintf(stderr, "ERROR: Missing web view when requesting auth code.\n");
    }
}

// The consumer is copied under the lock and asked outside it, so it may call back into the agent
// without meeting a held mutex.
vantor::RCode AuthorizedHttpAgent::inspectNavigation(const char* uri) {
    RefPtr<vantor::auth::IOAuthCodeGrantConsumer> consumer;
    {
        std::lock_guard<std::mutex> hold(_lock);
        consumer = _consumer;
    }
    return consumer.get() != nullptr ? consumer->inspectNavigation(uri) : vantor::kRCodeEnd;
}

void AuthorizedHttpAgent::grantAcquisitionFailure(vantor::RCode code) {
    RefPtr<vantor::auth::IOAuthCodeGrantConsumer> consumer;
    {
        std::lock_guard<std::mutex> hold(_lock);
        consumer = _consumer;
    }
    if (consumer.get() != nullptr) {
        consumer->grantAcquisitionFailure(code);
    }
}

// Releasing first means a revoke whose timer already fired still prints its outcome: releaseRevoke
// finds nothing and returns.
void AuthorizedHttpAgent::onRevokeReceived(uint64_t id) {
    releaseRevoke(id);
    std::fprintf(stderr, "INFO: Token successfully removed.\n");
}

void AuthorizedHttpAgent::onRevokeFailure(uint64_t id, vantor::types::IResult* failure) {
    releaseRevoke(id);
    if (failure != nullptr) {
        // A null text must not reach printf, whatever the result promises.
        std::fprintf(stderr, "ERROR: Failure when revoking token. Code: %i Reason: %s\n",
                     static_cast<int>(failure->code()),
                     failure->reason() != nullptr ? failure->reason() : "(null)");
    } else {
        std::fprintf(stderr, "ERROR: Unknown failure when revoking token.\n");
    }
}

void AuthorizedHttpAgent::setCallbackController(std::shared_ptr<ApiCallbackControllerAdapter> controller) {
    std::lock_guard<std::mutex> hold(_lock);
    _callbackController = std::move(controller);
}

// Example: when the authoriser step fails, the new session and source already sit in _objects and
// the ones they replaced go to the releaser, while the old authoriser and authorised session stay
// in place. Later steps use built's objects, not _objects, so each new object is made over this
// call's own session and source.
bool AuthorizedHttpAgent::requestAuthorizedHttpAgent(const char* grantUri, const char* tokenUri,
                                                     const char* revokeUri, const char* redirectUri,
                                                     const void* authData, size_t authDataSize) {
    // Each step's object replaces its member only once the step succeeded.
    AgentObjects built;
    AgentObjects replaced;
    // Moves the member's current object into previous and copies the new one in, under the lock.
    // Copying rather than moving keeps built's reference for the next step, and the old object is
    // let go later by the releaser, never inside the lock.
    const auto adopt = [this](auto& member, const auto& made, auto& previous) {
        std::lock_guard<std::mutex> hold(_lock);
        previous = std::move(member);
        member = made;
    };
    // Prints line, whose one %d takes the code, and hands the objects replaced by steps that
    // already succeeded to the releaser. The references in built are dropped on this thread when
    // the method returns.
    const auto fail = [this, &replaced](const char* line, vantor::RCode code) {
        std::fprintf(stderr, line, static_cast<int>(code));
        _releaser.release(std::move(replaced));
        return false;
    };

    vantor::RCode code = vantor::http::createHttpSession(built.session.ref());
    if (!succeeded(code)) {
        return fail("ERROR: Failed to create an HTTP session (%d).\n", code);
    }
    adopt(_objects.session, built.session, replaced.session);

    // Passes this agent as the custom source, whose requestAuthorizationCode override the library
    // calls when it needs a code.
    code = vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(this, built.grantSource.ref());
    if (!succeeded(code)) {
        return fail("ERROR: Failed to create a custom OAuth code grant source adapter (%d).\n", code);
    }
    adopt(_objects.grantSource, built.grantSource, replaced.grantSource);

    // A size of 0 passes a null pointer instead of authData, so the authoriser starts with no
    // persisted state.
    code = vantor::auth::createOAuthCodeGrantAuthorizer(
        built.session.get(), grantUri, tokenUri, revokeUri, redirectUri, vantor::auth::eRedirectModeNormal,
        nullptr, authDataSize > 0 ? authData : nullptr, authDataSize, built.grantSource.get(),
        built.authorizer.ref());
    if (!succeeded(code)) {
        return fail("ERROR: Failed to create an OAuth code grant authorizer (%d).\n", code);
    }
    adopt(_objects.authorizer, built.authorizer, replaced.authorizer);

    code = vantor::auth::http::createAuthorizedHttpSession(built.authorizer.get(),
                                                           built.authorizedSession.ref());
    if (!succeeded(code)) {
        return fail("ERROR: Failed to create an authorized HTTP session (%d).\n", code);
    }
    adopt(_objects.authorizedSession, built.authorizedSession, replaced.authorizedSession);
    // Only now are all the replaced objects let go, on the releaser thread rather than the calling
    // one.
    _releaser.release(std::move(replaced));
    return true;
}

bool AuthorizedHttpAgent::requestAuthorizedResource(const char* uri, vantor::http::EHttpMethod method,
                                                    const void* body, size_t size, bool allowOAuth,
                                                    ResponseCallback callback) {
    RefPtr<vantor::http::IHttpRequest> request;
    vantor::RCode code = vantor::http::createRequest(request.ref());
    if (!succeeded(code)) {
        std::fprintf(stderr, "ERROR: Failed to create an HTTP request (%d).\n", static_cast<int>(code));
        return false;
    }
    request->setMethod(method);
    code = request->setAbsoluteUri(uri);
    if (!succeeded(code)) {
        std::fprintf(stderr, "ERROR: Failed to set the address of an HTTP request (%d).\n",
                     static_cast<int>(code));
        return false;
    }
    if (size != 0) {
        code = request->addBodyBlock(body, size);
        if (!succeeded(code)) {
            std::fprintf(stderr, "ERROR: Failed to add data to http request (%d).\n", static_cast<int>(code));
            return false;
        }
    }

    RefPtr<vantor::http::IHttpSession> session;
    std::shared_ptr<ApiCallbackControllerAdapter> controller;
    {
        std::lock_guard<std::mutex> hold(_lock);
        session = _objects.authorizedSession;
        controller = _callbackController;
    }
    // With no authorised session built yet, it returns false without printing a line; the request
    // built above is simply dropped.
    if (!session) {
        return false;
    }
    // The handler gets the controller copied under the lock, the shared counter of interactive
    // requests and allowOAuth, and the callback is moved into it.
    const std::shared_ptr<ResourceRequestHandler> handler = ResourceRequestHandler::create(
        std::move(controller), _interactiveRequests, std::move(callback), allowOAuth);
    RefPtr<vantor::http::IHttpActiveRequest> active;
    {
        // The mark covers only the send call, because the library asks for a code synchronously on
        // this thread during it. After the block, the thread's previous mark is back.
        const ScopedSendMark mark(this, allowOAuth);
        code = session->sendSimpleRequest(request.get(), kRequestTimeoutMs, nullptr, handler.get(),
                                          active.ref());
    }
    if (!succeeded(code)) {
        // The handler is abandoned before false is returned, matching the rule that no callback
        // follows a request that was not sent.
        handler->abandon();
        std::fprintf(stderr, "ERROR: Failed to send a simple HTTP request (%d).\n", static_cast<int>(code));
        return false;
    }
    // Letting go of the handle would end the request.
    handler->keep(std::move(active));
    return true;
}

// Copies the authoriser under the lock and asks it outside. The block the library fills is
// returned as it stands, carrying the caller's one reference, or null when the call does not
// succeed.
vantor::types::IMemBlock* AuthorizedHttpAgent::getPersistedAuthState() {
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    {
        std::lock_guard<std::mutex> hold(_lock);
        authorizer = _objects.authorizer;
    }
    if (!authorizer) {
        return nullptr;
    }
    vantor::types::IMemBlock* state = nullptr;
    return succeeded(authorizer->getPersistentState(state)) ? state : nullptr;
}

// Example: the first revoke gets id 1. Its entry holds a copy of _objects, so the authoriser and
// its sessions stay alive even if a rebuild replaces them before the outcome.
bool AuthorizedHttpAgent::revokeToken() {
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    uint64_t id = 0;
    RevokeOutcome* outcome = nullptr;
    {
        std::lock_guard<std::mutex> hold(_lock);
        if (!_objects.authorizer) {
            return false;
        }
        authorizer = _objects.authorizer;
        // Kept before the call: the outcome may arrive on another thread before revoke returns.
        id = ++_revokeCount;
        _revokes.push_back(PendingRevoke{_objects, id, 0});
        outcome = RevokeOutcome::make(_revokeLink, id);
    }
    // On refusal, the outcome made above is dropped and the entry pushed above is released at
    // once.
    if (!succeeded(authorizer->revoke(outcome))) {
        outcome->drop();
        std::fprintf(stderr, "ERROR: No token present to revoke.\n");
        releaseRevoke(id);
        return false;
    }
    // The timer starts only after revoke returned, so the outcome may already have come and erased
    // the entry. The search below then finds no id, outcomeCame stays true and the new timer is
    // cancelled.
    const platform::mainloop::TimerId timer =
        _loop.startTimer(kRevokeKeep, std::chrono::microseconds(0), false, [this, id] { releaseRevoke(id); });
    bool outcomeCame = true;
    {
        std::lock_guard<std::mutex> hold(_lock);
        for (PendingRevoke& revoke : _revokes) {
            if (revoke.id == id) {
                revoke.timer = timer;
                outcomeCame = false;
            }
        }
    }
    if (outcomeCame) {
        _loop.cancelTimer(timer);
    }
    return true;
}

// Example: a request sent with allowOAuth false whose send triggers a code request on its own
// thread gets false, even while another interactive request is on its way. A code request on a
// library thread with one interactive request out (counter 1) gets true.
bool AuthorizedHttpAgent::signInAllowedHere() const {
    if (tSending.agent == this) {
        return tSending.allowOAuth;
    }
    return _interactiveRequests->load() > 0;
}

// When the id is gone because its outcome or its timer already came, found stays default: timer 0
// and no objects, and both calls below get those.
void AuthorizedHttpAgent::releaseRevoke(uint64_t id) {
    PendingRevoke found;
    {
        std::lock_guard<std::mutex> hold(_lock);
        for (auto revoke = _revokes.begin(); revoke != _revokes.end(); ++revoke) {
            if (revoke->id == id) {
                found = std::move(*revoke);
                _revokes.erase(revoke);
                break;
            }
        }
    }
    // Cancelling and releasing happen outside the lock. This runs both from the timer's callback
    // on the main loop and from outcome callbacks on library threads.
    _loop.cancelTimer(found.timer);
    _releaser.release(std::move(found.objects));
}

}  // namespace app::agent
