// A meeting updater that only records what it was asked to send, in order, with the request body of each
// update. Test code only; safe on any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/outlook/MeetingUpdater.h"

namespace app::outlook::testing {

class RecordingMeetingUpdater : public MeetingUpdater {
public:
    struct Request {
        std::string method;  // "PUT" or "DELETE"
        std::string meetingId;
        nlohmann::json body;  // an update's request data; null for a deletion

        bool operator==(const Request& other) const {
            return method == other.method && meetingId == other.meetingId && body == other.body;
        }
        friend std::ostream& operator<<(std::ostream& out, const Request& request) {
            return out << request.method << " " << request.meetingId << " " << request.body.dump();
        }
    };

    void updateProMeeting(const VTROutlookEventPtr& event, const std::string& meetingId) override {
        const std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back({"PUT", meetingId, event->requestData()});
    }
    void deleteProMeeting(const std::string& meetingId) override {
        const std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back({"DELETE", meetingId, nullptr});
    }

    std::vector<Request> requests() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    mutable std::mutex lock_;        // guards requests_
    std::vector<Request> requests_;  // in the order asked
};

}  // namespace app::outlook::testing
