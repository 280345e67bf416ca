/*
 * Runs the proxy-authentication discovery. connect logs the proxy's offered schemes, then appends
 * candidate auth stages to the owned stage director in three passes: stored user credentials,
 * logon credentials, then one prompting stage. Each stage is built from the connection spec, the
 * challenge record and a JAuthInfo. The stages run in the order they were added. The director
 * reports back through the IStageDirectorListener callbacks, which turn the outcome into a single
 * connected, failed or time-out report. The winning stage's socket arrives earlier through
 * adviseSocket and is held until that report.
 */
#include "sockets/jinet/connect/JAuthResolveConnector.h"

#include <new>
#include <string>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/auth/IAuthFactoryCreator.h"
#include "sockets/jinet/auth/IUserCredentialsStore.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/connect/JSpecAuthHelpers.h"
#include "sockets/jinet/connect/JSpecAuthStage.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/JSpecNames.h"

namespace sockets::jinet {

namespace {

// Separators used to cut each challenge down to its leading scheme token for the log.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Builds the director before the connector because the connector's constructor needs it. out is
// assigned only once both allocations have succeeded.
QDResult JAuthResolveConnector::create(std::shared_ptr<JAuthResolveConnector>& out) {
    const jscheduler::JStageDirectorPtr stageDirector(new (std::nothrow) jscheduler::JStageDirector());
    if (stageDirector == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JAuthResolveConnector> connector(new (std::nothrow) JAuthResolveConnector(stageDirector));
    if (connector == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The weak link avoids an ownership cycle, since the connector owns the director by shared
    // pointer. It can only be made here, after the connector already has a shared owner.
    stageDirector->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(connector));
    out = std::move(connector);
    return QDError::eNoError;
}

void JAuthResolveConnector::setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& record) {
    spec_ = spec;
    record_ = record;
}

void JAuthResolveConnector::logProxySchemes() const {
    std::string joined;
    // For challenges "NTLM" and "Basic realm=\"squid\"", leading blanks are skipped and the first
    // word taken, giving "NTLM, Basic".
    for (const QDString& challenge : record_->challenges) {
        const std::string text = challenge.c_str();
        size_t begin = 0;
        while (begin < text.size() && isSpace(text[begin])) {
            ++begin;
        }
        size_t end = begin;
        while (end < text.size() && !isSpace(text[end])) {
            ++end;
        }
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += text.substr(begin, end - begin);
    }
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "JAuthResolveConnector: proxy %s supports auth: %s",
                  spec_->proxy.toString().c_str(), joined.empty() ? "(none)" : joined.c_str());
}

// spec_ and record_ are dereferenced without a check, so setSpec must come before this call.
void JAuthResolveConnector::connect(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    logProxySchemes();
    // Whatever answers on the target's own address is no proxy the store could have credentials
    // for: its 407 is answered only after a prompt.
    if (spec_->type != eConnectionTransparentProxy) {
        addAuthStages(eCredentialUser, true);
    }
    // The passes run in the order their stages are added. Stored user credentials come first, then
    // logon, then the single prompt, so the user is asked only after everything silent has failed.
    addAuthStages(eCredentialLogon, false);
    addAuthStages(eCredentialUser, false);
    stageDirector_->start(scheduler, timeoutMs);
}

// Returns a pointer into record_'s list, which stays valid while record_ is held and unchanged.
// Because the first match in record order wins, a scheme listed with many realms is tried only
// with its first.
const QDString* JAuthResolveConnector::findChallenge(const IAuthFactoryCreator& creator) const {
    for (const QDString& challenge : record_->challenges) {
        if (creator.matchesChallenge(challenge)) {
            return &challenge;
        }
    }
    return nullptr;
}

void JAuthResolveConnector::addAuthStages(uint32_t kind, bool useStored) {
    const std::shared_ptr<JAuthProvider>& provider = getAuthProvider();
    // With no provider, no pass adds anything. The director then has no stages and ends in
    // onStagesCompleted.
    if (provider == nullptr) {
        return;
    }
    const bool prompting = kind == eCredentialUser && !useStored;
    const bool transparent = spec_->type == eConnectionTransparentProxy;
    const QDString partyId = getCredentialsPartyId(*spec_, getTarget().get());
    for (const IAuthFactoryCreatorPtr& creator : provider->getFactoryCreators()) {
        // getCredentialKinds is a bit mask. A creator offering both logon and user kinds appears
        // in each pass it matches.
        if ((creator->getCredentialKinds() & kind) == 0) {
            continue;
        }
        // One stage per scheme: its credentials are those of the party, whichever of the scheme's
        // challenges (realms) it is tried with.
        const QDString* const found = findChallenge(*creator);
        if (found == nullptr) {
            continue;
        }
        const QDString& challenge = *found;
        const uint32_t scheme = static_cast<uint32_t>(creator->getScheme());
        const char* const name = getAuthFactoryName(scheme);
        const JCredentialsKeyPair keys =
            makeCredentialsKeys(name, getCredentialsRealm(name, challenge), partyId);
        // Only the stored pass consults the store, once for each creator that matches. A creator
        // whose credentials are missing adds no stage here, but may still get one in a later pass.
        if (kind == eCredentialUser && useStored &&
            !provider->getCredentialsStore()->hasCredentials(keys.proxyKey, keys.realmKey)) {
            continue;
        }
        const char* mark = "";
        if (kind == eCredentialUser) {
            mark = useStored ? "[present]" : "[prompt]";
        }
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "JAuthResolveConnector: add auth stage: proxy=%s, auth=%s, cred=%s%s",
                      spec_->proxy.toString().c_str(), JSpecAuthStage::getSchemeName(scheme),
                      JSpecAuthStage::getCredentialKindName(kind), mark);
        JSpecAuthStagePtr stage;
        // A stage that fails to be created or initialised skips only this creator. In the
        // prompting pass it does not use up the one prompt, because the return comes only after
        // addStage.
        if (JSpecAuthStage::create(stage)._isQDResultError()) {
            continue;
        }
        JAuthInfo info;
        // status comes from the record (401 or 407). The stage therefore answers the same kind of
        // challenge the proxy sent.
        info.status = record_->status;
        info.scheme = scheme;
        info.credentialKind = kind;
        info.challenge = challenge;
        if (stage->init(spec_, record_, info)._isQDResultError()) {
            continue;
        }
        stage->initConnector(getTarget(), 0, getServerId());
        stage->setConfig(getConfig());
        stage->setSpecCompiler(getSpecCompiler());
        stage->setAuthProvider(provider);
        // A transparent party's realm is kept nowhere: its answers live for this process only.
        stage->setCredentialKeys(keys.proxyKey, transparent ? JCredentialsKey() : keys.realmKey);
        stage->setAcquireFirst(prompting);
        stage->setPromptAlways(prompting && transparent);
        // A raw pointer back to this connector. It stays valid because the stages live in the
        // director, and this connector owns the director.
        stage->setAdviseTarget(this);
        stageDirector_->addStage(stage);
        if (prompting) {
            // One prompt per 407: the first scheme in the order of preference asks the user.
            return;
        }
    }
}

