// One candidate of the authentication-resolving connector: a connection through the proxy by a
// copy of the connection spec that carries one scheme, credential kind and challenge, with credentials
// acquired first when the stage prompts. It reports to its stage director inverted, so that the
// director tries the candidates in order and stops at the first that works:
//   connected                                     -> failed with 2000 (ends the sequence)
//   refused credentials after the retries, or the credentials cancelled or failed
//                                                 -> completed (the next candidate runs)
//   any other connection failure                  -> failed with it (ends the sequence)
//   its own, the connection's or the credentials' time-out -> cancelled (the director aborts)
// On success the caller's connection spec and record take the copies' values and the advise target hears the
// socket first.
//
// Calling order: create, init, the setters, then the stage director starts it. Owned by its stage
// director (shared) and by a shared pointer; owns its connect director, which points back at it.
// Scheduler thread only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/auth/IAcquireCredentialsListener.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/connect/IAdviseSocket.h"
#include "sockets/jinet/connect/IConnectorListener.h"
#include "sockets/jinet/connect/JAuthInfo.h"
#include "sockets/jinet/connect/JConnectDirector.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jscheduler/JStageBase.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class ISpecCompiler;
class JAuthProvider;
class JInetConfig;

class JSpecAuthStage : public std::enable_shared_from_this<JSpecAuthStage>,
                       public jscheduler::JStageBase,
                       public jscheduler::JTimeoutHelperT<JSpecAuthStage>,
                       public IAcquireCredentialsListener,
                       private IConnectorListener {
public:
    // How many times a prompting stage asks again after the proxy refused the credentials.
    static constexpr uint32_t kMaxRetries = 5;

    // A stage over a new connect director: 2000; the director's failure handed up, or 2004
    // "Error returned" (out untouched).
    static QDResult create(std::shared_ptr<JSpecAuthStage>& out);

    // Keeps the caller's connection spec and record and makes the copies, the connection spec copy carrying
    // authInfo: 2000, or 2004 "Error returned".
    QDResult init(const JConnectionSpecPtr& spec, const JSpecExtraPtr& record, const JAuthInfo& authInfo);

    // Forwarded to the director.
    void initConnector(const JAddressPtr& target, uint32_t index,
                       const std::shared_ptr<QDMemBlock>& serverId);
    // The director gets the configuration and a TCP socket creator from it (reuse port off).
    void setConfig(JInetConfig* config);
    void setSpecCompiler(ISpecCompiler* compiler);
    // Kept for the credentials store, and forwarded.
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider);
    void setCredentialKeys(const JCredentialsKey& first, const JCredentialsKey& second);
    // Ask the credentials store (and its prompt) before connecting.
    void setAcquireFirst(bool acquireFirst) { acquireFirst_ = acquireFirst; }
    // With acquireFirst: the prompt is shown even when the store holds credentials, and its answer
    // is never remembered (IUserCredentialsStore::promptCredentials).
    void setPromptAlways(bool promptAlways) { promptAlways_ = promptAlways; }
    // Not owned; outlives the stage.
    void setAdviseTarget(IAdviseSocket* target) { adviseTarget_ = target; }

    void start(jscheduler::IScheduler* scheduler) override;
    void cancel() override;

    void handleLogonCredentials() override;
    void handleCredentialsAcquired(const JCredentials& credentials) override;
    void handleCredentialsCancelled() override;
    void handleCredentialsFailed(const QDResult& result) override;
    void handleCredentialsTimeout() override;

    // "Basic", "Digest", "NTLM", "Kerberos", "Negotiate" for schemes 1 to 5, else empty.
    static const char* getSchemeName(uint32_t scheme);
    // "logon", "user", else "unknown".
    static const char* getCredentialKindName(uint32_t kind);

private:
    explicit JSpecAuthStage(JConnectDirectorPtr director) : director_(std::move(director)) {}

    void handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) override;
    void handleConnectFailed(uint32_t index, const QDResult& cause) override;
    void handleConnectCancelled(uint32_t index) override;
    void handleConnectTimeout(uint32_t index) override;
    void _onTimeout() override;

    void acquireCredentials();
    void withdrawCredentialsRequest();
    void beginConnection();

    const JConnectDirectorPtr director_;
    JConnectionSpecPtr callerSpec_;
    JConnectionSpecPtr specCopy_;
    JSpecExtraPtr callerRecord_;
    JSpecExtraPtr recordCopy_;
    JCredentialsKey firstKey_;   // scheme name and the asking party's identifier text
    JCredentialsKey secondKey_;  // scheme name and the challenge's realm; may be not given
    std::shared_ptr<JAuthProvider> authProvider_;
    bool acquireFirst_ = false;
    bool promptAlways_ = false;
    uint32_t retries_ = 0;
    IAdviseSocket* adviseTarget_ = nullptr;  // not owned
    QDString logPrefix_;
};

using JSpecAuthStagePtr = std::shared_ptr<JSpecAuthStage>;

}  // namespace sockets::jinet
