// The X display's CLIPBOARD as the application fills it: RTF text that other applications paste. A
// thread of its own ("Pasteboard") owns the selection and answers requests for it, on a connection to
// the display of its own, from the first set() to the object's end. It offers exactly "TARGETS",
// "TIMESTAMP" and "text/rtf", all at once (no incremental transfer, hence the size limit). When another
// client takes the CLIPBOARD the data is dropped. set() may be called on any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/logline/LogLine.h"

namespace platform::desktop {

enum class PasteboardResult {
    kSet,
    kNoDisplay,  // no display could be opened
    kTooLarge,   // the data exceeds kMaxBytes; the clipboard keeps its owner
    kNotOwner,   // the display did not give us the selection
};

class Pasteboard {
public:
    // The largest data offered in one piece: 256 KiB.
    static constexpr size_t kMaxBytes = 256 * 1024;

    explicit Pasteboard(logline::LogLine log);
    // Ends the owner thread; the clipboard's data, when still ours, goes with it.
    ~Pasteboard();
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // Makes rtf the CLIPBOARD's only content: takes the selection with a time stamp of the display's and
    // checks that it holds it. The previous content is gone on kSet and stays on every failure.
    PasteboardResult setRtf(const std::string& rtf);

private:
    struct Owner;  // the display connection and window, used by the owner thread only

    bool start();
    void run();

    logline::LogLine log_;  // may be empty

    std::mutex lock_;                  // guards the fields below
    std::condition_variable changed_;  // signalled when a request is taken up or answered
    bool started_ = false;             // the first set() has tried to start the thread
    bool stopping_ = false;            // the object is ending
    bool requested_ = false;           // request_ waits for the owner thread
    std::string request_;              // the data to offer next
    PasteboardResult answer_ = PasteboardResult::kNoDisplay;  // the owner thread's answer to the request
    bool answered_ = false;                                   // answer_ holds the answer to request_

    std::unique_ptr<Owner> owner_;  // null until started, and when no display could be opened
    int wake_[2] = {-1, -1};        // a pipe that wakes the owner thread; -1 when not open
    std::thread thread_;            // the owner thread; not joinable until started
};

}  // namespace platform::desktop
