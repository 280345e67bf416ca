#include "endpoint/sdk/api/LibraryRuntime.h"

#include <cstdlib>
#include <string>

#include "comm/http/HttpSessionProvider.h"
#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/httpclient/HttpClientSessionProvider.h"
#include "comm/oauth/HttpAuthProvider.h"
#include "endpoint/auth/HttpAuthProviderHolder.h"
#include "endpoint/http/HttpClientSessionProviderHolder.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/http/PrivateHttpSessions.h"
#include "endpoint/sdk/api/AcceptedOperations.h"
#include "endpoint/sdk/api/CommonRuntime.h"
#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/LibraryLayers.h"
#include "endpoint/sdk/api/RollbackStack.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/RuntimeTurn.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::sdk::api {

namespace {

// The logger's process name while the library runs.
constexpr char kProductName[] = "OvoAuthSDK";
// The network layer's settings and the ones it takes over from the former maker's path.
constexpr char kRegistryPath[] = "Software/Harlow/SDK";
constexpr char kFormerRegistryPath[] = "Software/Vantor/SDK";
constexpr char kMakerWebAddress[] = "http://www.harlow.example/";
// The shared HTTP session runs on network instance 0.
constexpr uint32_t kNetworkInstance = 0;

}  // namespace

// Guarded by the runtime lock (RuntimeTurn).
struct LibraryRuntime::State {
    bool initialized = false;
    std::shared_ptr<ILibraryLayers> layers = std::make_shared<LibraryLayers>();
    bool exitHandlerInstalled = false;
};

vantor::RCode LibraryRuntime::initialize(const vantor::RuntimeConfig& config) {
    return initialize(config, kProductName);
}

vantor::RCode LibraryRuntime::initialize(const vantor::RuntimeConfig& config,
                                         const std::string& productName) {
    const RuntimeTurn turn;
    State& runtime = state();
    // Refused: a host's callback starts the library while another thread stops it.
    if (!turn.held() || runtime.initialized) {
        return types::mapToRCode(QDError::eBadState);
    }
    const vantor::RCode common = CommonRuntime::initialize(config, productName);
    if (common > vantor::kRCodeSuccess) {
        return common;
    }
    const vantor::RCode started = types::mapToRCode(startLayers(*runtime.layers).getCode());
    if (started > vantor::kRCodeSuccess) {
        return started;
    }
    http::HttpSessionProviderHolder::set(std::make_shared<comm::http::HttpSessionProvider>());
    http::HttpClientSessionProviderHolder::set(
        std::make_shared<comm::httpclient::HttpClientSessionProvider>());
    auth::HttpAuthProviderHolder::set(std::make_shared<comm::http::auth::HttpAuthProvider>());
    RunNumber::advance();
    runtime.initialized = true;
    // Exit handlers run last registered first: this one, installed once the layers' process-wide objects
    // exist, stops them before their static destructors run and before the common runtime's handler.
    if (!runtime.exitHandlerInstalled) {
        runtime.exitHandlerInstalled = std::atexit(&LibraryRuntime::onProcessExit) == 0;
    }
    return vantor::kRCodeSuccess;
}

void LibraryRuntime::terminate() {
    RuntimeTurn turn;
    if (!turn.held()) {
        // A host's callback, which the stop under way on another thread waits for: that stop ends the
        // library; waiting for it here would wait for this very call.
        return;
    }
    turn.markStop();
    State& runtime = state();
    runtime.initialized = false;
    http::HttpSessionProviderHolder::set(nullptr);
    http::HttpClientSessionProviderHolder::set(nullptr);
    auth::HttpAuthProviderHolder::set(nullptr);
    RunNumber::advance();
    // Before the network layer they run on goes.
    http::PrivateHttpSessions::shutdownAll();
    // What the shutdown did not end, such as a request waiting for a sign-in, fails now; its host has
    // heard it on a notification thread when this returns, as the sessions' hosts heard their ends.
    AcceptedOperations::stopAll();
    runtime.layers->stopAuthProvider();
    runtime.layers->stopClientSession();
    runtime.layers->stopHttpSession();
    runtime.layers->stopNetwork();
    CommonRuntime::terminate();
    // Last: what the steps above still had on its way to the host (a listener's record, a redirect's
    // question) has returned, and nothing reaches the host from here on, so that it may free its objects.
    HostCalls::close();
}

void LibraryRuntime::onProcessExit() {
    const RuntimeTurn turn;
    if (turn.held() && state().initialized) {
        CommonRuntime::forgetListener();
        terminate();
    }
}

LibraryRuntime::State& LibraryRuntime::state() {
    // Never destroyed: an exit handler of the host may still stop the library.
    static State* const runtime = new State;
    return *runtime;
}

QDResult LibraryRuntime::startLayers(ILibraryLayers& layers) {
    // Not undone on a failure: the switch is only read when the TLS link's initialiser runs.
    layers.setSslLibraryInit(1);
    const QDQueryString noParameters;
    InetAPI::InetConfig config;
    config.allUsers = false;
    config.regPath = kRegistryPath;
    config.oldAllUsers = false;
    config.oldRegPath = kFormerRegistryPath;
    config.webAddress = kMakerWebAddress;
    config.tlsOnOtherPorts = true;
    QD_RETURN_IF_ERROR(layers.startNetwork(config, noParameters));

    RollbackStack rollback([&layers] { layers.stopNetwork(); });
    // No undo step of its own: the network layer's stop removes the monitor.
    QD_RETURN_IF_ERROR(layers.startConnSpecMonitor());
    const auto factory = std::make_shared<comm::http::HttpsIoProviderFactory>();
    QD_RETURN_IF_ERROR(layers.startHttpSession(kNetworkInstance));
    rollback.push([&layers] { layers.stopHttpSession(); });
    layers.registerIoProviderFactory(QDString("https"), factory);
    QD_RETURN_IF_ERROR(layers.startClientSession());
    rollback.push([&layers] { layers.stopClientSession(); });
    QD_RETURN_IF_ERROR(layers.startAuthProvider());
    rollback.push([&layers] { layers.stopAuthProvider(); });
    // Hosts store the persisted state: it keeps the refresh token, never the access token.
    layers.setPersistAccessToken(false);
    rollback.dismiss();
    return QDError::eNoError;
}

std::shared_ptr<ILibraryLayers> LibraryRuntime::swapLayers(std::shared_ptr<ILibraryLayers> layers) {
    const RuntimeTurn turn;
    state().layers.swap(layers);
    return layers;
}

}  // namespace endpoint::sdk::api
