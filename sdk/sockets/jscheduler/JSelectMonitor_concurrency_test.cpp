/*
 * Checks with real threads that one blocking scheduler pass ends both when a watched socket turns
 * readable from another thread and when another thread sets an event bound to a triggered task,
 * while the socket stays watched.
 */
#include "sockets/jscheduler/JSelectMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JLambdaTask.h"
#include "sockets/jscheduler/testing/JLoopback.h"
#include "sockets/jscheduler/testing/JRecordingSocketListener.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kRead = ISocketEvent::eRead;

TEST(JSelectMonitorConcurrency, ReadinessAndWakeUpsEndOneWait) {
    JScheduler scheduler;
    const JLoopbackPair pair = JLoopback::connect();
    std::vector<std::string> reports;
    JRecordingSocketListener listener(reports, "client", [&](const JSocketPtr& socket, uint32_t) {
        uint8_t bytes[8];
        uint64_t got = 0;
        EXPECT_EQ(socket->read(bytes, sizeof bytes, &got).getCode(), 2000u);
    });
    ASSERT_EQ(pair.client->monitor(&scheduler, kRead, &listener).getCode(), 2000u);

    // The bytes come from another thread, so the passes below block in their wait and must wake on
    // the readiness.
    std::thread writer([&pair] { JLoopback::writeAll(*pair.server, "x"); });
    while (reports.empty()) {
        scheduler.runOnce(QDSync::kWaitForever);
    }
    writer.join();
    EXPECT_THAT(reports, ElementsAre("client 2"));

    // A socket watched beside the wake-up does not hold back work from another thread.
    const auto event = std::make_shared<QDEvent>("wake", 0, 0);
    const auto task = JLambdaTask::make();
    scheduler.addTriggeredTask(task, event);
    scheduler.runOnce(0);
    std::thread setter([&event] { EXPECT_EQ(event->set().getCode(), QDError::eNoError); });
    // The listener drained the client, so it stays watched with nothing to read and only the event
    // can end these waits; the reports therefore stay unchanged.
    while (task->runs() == 0) {
        scheduler.runOnce(QDSync::kWaitForever);
    }
    setter.join();
    EXPECT_THAT(reports, ElementsAre("client 2"));
    // The socket is withdrawn before the scheduler goes, as the monitor expects of its users.
    ASSERT_EQ(pair.client->monitor(&scheduler, 0, nullptr).getCode(), 2000u);
}

}  // namespace
}  // namespace sockets::jscheduler
