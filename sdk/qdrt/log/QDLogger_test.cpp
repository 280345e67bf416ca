/*
 * Unit tests for the logger as seen from outside: how one record reaches the buffer, listener and
 * target, the size limits on messages, thread names and process names, and which levels make
 * lines. They also cover attaching and replaying, formatters, the command-line filter, the file
 * banner, echo to standard output and destroy. Each test uses the QDLoggerTest fixture, whose
 * attach() connects mListener and mTarget and whose buffered() gives the messages the buffer
 * holds. PlainFormatter renders a line as the level and the message and gives the stamp "stamp",
 * as the Formatters test shows.
 */
#include "qdrt/log/QDLogger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "qdrt/log/QDLogFormatter.h"
#include "qdrt/log/testing/QDLoggerTesting.h"

namespace {

// The default formatter's stamp: date, time to milliseconds, then the zone text.
const std::regex kStampLayout(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} PST)");

// Formats the calling thread's gettid() with the given printf format, so tests can compare it both
// with the unpadded lower-case id of an unnamed thread and with the padded upper-case id appended
// to a name.
std::string threadIdText(const char* format) {
    char textId[32];
    snprintf(textId, sizeof(textId), format, static_cast<uint64_t>(gettid()));
    return textId;
}

TEST_F(QDLoggerTest, RecordReachesEveryConsumer) {
    attach();
    QDLogger::setProcessName("proc");
    QDLogger::setThreadName("main", false);
    QDLogger::log(3, "Fn()", "Comp", "value %d", 42);

    std::vector<Event> events = mListener->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, 3);
    EXPECT_TRUE(std::regex_match(events[0].timeStamp, kStampLayout)) << events[0].timeStamp;
    EXPECT_EQ(events[0].processName, "proc");
    EXPECT_EQ(events[0].threadName, "main");
    EXPECT_EQ(events[0].function, "Fn()");
    EXPECT_EQ(events[0].component, "Comp");
    EXPECT_EQ(events[0].message, "value 42");
    // With the default formatter and thread names shown, the line is the stamp, the level letter
    // (E for level 3), the process in brackets, the thread in angle brackets, the component in
    // braces, then the function and the message.
    EXPECT_EQ(mTarget->lines(),
              std::vector<std::string>{events[0].timeStamp + " E: [proc] <main> {Comp} Fn() - value 42"});
    // A fresh logger buffers records, so the buffer holds this one too.
    EXPECT_EQ(buffered(), std::vector<std::string>{"value 42"});
}

TEST_F(QDLoggerTest, NullOrEmptyFormatReachesNobody) {
    attach();
    // Formats held in variables, with an argument, so that the compiler lets them through unchecked.
    const char* none = nullptr;
    const char* empty = "";
    QDLogger::log(1, nullptr, nullptr, none, 0);
    QDLogger::log(1, nullptr, nullptr, empty, 0);
    EXPECT_TRUE(mListener->events().empty());
    EXPECT_TRUE(mTarget->lines().empty());
    EXPECT_TRUE(buffered().empty());
}

TEST_F(QDLoggerTest, LongMessageIsCutForEveryConsumer) {
    attach();
    QDLogger::setThreadNamesShown(false);
    std::string message(70000, 'x');
    // 70000 'x' characters passed through "%s" make a message over the 65533-character limit.
    QDLogger::log(-1, nullptr, nullptr, "%s", message.c_str());
    ASSERT_EQ(mListener->messages().size(), 1u);
    EXPECT_EQ(mListener->messages()[0], std::string(65533, 'x'));
    EXPECT_EQ(buffered(), std::vector<std::string>{std::string(65533, 'x')});
    ASSERT_EQ(mTarget->lines().size(), 1u);
    const std::string line = mTarget->lines()[0];
    // The whole line is cut to 65533 characters, so the message keeps only what the 28-character
    // prefix (through the space found from offset 24) leaves: 65533 - 28 = 65505 x's.
    EXPECT_EQ(line.size(), 65533u);
    EXPECT_EQ(line.substr(line.find(' ', 24) + 1), std::string(65533 - 28, 'x'));
}

