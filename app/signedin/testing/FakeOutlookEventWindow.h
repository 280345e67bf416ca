// Outlook as the signed-in view's tests script it: accessibility on or off, the look-up that first finds
// the event window, the events that reads give in turn, and a record of every call (with the moment of
// the main loop's fake clock for look-ups and reads) and of every paste. Header-only: for test programs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/signedin/OutlookEventWindow.h"

namespace app::signedin::testing {

class FakeOutlookEventWindow : public OutlookEventWindow {
public:
    // Never: a look-up or read number no wait reaches.
    static constexpr int kNever = 1000;

    struct Paste {
        std::string invitation;
        std::string joinLink;
    };

    // now gives the moment recorded with each look-up and read (microseconds); may be empty.
    explicit FakeOutlookEventWindow(std::function<uint64_t()> now = {}) : now_(std::move(now)) {}

    bool isAccessibilityAPIEnabled() override { return accessibility; }
    void askForEnablingAccessibilityAPI() override { ++accessibilityRequests; }
    bool findOutlookEventWindow() override {
        lookUps.push_back(moment());
        return static_cast<int>(lookUps.size()) >= foundFromLookUp;
    }
    outlook::VTROutlookEventPtr readEventDetails() override {
        reads.push_back(moment());
        const size_t index = reads.size() - 1;
        return index < events.size() ? events[index] : (events.empty() ? nullptr : events.back());
    }
    bool pasteMeetingIntoInvitation(const std::string& invitation, const std::string& joinLink) override {
        pastes.push_back({invitation, joinLink});
        return true;
    }
    void createNewEventInOutlook() override { ++newEvents; }

    bool accessibility = true;
    int foundFromLookUp = 1;  // the first look-up (counting from 1) that finds the window
    // What the reads give, in turn; the last stays once they run out; none: null.
    std::vector<outlook::VTROutlookEventPtr> events;

    int accessibilityRequests = 0;
    std::vector<uint64_t> lookUps;  // the moment of each look-up
    std::vector<uint64_t> reads;    // the moment of each read
    std::vector<Paste> pastes;
    int newEvents = 0;

private:
    uint64_t moment() const { return now_ ? now_() : 0; }

    std::function<uint64_t()> now_;
};

}  // namespace app::signedin::testing
