/*
 * Drives QueuedMainLoop from one custom GSource attached to GLib's default context. prepare
 * reports ready work at once, or turns the earliest timer deadline into a poll timeout. check
 * re-tests readiness after the poll, and dispatch runs the ready work and due timers. Other
 * threads rouse the context through wake(). end() both marks the queue ended and quits the GLib
 * loop, so run() returns.
 */
#include "platform/mainloop/GlibMainLoop.h"

#include <glib.h>

#include <climits>
#include <utility>

#include "platform/clock/Clock.h"

namespace platform::mainloop {

struct GlibMainLoop::LoopSource {
    GSource base;
    GlibMainLoop* loop;  // raw, not owned: the loop destroys this source first
};

GlibMainLoop::GlibMainLoop(logline::LogLine log)
    : QueuedMainLoop(std::move(log)), loop_(g_main_loop_new(nullptr, FALSE)), source_(nullptr) {
    // Static, because GLib keeps using this table for the source's whole life; only prepare, check
    // and dispatch are filled in.
    static GSourceFuncs functions = {
        &GlibMainLoop::prepare, &GlibMainLoop::check, &GlibMainLoop::dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&functions, sizeof(LoopSource));
    // The source was allocated with room for a LoopSource, whose first member is the GSource, so
    // this cast reaches the back pointer.
    reinterpret_cast<LoopSource*>(source_)->loop = this;
    g_source_set_name(source_, "main loop work and timers");
    g_source_attach(source_, nullptr);
}

GlibMainLoop::~GlibMainLoop() {
    // Ending first releases any performAndWait callers and drops queued work before the source is
    // detached.
    end();
    g_source_destroy(source_);
    g_source_unref(source_);
    g_main_loop_unref(loop_);
}

void GlibMainLoop::run() {
    // g_main_loop_run starts the loop running again even after a quit, so an earlier end() must be
    // checked here.
    if (!hasEnded()) {
        g_main_loop_run(loop_);
    }
    end();
}

void GlibMainLoop::end() {
    QueuedMainLoop::end();
    g_main_loop_quit(loop_);
}

uint64_t GlibMainLoop::nowMicroseconds() const {
    return clock::uptimeMicroseconds();
}

void GlibMainLoop::wake() {
    g_main_context_wakeup(nullptr);
}

int GlibMainLoop::prepare(GSource* source, int* timeout) {
    const GlibMainLoop* self = reinterpret_cast<LoopSource*>(source)->loop;
    *timeout = -1;
    if (self->hasReady()) {
        return TRUE;
    }
    // Example: a deadline 1500 µs away gives a 2 ms timeout, and a deadline already past gives 0,
    // so the poll does not wait.
    if (const std::optional<uint64_t> deadline = self->nextDeadline()) {
        const uint64_t now = self->nowMicroseconds();
        // Rounded up: waking a little early would find nothing due and wait again.
        const uint64_t milliseconds = *deadline > now ? (*deadline - now + 999) / 1000 : 0;
        *timeout = milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
    }
    // FALSE lets GLib poll for up to the timeout; check() then decides whether dispatch runs.
    return FALSE;
}

int GlibMainLoop::check(GSource* source) {
    return reinterpret_cast<LoopSource*>(source)->loop->hasReady();
}

int GlibMainLoop::dispatch(GSource* source, int (*)(void*), void*) {
    reinterpret_cast<LoopSource*>(source)->loop->runReady();
    return G_SOURCE_CONTINUE;
}

}  // namespace platform::mainloop