TEST_F(QDLoggerTest, RecordsWithoutLineStillReachBufferAndListener) {
    attach();
    QDLogger::setThreadNamesShown(false);
    QDLogger::setFormatter(std::make_shared<PlainFormatter>());
    struct Case {
        int32_t level;
        bool debugEnabled;
        bool makesLine;
    };
    // Level 0 makes a line only with debug on; 4, -2 and 7 never make one; -1, 5 and 6 always do.
    const Case cases[] = {
        {0, false, false}, {0, true, true},   {4, true, false}, {-2, true, false},
        {7, true, false},  {-1, false, true}, {5, false, true}, {6, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.level);
        QDLogger::setDebugEnabled(test.debugEnabled);
        size_t linesBefore = mTarget->lines().size();
        QDLogger::log(test.level, nullptr, nullptr, "level %d", test.level);
        // Whether or not a line is made, both the listener and the buffer get the record.
        EXPECT_EQ(mListener->messages().back(), "level " + std::to_string(test.level));
        EXPECT_EQ(buffered().back(), "level " + std::to_string(test.level));
        EXPECT_EQ(mTarget->lines().size(), linesBefore + (test.makesLine ? 1 : 0));
    }
}

TEST_F(QDLoggerTest, OneListenerAndOneTarget) {
    // Empty pointers are refused even before anything is attached.
    EXPECT_EQ(QDLogger::setListener(nullptr, 0), QDError::eBadParameter);
    EXPECT_EQ(QDLogger::setTarget(nullptr, 0), QDError::eBadParameter);
    attach();
    auto second = std::make_shared<Listener>();
    auto secondTarget = std::make_shared<Target>();
    // While the fixture's listener and target are attached, a second of each is refused, and
    // records keep going only to the first ones.
    EXPECT_EQ(QDLogger::setListener(second, 0), QDError::eExists);
    EXPECT_EQ(QDLogger::setTarget(secondTarget, 0), QDError::eExists);
    QDLogger::log(1, nullptr, nullptr, "to the first");
    EXPECT_EQ(mListener->messages(), std::vector<std::string>{"to the first"});
    EXPECT_EQ(mTarget->lines().size(), 1u);
    EXPECT_TRUE(second->events().empty());
    EXPECT_TRUE(secondTarget->lines().empty());

    // Removing detaches whatever is attached, whichever pointer is passed.
    EXPECT_EQ(QDLogger::removeListener(second), QDError::eNoError);
    EXPECT_EQ(QDLogger::removeTarget(nullptr), QDError::eNoError);
    QDLogger::log(1, nullptr, nullptr, "to nobody");
    EXPECT_EQ(mListener->events().size(), 1u);
    EXPECT_EQ(mTarget->lines().size(), 1u);
}

TEST_F(QDLoggerTest, TargetReplayWithClearingWritesBufferedLinesAndStopsBuffering) {
    QDLogger::setThreadNamesShown(false);
    QDLogger::log(1, nullptr, nullptr, "first");
    // Level 4 is buffered but never becomes a line, unlike "first" and "second".
    QDLogger::log(4, nullptr, nullptr, "no line");
    QDLogger::log(3, nullptr, nullptr, "second");
    auto listener = std::make_shared<Listener>();
    // Attaching and detaching with mode 0 replays nothing and leaves the buffer intact, as the
    // three records the probe then receives show.
    ASSERT_EQ(QDLogger::setListener(listener, 0), QDError::eNoError);
    ASSERT_EQ(QDLogger::removeListener(listener), QDError::eNoError);

    std::vector<std::string> stamps;
    auto stampProbe = std::make_shared<Listener>();
    // Mode 1 replays all three records without clearing the buffer; their stamps are kept to
    // predict the replayed lines.
    ASSERT_EQ(QDLogger::setListener(stampProbe, 1), QDError::eNoError);
    QDLogger::removeListener(stampProbe);
    for (const Event& event : stampProbe->events()) {
        stamps.push_back(event.timeStamp);
    }
    ASSERT_EQ(stamps.size(), 3u);

    // Mode 2 writes buffered records as lines and stops buffering; level 1 renders "i", level 3
    // renders "E", and the level-4 record gives no line, so stamps[1] never appears.
    ASSERT_EQ(QDLogger::setTarget(mTarget, 2), QDError::eNoError);
    // The replayed lines carry the stamps the records got when they were logged.
    EXPECT_EQ(mTarget->lines(),
              (std::vector<std::string>{stamps[0] + " i: first", stamps[2] + " E: second"}));
    QDLogger::log(1, nullptr, nullptr, "after");
    auto late = std::make_shared<Listener>();
    // Buffering stopped, so "after" was never kept and the late listener's replay is empty.
    ASSERT_EQ(QDLogger::setListener(late, 1), QDError::eNoError);
    EXPECT_TRUE(late->events().empty());
}

