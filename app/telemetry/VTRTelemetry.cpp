/*
 * Sends the collector's queued events. takeReport builds the JSON under lock_ and empties the
 * queue, sendReport encodes it, sendPostRequestWithData builds the POST, and startTask sends it on
 * a session made at the first send. Fields are guarded by lock_ and the session by sessionLock_,
 * and no HTTP library call runs while lock_ is held. Each started post gets a ReportOutcome that
 * outlives startTask and frees itself once both its outcome and its request handle have arrived,
 * in either order.
 */
#include "app/telemetry/VTRTelemetry.h"

#include <vantor/http/Http.h>
#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/http/IHttpSimpleResponseHandler.h>

#include <nlohmann/json.hpp>

#include "app/core/AppLog.h"
#include "platform/random/RandomUuid.h"

namespace app::telemetry {

namespace {

// A report that the service does not answer within this time is given up: the usual request time-out of
// a system URL loader.
constexpr uint32_t kReportTimeoutMs = 60000;  // 60 s

// The receiver of one report's outcome, which only logs it. Once its request has started it owns itself:
// it frees itself when both its outcome has come and the sender has handed it the request's handle,
// whichever is later. It holds the handle meanwhile, since dropping it would end the request.
class ReportOutcome : public vantor::http::IHttpSimpleResponseHandler {
public:
    // Only for a handler whose request never started.
    ~ReportOutcome() override = default;

    // Takes the handle of the started request over; frees the handler when the outcome came already.
    void adopt(vantor::types::RefPtr<vantor::http::IHttpActiveRequest> request) {
        // A unique_lock rather than a lock_guard, so the lock can be released before delete this;
        // otherwise a locked mutex would be destroyed.
        std::unique_lock<std::mutex> guard(lock_);
        if (!ended_) {
            request_ = std::move(request);
            adopted_ = true;
            return;
        }
        // The outcome came first: end saw adopted_ false and left the handler alive, so freeing it
        // falls to adopt. The handle is never stored and is dropped with the parameter.
        guard.unlock();
        delete this;
    }

    void onResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override { end(); }
    void onFailure(vantor::types::IResult*) override { end(); }

private:
    void end() {
        core::AppLog::line("Done!");
        vantor::types::RefPtr<vantor::http::IHttpActiveRequest> request;
        {
            std::lock_guard<std::mutex> guard(lock_);
            ended_ = true;
            // Not adopted yet, for example when the outcome arrives before sendSimpleRequest has
            // returned in startTask. adopt will then see ended_ and do the delete.
            if (!adopted_) {
                return;
            }
            // The handle moves into a local, so it is released after lock_'s scope ends and after
            // delete this.
            request = std::move(request_);
        }
        delete this;
    }

