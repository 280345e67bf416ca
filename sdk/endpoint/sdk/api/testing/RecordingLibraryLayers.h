// Test helper: layers for the library's start and stop that only record the steps asked of them, in
// order, and fail the one step a test names with the code it gives. Called under the runtime lock, one
// step at a time; read by the test between calls. Header-only: for test programs, never for the
// library.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "endpoint/sdk/api/ILibraryLayers.h"

namespace endpoint::sdk::api::testing {

class RecordingLibraryLayers : public ILibraryLayers {
public:
    // Fails the step named step (a start step's name below) with code from now on; an empty name none.
    void failStep(std::string step, QDResultCode code) {
        failing_ = std::move(step);
        code_ = code;
    }
    // The steps asked for since the last call, then forgets them.
    std::vector<std::string> takeSteps() { return std::exchange(steps_, {}); }

    void setSslLibraryInit(int32_t value) override { steps_.push_back("ssl " + std::to_string(value)); }
    QDResult startNetwork(const InetAPI::InetConfig& config, const QDQueryString& query) override {
        network_ = config;
        parametersEmpty_ = query.isEmpty() == QDStatus::eYes;
        return step("start network");
    }
    void stopNetwork() override { steps_.push_back("stop network"); }
    QDResult startConnSpecMonitor() override { return step("start monitor"); }
    QDResult startHttpSession(uint32_t networkInstance) override {
        return step("start http session " + std::to_string(networkInstance));
    }
    void stopHttpSession() override { steps_.push_back("stop http session"); }
    void registerIoProviderFactory(const QDString& scheme,
                                   const comm::http::IHttpIoProviderFactoryPtr& factory) override {
        steps_.push_back(std::string("register ") + scheme.c_str() + (factory != nullptr ? "" : " (none)"));
    }
    QDResult startClientSession() override { return step("start client session"); }
    void stopClientSession() override { steps_.push_back("stop client session"); }
    QDResult startAuthProvider() override { return step("start auth provider"); }
    void stopAuthProvider() override { steps_.push_back("stop auth provider"); }
    void setPersistAccessToken(bool persist) override {
        steps_.push_back(std::string("persist access token ") + (persist ? "on" : "off"));
    }

    // The network configuration of the last start.
    const InetAPI::InetConfig& network() const { return network_; }
    bool networkParametersEmpty() const { return parametersEmpty_; }

private:
    QDResult step(const std::string& name) {
        steps_.push_back(name);
        return name == failing_ ? QDResult(code_) : QDResult(QDError::eNoError);
    }

    std::vector<std::string> steps_;
    std::string failing_;
    QDResultCode code_ = QDError::eNoError;
    InetAPI::InetConfig network_;
    bool parametersEmpty_ = false;
};

}  // namespace endpoint::sdk::api::testing
