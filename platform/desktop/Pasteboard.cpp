#include "platform/desktop/Pasteboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <utility>

#include "platform/desktop/XDisplay.h"
#include "platform/desktop/XProperty.h"
#include "platform/threads/ThreadName.h"

namespace platform::desktop {

namespace {

constexpr char kThreadName[] = "Pasteboard";
// The property whose change gives us a time stamp of the display's.
constexpr char kStampProperty[] = "QD_PASTEBOARD_STAMP";

}  // namespace

struct Pasteboard::Owner {
    DisplayPtr display;    // closed with the owner
    Window window = None;  // ours; receives the requests
    Atom clipboard = None;
    Atom targets = None;
    Atom timestamp = None;
    Atom rtf = None;
    Atom stamp = None;
    std::string data;     // the offered RTF; empty when none is offered
    Time ownedSince = 0;  // the display's time we took the selection at
    bool owning = false;  // we hold the selection

    ~Owner() {
        if (display) {
            XDestroyWindow(display.get(), window);
        }
    }

    // The display's current time, from a property change on our window.
    Time serverTime() {
        XChangeProperty(display.get(), window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(display.get(), window, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    PasteboardResult take(std::string rtf) {
        const Time now = serverTime();
        XSetSelectionOwner(display.get(), clipboard, window, now);
        if (XGetSelectionOwner(display.get(), clipboard) != window) {
            return PasteboardResult::kNotOwner;
        }
        data = std::move(rtf);
        ownedSince = now;
        owning = true;
        return PasteboardResult::kSet;
    }

    void answer(const XSelectionRequestEvent& request) {
        // Clients from before the current conventions name no property: the target serves as one.
        const Atom property = request.property == None ? request.target : request.property;
        const bool current = request.time == CurrentTime || request.time >= ownedSince;
        bool served = false;
        if (owning && current && request.selection == clipboard) {
            served = true;
            if (request.target == targets) {
                XProperty::write32(display.get(), request.requestor, property, XA_ATOM,
                                   {static_cast<uint32_t>(targets), static_cast<uint32_t>(timestamp),
                                    static_cast<uint32_t>(rtf)});
            } else if (request.target == timestamp) {
                XProperty::write32(display.get(), request.requestor, property, XA_INTEGER,
                                   {static_cast<uint32_t>(ownedSince)});
            } else if (request.target == rtf) {
                XChangeProperty(display.get(), request.requestor, property, rtf, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()),
                                static_cast<int>(data.size()));
            } else {
                served = false;
            }
        }
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.property = served ? property : None;
        notify.xselection.time = request.time;
        XSendEvent(display.get(), request.requestor, False, NoEventMask, &notify);
        XFlush(display.get());
    }
};

Pasteboard::Pasteboard(logline::LogLine log) : log_(std::move(log)) {}

Pasteboard::~Pasteboard() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        const char wake = 1;
        (void)!::write(wake_[1], &wake, 1);
        thread_.join();
    }
    for (int fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

PasteboardResult Pasteboard::setRtf(const std::string& rtf) {
    if (rtf.size() > kMaxBytes) {
        if (log_) {
            log_("Clipboard data of " + std::to_string(rtf.size()) + " bytes exceeds the limit of " +
                 std::to_string(kMaxBytes));
        }
        return PasteboardResult::kTooLarge;
    }
    std::unique_lock<std::mutex> guard(lock_);
    if (!started_) {
        started_ = true;
        if (!start()) {
            return PasteboardResult::kNoDisplay;
        }
    }
    if (!thread_.joinable()) {
        return PasteboardResult::kNoDisplay;
    }
    // One request at a time: a second caller waits for the first's answer.
    changed_.wait(guard, [this] { return !requested_; });
    request_ = rtf;
    requested_ = true;
    answered_ = false;
    const char wake = 1;
    (void)!::write(wake_[1], &wake, 1);
    changed_.wait(guard, [this] { return answered_; });
    requested_ = false;
    const PasteboardResult answer = answer_;
    changed_.notify_all();
    return answer;
}

bool Pasteboard::start() {
    auto owner = std::make_unique<Owner>();
    owner->display = openDisplay();
    if (!owner->display) {
        if (log_) {
            log_("No X display for the clipboard");
        }
        return false;
    }
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    Display* display = owner->display.get();
    owner->window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, owner->window, PropertyChangeMask);
    owner->clipboard = XInternAtom(display, "CLIPBOARD", False);
    owner->targets = XInternAtom(display, "TARGETS", False);
    owner->timestamp = XInternAtom(display, "TIMESTAMP", False);
    owner->rtf = XInternAtom(display, "text/rtf", False);
    owner->stamp = XInternAtom(display, kStampProperty, False);
    XFlush(display);
    owner_ = std::move(owner);
    thread_ = std::thread([this] { run(); });
    return true;
}

void Pasteboard::run() {
    threads::setCurrentThreadSystemName(kThreadName);
    Owner& owner = *owner_;
    pollfd watch[2] = {{ConnectionNumber(owner.display.get()), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        while (XPending(owner.display.get()) > 0) {
            XEvent event;
            XNextEvent(owner.display.get(), &event);
            if (event.type == SelectionRequest) {
                owner.answer(event.xselectionrequest);
            } else if (event.type == SelectionClear && event.xselectionclear.selection == owner.clipboard) {
                owner.owning = false;
                owner.data.clear();
            }
        }
        std::unique_lock<std::mutex> guard(lock_);
        if (stopping_) {
            return;
        }
        if (requested_ && !answered_) {
            std::string data = std::move(request_);
            guard.unlock();
            const PasteboardResult answer = owner.take(std::move(data));
            guard.lock();
            answer_ = answer;
            answered_ = true;
            changed_.notify_all();
            continue;
        }
        guard.unlock();
        ::poll(watch, 2, -1);
        char drained[64];
        while (::read(wake_[0], drained, sizeof(drained)) > 0) {
        }
    }
}

}  // namespace platform::desktop
