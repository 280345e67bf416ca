// A SecretStore over the desktop's Secret Service (libsecret): items of the schema
// "com.harlow.PalvoSchedulerForMac" with the attributes "service", "account" and "generic", their values
// binary, in the default collection. Every call runs on a main context of its own on the calling thread
// and is cancelled after the time-out, so an unanswered unlock prompt becomes kUnavailable instead of a
// frozen caller. There is no plain-text fallback: without a Secret Service every call fails, with one log
// line naming the cause and never the bytes. At the program's end the calls can be abandoned. Safe on any
// thread.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/logline/LogLine.h"

typedef struct _GCancellable GCancellable;
typedef struct _GError GError;
#include "platform/secrets/SecretStore.h"

namespace platform::secrets {

class LibsecretStore : public SecretStore {
public:
    // How long one call may wait for the Secret Service, prompts included: 60 s.
    static constexpr std::chrono::milliseconds kCallTimeout{60000};

    explicit LibsecretStore(logline::LogLine log, std::chrono::milliseconds timeout = kCallTimeout);

    SecretStatus store(const SecretAttributes& attributes, const SecureBytes& value) override;
    SecretStatus lookup(const SecretAttributes& attributes, SecureBytes& out) override;
    SecretStatus clear(const SecretAttributes& attributes) override;
    void abandonCalls() override;

private:
    // Notes the call's cancellable as under way; false once the calls were abandoned (no call is made).
    bool begin(GCancellable* cancellable);
    // The call is over.
    void end(GCancellable* cancellable);
    // Logs why a call failed and answers kUnavailable; error (may be null) is freed.
    SecretStatus failed(const char* action, bool timedOut, GError* error);

    logline::LogLine log_;               // may be empty
    std::chrono::milliseconds timeout_;  // per call

    std::mutex lock_;                     // guards the two members below
    std::vector<GCancellable*> running_;  // of the calls under way; a reference each
    bool abandoned_ = false;              // set by abandonCalls
};

}  // namespace platform::secrets
