// The program's main loop on GLib's default main context: posted work and due timers run from one
// source of that context, so they interleave with every other GLib source of the program. Timers keep
// the uptime clock (platform/clock). Made, run and destroyed on the main thread; the rest as MainLoop
// says.
#pragma once

#include "platform/mainloop/QueuedMainLoop.h"

typedef struct _GMainLoop GMainLoop;
typedef struct _GSource GSource;

namespace platform::mainloop {

class GlibMainLoop : public QueuedMainLoop {
public:
    explicit GlibMainLoop(logline::LogLine log);
    // Ends the loop (end()) and detaches its source.
    ~GlibMainLoop() override;
    GlibMainLoop(const GlibMainLoop&) = delete;
    GlibMainLoop& operator=(const GlibMainLoop&) = delete;

    // Runs the default context until end() is called from any thread or from a task; then the loop has
    // ended. Main thread only; returns at once when the loop has ended already.
    void run();

    void end() override;

private:
    struct LoopSource;

    uint64_t nowMicroseconds() const override;
    void wake() override;

    static int prepare(GSource* source, int* timeout);
    static int check(GSource* source);
    static int dispatch(GSource* source, int (*callback)(void*), void* data);

    GMainLoop* loop_;  // owned; on the default context
    GSource* source_;  // owned; attached to the default context
};

}  // namespace platform::mainloop