TEST_F(QDLoggerTest, ListenerReplayWithoutClearingKeepsTheRecords) {
    QDLogger::log(1, nullptr, nullptr, "kept");
    ASSERT_EQ(QDLogger::setListener(mListener, 1), QDError::eNoError);
    EXPECT_EQ(mListener->messages(), std::vector<std::string>{"kept"});
    EXPECT_EQ(buffered(), std::vector<std::string>{"kept"});
    // Any other mode replays nothing.
    auto other = std::make_shared<Listener>();
    ASSERT_EQ(QDLogger::setListener(other, 3), QDError::eNoError);
    EXPECT_TRUE(other->events().empty());
}

TEST_F(QDLoggerTest, BufferCanBeSwitchedOffAndCleared) {
    QDLogger::setBufferEnabled(false);
    QDLogger::log(1, nullptr, nullptr, "not kept");
    QDLogger::setBufferEnabled(true);
    QDLogger::log(1, nullptr, nullptr, "kept");
    EXPECT_EQ(buffered(), std::vector<std::string>{"kept"});
    // clearBuffer also stops keeping new records, so "after clearing" is not kept either.
    QDLogger::clearBuffer();
    QDLogger::log(1, nullptr, nullptr, "after clearing");
    EXPECT_TRUE(buffered().empty());
}

TEST_F(QDLoggerTest, ThreadNames) {
    const uint64_t id = static_cast<uint64_t>(gettid());
    EXPECT_EQ(QDLogger::getThreadId(), id);

    QDShortString name;
    EXPECT_FALSE(QDLogger::hasThreadName());
    EXPECT_FALSE(QDLogger::getThreadName(name));
    // Without a name, getThreadName returns false and gives the id in unpadded lower-case
    // hexadecimal.
    EXPECT_EQ(name.c_str(), threadIdText("%" PRIx64));

    QDLogger::setThreadName("worker", true);
    EXPECT_TRUE(QDLogger::hasThreadName());
    EXPECT_TRUE(QDLogger::getThreadName(name));
    // The appended id is upper-case and padded to at least four digits, e.g. thread 0x1a gives
    // "worker_001A".
    EXPECT_EQ(name.c_str(), "worker_" + threadIdText("%04" PRIX64));

    QDLogger::setThreadName("plain", false);
    EXPECT_TRUE(QDLogger::getThreadName(name));
    EXPECT_STREQ(name.c_str(), "plain");

    // A null name is ignored and "plain" stays.
    QDLogger::setThreadName(nullptr, false);
    EXPECT_TRUE(QDLogger::getThreadName(name));
    EXPECT_STREQ(name.c_str(), "plain");

    QDLogger::clearThreadName();
    EXPECT_FALSE(QDLogger::hasThreadName());
    EXPECT_FALSE(QDLogger::getThreadName(name));
    EXPECT_EQ(name.c_str(), threadIdText("%" PRIx64));
}

