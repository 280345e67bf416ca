#include "qdrt/threads/QDExitJoiner.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "qdrt/threads/QDCallGate.h"

namespace {

// Opened by the exit handler that runs first: the adopted thread is still running when the
// process has begun to exit.
sem_t gExiting;
// Posted once the adopted thread is inside the callee.
sem_t gInside;
std::atomic<bool> gThreadEnded{false};
// The callee the adopted thread is inside of, in the rows that call through it.
QDCallGate gCallee;

void openExitGate() {
    sem_post(&gExiting);
}

// Registered before the adoption, so it runs after the joiner's handler.
void checkThreadEnded() {
    static const char kLine[] = "adopted thread ended before exit went on\n";
    static const char kOther[] = "exit went on without the adopted thread\n";
    const char* const line = gThreadEnded.load() ? kLine : kOther;
    (void)write(STDERR_FILENO, line, std::strlen(line));
}

void* endAfterExitBegan(void* /*unused*/) {
    while (sem_wait(&gExiting) != 0) {
    }
    gThreadEnded.store(true);
    return nullptr;
}

// A callee that waits for the exiting thread for ever, as a host's handler may.
void* waitInsideACallee(void* /*unused*/) {
    if (gCallee.enter()) {
        sem_post(&gInside);
        pause();
        gCallee.leave();
    }
    gThreadEnded.store(true);
    return nullptr;
}

// The process joins an adopted thread as it exits, unless that thread is inside a callee's code, which
// the library cannot make return: then it ends without it.
TEST(QDExitJoinerConcurrency, TheProcessWaitsForAnAdoptedThreadAsItExitsUnlessItIsInsideACallee) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        void* (*body)(void*);
        const char* heard;
    } cases[] = {
        {"ends once exit began", &endAfterExitBegan, "adopted thread ended before exit went on"},
        {"waits inside a callee", &waitInsideACallee, "exit went on without the adopted thread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                sem_init(&gExiting, 0, 0);
                sem_init(&gInside, 0, 0);
                std::atexit(&checkThreadEnded);
                pthread_t thread{};
                if (pthread_create(&thread, nullptr, c.body, nullptr) != 0) {
                    std::_Exit(2);
                }
                // The callee's thread is inside it before the process exits.
                while (c.body == &waitInsideACallee && sem_wait(&gInside) != 0) {
                }
                QDExitJoiner::adopt(thread);
                std::atexit(&openExitGate);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), c.heard);
    }
}

}  // namespace