    std::mutex lock_;                                                  // guards the three members below
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> request_;  // from adopt to the outcome
    bool adopted_ = false;                                             // adopt has run
    bool ended_ = false;                                               // the outcome has come
};

}  // namespace

VTRTelemetry::VTRTelemetry(std::string url) : loggingServiceUrl_(std::move(url)) {}

VTRTelemetry::~VTRTelemetry() = default;

std::shared_ptr<VTRTelemetry> VTRTelemetry::initWithUrl(const std::string& url) {
    // Uses new rather than make_shared, because the constructor is private.
    return std::shared_ptr<VTRTelemetry>(new VTRTelemetry(url));
}

void VTRTelemetry::setUserInfo(const user::VTRUser& user) {
    std::lock_guard<std::mutex> guard(lock_);
    userId_ = user.email().value_or("");
    accountKey_ = user.accountKey().value_or("");
    organizerKey_ = user.organizerKey().value_or("");
}

void VTRTelemetry::resetUserInfo() {
    std::lock_guard<std::mutex> guard(lock_);
    userId_.clear();
    accountKey_.clear();
    organizerKey_.clear();
}

void VTRTelemetry::addEventWithName(const std::optional<std::string>& name,
                                    const std::optional<std::string>& actionType,
                                    const std::optional<std::string>& source,
                                    const std::optional<std::string>& message) {
    // The event is built before locking. Only reading the host name and the push need lock_, so
    // the event carries the host name current when it is queued.
    VTRTelemetryEvent event;
    event.setName(name);
    event.setCode(name);
    event.setMessage(message);
    event.setActionType(actionType);
    event.setSource(source);
    event.setType(std::string(kEventType));
    event.setClientName(std::string(kClientName));
    std::lock_guard<std::mutex> guard(lock_);
    event.setHostName(hostName_);
    events_.push_back(std::move(event));
}

bool VTRTelemetry::sendReport() {
    // takeReport has already emptied the queue, so these events are gone even when encoding or
    // sending fails below.
    const nlohmann::json report = takeReport();
    if (report.is_null()) {
        return false;
    }
    std::string bytes;
    try {
        // dump throws for a string that is not valid UTF-8, under nlohmann's default strict error
        // handling.
        bytes = report.dump();
    } catch (const nlohmann::json::exception& error) {
        core::AppLog::write("Error converting NSDictionary to NSData: %s", error.what());
        return false;
    }
    return sendPostRequestWithData(bytes);
}

bool VTRTelemetry::sendPostRequestWithData(const std::string& report) {
    vantor::types::RefPtr<vantor::http::IHttpRequest> request;
    vantor::RCode code = vantor::http::createRequest(request.ref());
    // Each step runs only when the one before it succeeded, so code holds the first failure, and
    // that code is the one logged.
    if (code == vantor::kRCodeSuccess) {
        request->setMethod(vantor::http::eHttpMethodPost);
        code = request->setAbsoluteUri(loggingServiceUrl().c_str());
    }
    if (code == vantor::kRCodeSuccess) {
        code = request->addHeader("Content-Type", "application/json");
    }
    if (code == vantor::kRCodeSuccess) {
        code = request->addHeader(kTopicHeader, kTopic);
    }
    if (code == vantor::kRCodeSuccess) {
        code = request->addBodyBlock(report.data(), report.size());
    }
    if (code != vantor::kRCodeSuccess) {
        core::AppLog::write("The telemetry report could not be built: %u", code);
        return false;
    }
    return startTask(request.get());
}

bool VTRTelemetry::startTask(vantor::http::IHttpRequest* request) {
    vantor::types::RefPtr<vantor::http::IHttpSession> session;
    {
        std::lock_guard<std::mutex> guard(sessionLock_);
        // The session is made under sessionLock_, so two first sends at once make only one
        // session. A failure leaves session_ empty, and the next send tries again.
        if (!session_) {
            const vantor::RCode made = vantor::http::createHttpSession(session_.ref());
            if (made != vantor::kRCodeSuccess) {
                core::AppLog::write("No session for the telemetry report: %u", made);
                return false;
            }
        }
        // A local reference lets the send run outside sessionLock_.
        session = session_;
    }
    // The unique_ptr owns the handler until the send succeeds; after a failed send it deletes the
    // handler when startTask returns.
    auto outcome = std::make_unique<ReportOutcome>();
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> started;
    const vantor::RCode sent =
        session->sendSimpleRequest(request, kReportTimeoutMs, nullptr, outcome.get(), started.ref());
    if (sent != vantor::kRCodeSuccess) {
        core::AppLog::write("The telemetry report could not be sent: %u", sent);
        return false;
    }
    // Released before adopt, since from here the handler frees itself. adopt may delete it at once
    // if the outcome has already come.
    outcome.release()->adopt(std::move(started));
    return true;
}

nlohmann::json VTRTelemetry::takeReport() {
    std::lock_guard<std::mutex> guard(lock_);
    // A null report tells sendReport there is nothing to send.
    if (events_.empty()) {
        return nullptr;
    }
    nlohmann::json report = {
        {"product", kProduct},
        {"buildVersion", version_},
        {"OSVersion", osVersion_},
        {"userId", userId_},
        {"accountKey", accountKey_},
        {"organizerKey", organizerKey_},
        {"installationId", installationId_},
        {"cultureInfo", language_},
        {"events", nlohmann::json::array()},
    };
    // A new callId for each report, so two reports never share one from this code.
    VTRTelemetryEvent::setDictionaryValue(platform::random::makeRandomUuidText(), "callId", report);
    if (outlookVersion_) {
        report["outlookVersion"] = *outlookVersion_;
    }
    for (const VTRTelemetryEvent& event : events_) {
        report["events"].push_back(event.getData());
    }
    // Cleared under the same lock as the read. An event queued meanwhile by another thread waits
    // for the next report and is never sent twice.
    events_.clear();
    return report;
}

}  // namespace app::telemetry
