#include "qdrt/threads/QDExitJoiner.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Opened by the exit handler that runs first: the adopted thread is still running when the
// process has begun to exit.
sem_t gExiting;
std::atomic<bool> gThreadEnded{false};

void openExitGate() {
    sem_post(&gExiting);
}

// Registered before the adoption, so it runs after the joiner's handler.
void checkThreadEnded() {
    static const char kLine[] = "adopted thread ended before exit went on\n";
    if (gThreadEnded.load()) {
        (void)write(STDERR_FILENO, kLine, std::strlen(kLine));
    }
}

void* endAfterExitBegan(void* /*unused*/) {
    while (sem_wait(&gExiting) != 0) {
    }
    gThreadEnded.store(true);
    return nullptr;
}

TEST(QDExitJoinerConcurrency, TheProcessWaitsForAnAdoptedThreadAsItExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sem_init(&gExiting, 0, 0);
            std::atexit(&checkThreadEnded);
            pthread_t thread{};
            if (pthread_create(&thread, nullptr, &endAfterExitBegan, nullptr) != 0) {
                std::_Exit(2);
            }
            QDExitJoiner::adopt(thread);
            std::atexit(&openExitGate);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "adopted thread ended before exit went on");
}

}  // namespace