// A name replaces the one before whatever their lengths, and a name with its id appended is cut
// to 65533 bytes, the id's digits first.
TEST_F(QDLoggerTest, ThreadNamesAreCutAndReplaceEachOther) {
    const std::string id = "_" + threadIdText("%04" PRIX64);
    const std::string longest(65533, 'n');
    // This name is two bytes too long to take the whole id: with id "_1A2B" it has 65530 bytes,
    // and 65530 + 5 = 65535 is cut to 65533, keeping "_1A2".
    const std::string nearlyLongest(65533 - id.size() + 2, 'm');
    struct Case {
        std::string name;
        bool appendThreadId;
        std::string expected;
    };
    // The cases run in order, so each name replaces a longer or shorter one; a 65533-byte name
    // with appendThreadId keeps none of the id, and an empty name still counts as a name.
    const Case cases[] = {
        {longest + "more", false, longest},
        {"short", false, "short"},
        {longest + "more", true, longest},
        {nearlyLongest, true, nearlyLongest + id.substr(0, id.size() - 2)},
        {"", false, ""},
        {"worker", true, "worker" + id},
    };
    QDShortString name;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.substr(0, 16) + " of " + std::to_string(c.expected.size()) + " bytes");
        QDLogger::setThreadName(c.name.c_str(), c.appendThreadId);
        EXPECT_TRUE(QDLogger::hasThreadName());
        EXPECT_TRUE(QDLogger::getThreadName(name));
        EXPECT_EQ(name.c_str(), c.expected);
    }
    QDLogger::clearThreadName();
    EXPECT_FALSE(QDLogger::hasThreadName());
}

TEST_F(QDLoggerTest, ProcessName) {
    EXPECT_STREQ(QDLogger::getProcessName(), "");
    QDLogger::setProcessName("proc");
    EXPECT_STREQ(QDLogger::getProcessName(), "proc");
    // 65535 characters is over the 65534 limit, so "proc" stays; exactly 65534 is accepted below.
    QDLogger::setProcessName(std::string(65535, 'p').c_str());
    EXPECT_STREQ(QDLogger::getProcessName(), "proc");
    QDLogger::setProcessName(std::string(65534, 'p').c_str());
    EXPECT_EQ(std::string(QDLogger::getProcessName()).size(), 65534u);
    // Null sets the empty name.
    QDLogger::setProcessName(nullptr);
    EXPECT_STREQ(QDLogger::getProcessName(), "");
}

TEST_F(QDLoggerTest, CommandLineHidesTheSessionKey) {
    attach();
    const char* arguments[] = {"app", "/SESSIONKEY", "secret", "x", "/SessionKeyX", "/sessionkey"};
    // argc 4 covers only "app", "/SESSIONKEY", "secret" and "x"; the switch, matched in any case,
    // hides itself and "secret".
    QDLogger::logCommandLine(4, const_cast<char**>(arguments));
    EXPECT_EQ(mListener->messages(), (std::vector<std::string>{"Commandline args: <4>", "\tapp", "\tx"}));
    for (const Event& event : mListener->events()) {
        EXPECT_EQ(event.level, 1);
        EXPECT_EQ(event.function, "");
        EXPECT_EQ(event.component, "");
    }

    // Only the whole argument counts; a switch at the end hides nothing more.
    QDLogger::logCommandLine(3, const_cast<char**>(arguments + 3));
    // The three earlier messages plus the header "Commandline args: <3>" at index 3 put "x" at 4
    // and "/SessionKeyX" at 5, making 6.
    EXPECT_EQ(mListener->messages().size(), 6u);
    EXPECT_EQ(mListener->messages()[4], "\tx");
    EXPECT_EQ(mListener->messages()[5], "\t/SessionKeyX");

    // The key joined to the switch is hidden with it, and the next argument is logged.
    const char* joined[] = {"/SESSIONKEY=secret", "/sessionKey=", "next", "/SessionKeyX=shown",
                            "/SessionKe=y"};
    QDLogger::logCommandLine(5, const_cast<char**>(joined));
    const std::vector<std::string> messages = mListener->messages();
    // "/SESSIONKEY=secret" and "/sessionKey=" (an empty key) are hidden; "/SessionKeyX=shown" and
    // "/SessionKe=y" have a different switch before the '=' and are logged.
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 6, messages.end()),
              (std::vector<std::string>{"Commandline args: <5>", "\tnext", "\t/SessionKeyX=shown",
                                        "\t/SessionKe=y"}));
}

