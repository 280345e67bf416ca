// The application's usage-event collector: queues VTRTelemetryEvents and posts them as one JSON report
// to the meeting service's reporting address, together with the installation's, machine's and
// signed-in user's facts. The post goes on a plain session of the library (vantor::http), made at the
// first post and kept for the object's life, so that no bearer token is ever sent with a report; its
// outcome is only logged ("Done!"), on the session's notification thread, by a handler that owns
// itself. Made once at start by VTRTelemetryConfigurator and shared (by shared pointer) by the
// application delegate, the REST client and the create-meeting agents. Its members sit under one mutex
// and library calls are made outside it, so any thread may use it; the application uses the main
// thread. The library must be initialised for a post to start; posts still running when the object
// goes end on their own.
#pragma once

#include <vantor/http/IHttpRequest.h>
#include <vantor/http/IHttpSession.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/telemetry/VTRTelemetryEvent.h"
#include "app/user/VTRUser.h"

namespace app::telemetry {

class VTRTelemetry {
public:
    // The report's "product".
    static constexpr char kProduct[] = "vantor.saas.platform.integration.mac.Palvo";
    // Every event's type and client name.
    static constexpr char kEventType[] = "PLV4Mac.ReportingEvent";
    static constexpr char kClientName[] = "Palvo Scheduler";
    // The header that routes a report at the service, and its value.
    static constexpr char kTopicHeader[] = "X-Topic";
    static constexpr char kTopic[] = "Vantor.Palvo.Integrations";

    // A collector posting to url (the reporting address), with an empty queue and every text empty.
    static std::shared_ptr<VTRTelemetry> initWithUrl(const std::string& url);
    // Releases the session; posts under way end on their own.
    ~VTRTelemetry();
    VTRTelemetry(const VTRTelemetry&) = delete;
    VTRTelemetry& operator=(const VTRTelemetry&) = delete;

    // userId, accountKey and organizerKey from the user's e-mail address, account key and organiser key;
    // an absent one becomes the empty text.
    void setUserInfo(const user::VTRUser& user);
    // The three user texts become empty.
    void resetUserInfo();
    // Queues a new event: name and code the name, the other texts as passed, the type kEventType, the
    // client name kClientName and the host name this object's hostName.
    void addEventWithName(const std::optional<std::string>& name,
                          const std::optional<std::string>& actionType,
                          const std::optional<std::string>& source,
                          const std::optional<std::string>& message);
    // Posts the queued events, in queue order, as one report with a new "callId", and empties the queue
    // before any answer. False, nothing sent, for an empty queue; false, the queue emptied and the
    // failure logged, when the report cannot be encoded (a text that is no UTF-8) or its post cannot
    // start. A failed post is not repeated; its outcome never reaches the caller.
    bool sendReport();
    // Builds the POST of report (JSON bytes) to loggingServiceUrl with "Content-Type: application/json"
    // and the topic header, and starts it. False, with a log line, when it cannot start.
    bool sendPostRequestWithData(const std::string& report);
    // Sends request on the collector's session, made at the first call, to a handler that logs "Done!"
    // at its outcome, whatever it is, and then frees itself. False, with a log line, when the session
    // cannot be made or the send cannot start.
    bool startTask(vantor::http::IHttpRequest* request);

    std::string loggingServiceUrl() const { return read(loggingServiceUrl_); }
    // The queued events, in order.
    std::vector<VTRTelemetryEvent> events() const { return read(events_); }
    std::string userId() const { return read(userId_); }
    std::string accountKey() const { return read(accountKey_); }
    std::string organizerKey() const { return read(organizerKey_); }
    // None (the report then has no "outlookVersion") when no copy of Outlook is installed.
    std::optional<std::string> outlookVersion() const { return read(outlookVersion_); }
    void setOutlookVersion(std::optional<std::string> value) { write(outlookVersion_, std::move(value)); }
    std::string hostName() const { return read(hostName_); }
    void setHostName(std::string value) { write(hostName_, std::move(value)); }
    // The report's "buildVersion".
    std::string version() const { return read(version_); }
    void setVersion(std::string value) { write(version_, std::move(value)); }
    // The report's "OSVersion".
    std::string osVersion() const { return read(osVersion_); }
    void setOsVersion(std::string value) { write(osVersion_, std::move(value)); }
    std::string installationId() const { return read(installationId_); }
    void setInstallationId(std::string value) { write(installationId_, std::move(value)); }
    // The report's "cultureInfo".
    std::string language() const { return read(language_); }
    void setLanguage(std::string value) { write(language_, std::move(value)); }

private:
    explicit VTRTelemetry(std::string url);

    // The report of the queued events, null when there are none; takes them out of the queue.
    nlohmann::json takeReport();

    // A member's value, or a new one for it, under lock_.
    template <class T>
    T read(const T& member) const {
        std::lock_guard<std::mutex> guard(lock_);
        return member;
    }
    template <class T>
    void write(T& member, T value) {
        std::lock_guard<std::mutex> guard(lock_);
        member = std::move(value);
    }

    mutable std::mutex lock_;  // guards every member below but session_
    std::string loggingServiceUrl_;
    std::vector<VTRTelemetryEvent> events_;  // in the order queued
    std::string userId_;                     // empty while nobody is signed in
    std::string accountKey_;
    std::string organizerKey_;
    std::optional<std::string> outlookVersion_;
    std::string hostName_;
    std::string version_;
    std::string osVersion_;
    std::string installationId_;
    std::string language_;

    std::mutex sessionLock_;                                     // guards session_
    vantor::types::RefPtr<vantor::http::IHttpSession> session_;  // empty until the first post
};

}  // namespace app::telemetry