void JAuthResolveConnector::cancel() {
    // onStagesCancelled does nothing, so after cancel the listener hears nothing more from this
    // run.
    stageDirector_->cancel();
}

void JAuthResolveConnector::adviseSocket(const jscheduler::JSocketPtr& socket, uint32_t /*index*/) {
    // Only the latest advised socket is kept. The index is not used, because reports carry this
    // connector's own index from getIndex.
    advisedSocket_ = socket;
}

// Reached when every stage ran and none connected, including when no stage was added at all.
void JAuthResolveConnector::onStagesCompleted() {
    getListener()->handleConnectFailed(
        getIndex(), QDResult(QDNetworkError::eAuthError, "All authenticators failed", QD_LOCATION));
}

void JAuthResolveConnector::onStagesFailed(QDResult result) {
    // A non-error result here is how the run's success arrives. Moving the socket out hands it to
    // the listener, and this connector keeps no copy.
    if (!result._isQDResultError()) {
        jscheduler::JSocketPtr socket = std::move(advisedSocket_);
        getListener()->handleConnected(getIndex(), socket);
        return;
    }
    // The stage's failure becomes the cause of a 4005 result, and its own code is kept in the
    // text. A stage failing with 4002 thus reports code 4005 with "code=4002" in its text.
    const std::string text = "Authentication discovery failed, code=" + std::to_string(result.getCode());
    getListener()->handleConnectFailed(
        getIndex(), QDResult(result, QDNetworkError::eAuthError, text.c_str(), QD_LOCATION));
}

void JAuthResolveConnector::onStagesAborted() {
    // An aborted run is the time limit passing, so it is reported as a time-out rather than an
    // authentication failure.
    getListener()->handleConnectTimeout(getIndex());
}

}  // namespace sockets::jinet
