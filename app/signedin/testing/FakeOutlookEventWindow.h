// Outlook as the signed-in view's tests script it: accessibility on or off, the look-up that first finds
// the event window, the events that reads give in turn, the windows open, what a paste's key press comes
// to, and a record of every call (with the moment of the main loop's fake clock for look-ups and reads)
// and of every paste. A look-up for a new window that finds none forgets the window: reads then give
// none until a look-up finds one. Header-only: for test programs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
        PasteDone done;  // tells the view what became of the key press
    };

    // now gives the moment recorded with each look-up and read (microseconds); may be empty.
    explicit FakeOutlookEventWindow(std::function<uint64_t()> now = {}) : now_(std::move(now)) {}

    bool isAccessibilityAPIEnabled() override { return accessibility; }
    void askForEnablingAccessibilityAPI() override { ++accessibilityRequests; }
    bool findOutlookEventWindow() override {
        lookUps.push_back(moment());
        const bool found = static_cast<int>(lookUps.size()) >= foundFromLookUp;
        forgotten = forgotten && !found;
        return found;
    }
    Windows outlookWindows() override {
        windowLists.push_back(newEvents);
        return windows;
    }
    bool findNewOutlookEventWindow(const Windows& before) override {
        openBefore.push_back(before);
        const bool found = findOutlookEventWindow();
        forgotten = !found;
        return found;
    }
    outlook::VTROutlookEventPtr readEventDetails() override {
        reads.push_back(moment());
        const size_t index = reads.size() - 1;
        if (forgotten) {
            return nullptr;
        }
        return index < events.size() ? events[index] : (events.empty() ? nullptr : events.back());
    }
    bool pasteMeetingIntoInvitation(const std::string& invitation, const std::string& joinLink,
                                    PasteDone done) override {
        pastes.push_back({invitation, joinLink, done});
        if (pasteSent) {
            done(*pasteSent);
        }
        return true;
    }
    void createNewEventInOutlook() override { ++newEvents; }

    bool accessibility = true;
    int foundFromLookUp = 1;  // the first look-up (counting from 1) that finds the window
    // What the reads give, in turn; the last stays once they run out; none: null.
    std::vector<outlook::VTROutlookEventPtr> events;
    Windows windows;  // what outlookWindows answers
    // What every paste's key press comes to, told at once; none: the test tells it through the paste.
    std::optional<bool> pasteSent = true;

    int accessibilityRequests = 0;
    std::vector<uint64_t> lookUps;  // the moment of each look-up
    std::vector<uint64_t> reads;    // the moment of each read
    std::vector<Paste> pastes;
    int newEvents = 0;
    std::vector<int> windowLists;     // newEvents at each outlookWindows
    std::vector<Windows> openBefore;  // what each look-up for a new window passed over
    bool forgotten = false;           // a look-up for a new window found none since the last that did

private:
    uint64_t moment() const { return now_ ? now_() : 0; }

    std::function<uint64_t()> now_;
};

}  // namespace app::signedin::testing
