// The connector that finds out how to authenticate to a proxy. Given a connection spec through the proxy and
// the record of an earlier attempt that met the proxy's 401 or 407 challenges, it tries every
// authenticator that accepts one of the challenges (with the first challenge it accepts), one
// candidate stage after another, until one connects; the connection spec then carries the
// authentication that worked. Three passes: user credentials stored for this very proxy (never
// for a transparent proxy, which the store cannot tell from another), logon credentials, then one
// prompt: user credentials for the first authenticator in the order of preference.
//
// Reports to its listener: connected with the winning stage's socket; 4005 when every candidate
// failed (4005 "All authenticators failed", also from inside connect when there is none) or a
// candidate failed otherwise (its failure, code 4005); the time-out when the run was aborted.
//
// Calling order: create, init, the JBaseConnector setters, setSpec, then connect; cancel at any
// time. Serves one connect. Owns its stage director (which holds it weakly) and through it the
// stages (which point back at it). Scheduler thread of connect only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/IAuthFactoryCreator.h"
#include "sockets/jinet/connect/IAdviseSocket.h"
#include "sockets/jinet/connect/JBaseConnector.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jinet {

class JAuthResolveConnector : public JBaseConnector,
                              public jscheduler::IStageDirectorListener,
                              private IAdviseSocket {
public:
    // 2000, or 2004 "Error returned" (out untouched).
    static QDResult create(std::shared_ptr<JAuthResolveConnector>& out);

    // The connection spec to authenticate for, and the record holding the proxy's challenges.
    void setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& record);

    void connect(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) override;
    void cancel() override;

    void onStagesCompleted() override;
    void onStagesFailed(QDResult result) override;
    void onStagesCancelled() override {}
    void onStagesAborted() override;

private:
    explicit JAuthResolveConnector(jscheduler::JStageDirectorPtr stageDirector)
        : stageDirector_(std::move(stageDirector)) {}

    void adviseSocket(const jscheduler::JSocketPtr& socket, uint32_t index) override;

    // Logs the proxy with the first word of each challenge, joined by ", " ("(none)" without one).
    void logProxySchemes() const;

    // The first of the record's challenges that creator accepts; null when none.
    const QDString* findChallenge(const IAuthFactoryCreator& creator) const;
    // Appends a stage for every authenticator of credential kind kind that accepts a challenge;
    // with useStored, user credentials only where the store has them for the proxy; the prompting
    // pass (user credentials, not useStored) appends only the first.
    void addAuthStages(uint32_t kind, bool useStored);

    const jscheduler::JStageDirectorPtr stageDirector_;  // never empty
    JConnectionSpecPtr spec_;
    JSpecExtraPtr record_;
    jscheduler::JSocketPtr advisedSocket_;  // the winner's, until handed on
};

}  // namespace sockets::jinet
