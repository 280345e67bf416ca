// The prompt for one pair of keys, run on the credentials store's worker pool: shows the prompt,
// blocking, and tells the store how it ended. Holds the prompt itself, so replacing the store's
// prompt meanwhile is safe; points at the store, whose shutdown joins the pool before it goes.
#pragma once

#include "qdrt/threads/QDTask.h"
#include "sockets/jinet/auth/ICredentialsAcquisitionListener.h"
#include "sockets/jinet/auth/ICredentialsUI.h"
#include "sockets/jinet/auth/JCredentialsEntry.h"
#include "sockets/jinet/auth/JCredentialsKey.h"

namespace sockets::jinet {

class JAcquireCredentialsTask : public QDTask {
public:
    // Named "JAcquireCredentialsTask", id 0.
    // prefill: what the prompt starts with; transient: the answer is never to be remembered.
    JAcquireCredentialsTask(const ICredentialsUIPtr& ui, ICredentialsAcquisitionListener* listener,
                            const JCredentialsKey& first, const JCredentialsKey& second,
                            const JCredentials& prefill, bool transient);

    // Shows the prompt for the realm of the second key (given), else for the first key's scheme
    // without a realm, naming the first key's party; then onAcquired, onCancelled (2028) or
    // onFailed. 2000.
    QDResult run(QDThread* thread) override;

    // The prompt it shows, which may no longer be the store's.
    const ICredentialsUIPtr& getUI() const { return ui_; }

private:
    const JCredentialsKey first_;
    const JCredentialsKey second_;
    JCredentialsEntry entry_;                          // what the prompt fills in
    const bool transient_;                             // the answer's persist flag is cleared
    const ICredentialsUIPtr ui_;                       // never null
    ICredentialsAcquisitionListener* const listener_;  // the store; not owned
};

}  // namespace sockets::jinet