TEST_F(QDLoggerTest, FileBanner) {
    QDLogger::writeFileBanner(mTarget);
    // A null target gets nothing, so mTarget still holds exactly one banner.
    QDLogger::writeFileBanner(nullptr);
    ASSERT_EQ(mTarget->lines().size(), 1u);
    std::string banner = mTarget->lines()[0];
    ASSERT_EQ(banner.rfind("Log file started at ", 0), 0u) << banner;
    // "Log file started at " is 20 characters; the rest is the default formatter's stamp.
    EXPECT_TRUE(std::regex_match(banner.substr(20), kStampLayout)) << banner;
    // The banner goes only to the given target, not to an attached one.
    auto attached = std::make_shared<Target>();
    ASSERT_EQ(QDLogger::setTarget(attached, 0), QDError::eNoError);
    QDLogger::setFormatter(std::make_shared<PlainFormatter>());
    QDLogger::writeFileBanner(mTarget);
    // With PlainFormatter current, the stamp is its "stamp".
    EXPECT_EQ(mTarget->lines().back(), "Log file started at stamp");
    EXPECT_TRUE(attached->lines().empty());
}

TEST_F(QDLoggerTest, Formatters) {
    std::shared_ptr<ILogFormatter> current;
    ASSERT_EQ(QDLogger::getFormatter(current), QDError::eNoError);
    std::shared_ptr<ILogFormatter> defaultFormatter = current;
    auto plain = std::make_shared<PlainFormatter>();
    auto other = std::make_shared<PlainFormatter>();

    EXPECT_EQ(QDLogger::setFormatter(nullptr), QDError::eBadParameter);
    EXPECT_EQ(QDLogger::setFormatter(plain), QDError::eNoError);
    // Only the default formatter may be replaced: with plain installed, other is refused.
    EXPECT_EQ(QDLogger::setFormatter(other), QDError::eExists);
    ASSERT_EQ(QDLogger::getFormatter(current), QDError::eNoError);
    EXPECT_EQ(current, plain);

    attach();
    QDLogger::log(2, nullptr, nullptr, "through plain");
    // The formatter also supplies the stamp the listener receives, here "stamp".
    EXPECT_EQ(mTarget->lines(), std::vector<std::string>{"2 through plain"});
    EXPECT_EQ(mListener->events().back().timeStamp, "stamp");

    // Removing a formatter that is not current changes nothing and still reports success.
    EXPECT_EQ(QDLogger::removeFormatter(other), QDError::eNoError);
    ASSERT_EQ(QDLogger::getFormatter(current), QDError::eNoError);
    EXPECT_EQ(current, plain);
    // Removing the current one restores the very default instance read at the start.
    EXPECT_EQ(QDLogger::removeFormatter(plain), QDError::eNoError);
    ASSERT_EQ(QDLogger::getFormatter(current), QDError::eNoError);
    EXPECT_EQ(current, defaultFormatter);
}

TEST_F(QDLoggerTest, StdoutEcho) {
    QDLogger::setFormatter(std::make_shared<PlainFormatter>());
    testing::internal::CaptureStdout();
    // Logged before echo is on, so "quiet" must not appear in the capture.
    QDLogger::log(1, nullptr, nullptr, "quiet");
    QDLogger::setStdoutEcho(true);
    QDLogger::log(1, nullptr, nullptr, "echoed");
    QDLogger::setStdoutEcho(false);
    // Flushing makes the echoed line reach the capture before it is read.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 echoed\n");
}

TEST_F(QDLoggerTest, DestroyStartsAFreshLogger) {
    QDLogger::setProcessName("proc");
    attach();
    // destroy drops the process name and every attachment, so mListener is no longer linked to the
    // logger made next.
    QDLogger::destroy();
    EXPECT_STREQ(QDLogger::getProcessName(), "");
    QDLogger::log(1, nullptr, nullptr, "to the new logger");
    // The new logger has no listener, but it buffers, so the record is kept there.
    EXPECT_TRUE(mListener->events().empty());
    EXPECT_EQ(buffered(), std::vector<std::string>{"to the new logger"});
}

}  // namespace
