#include "endpoint/sdk/api/log/LogCoordinator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "endpoint/sdk/api/log/LogFolder.h"
#include "endpoint/sdk/api/testing/RecordingLogListener.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "platform/testing/HeldChild.h"
#include "qdrt/log/QDLogFile.h"
#include "qdrt/log/QDLogFormatter.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogFileTestPeer.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"

namespace endpoint::sdk::api::log {
namespace {

using platform::testing::HeldChild;
using sockets::jinet::testing::countThreadsNamedLike;
using sockets::jinet::testing::noThreadNamedLikeWithin;
using Listener = endpoint::sdk::api::testing::RecordingLogListener;

const std::string kBom = "\xEF\xBB\xBF";

// How long a test waits for another thread to reach a point before it fails: 10 s.
constexpr std::chrono::seconds kReachTimeout{10};

// The default formatter, but a thread that logs kHeldRecord stays inside the logger, in the middle of
// making the record's line, until released.
class HoldingFormatter : public QDLogFormatter {
public:
    static constexpr char kHeldRecord[] = "held record";

    using QDLogFormatter::format;
    QDResultCode format(int32_t level, const char* timeStamp, const char* processName, const char* threadName,
                        const char* function, const char* component, const char* message,
                        QDShortString& line) override {
        if (message != nullptr && std::string(message) == kHeldRecord) {
            std::unique_lock<std::mutex> lock(mutex_);
            inside_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        return QDLogFormatter::format(level, timeStamp, processName, threadName, function, component, message,
                                      line);
    }

    bool waitUntilInside() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kReachTimeout, [this] { return inside_; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;    // the held thread has arrived
    bool released_ = false;  // it may go on
};

// The inode whose lock refuseOneLock refuses as a file system without locks would; others get flock's.
ino_t gRefusedInode = 0;

int refuseOneLock(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && status.st_ino == gRefusedInode) {
        errno = ENOLCK;
        return -1;
    }
    return QDLogFileTestPeer::lock(descriptor);
}

// A lock call of a file system that keeps no locks.
int refuseEveryLock(int /*descriptor*/) {
    errno = ENOLCK;
    return -1;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The events of listener whose message is one of messages, in the order heard.
std::vector<Listener::Event> eventsAmong(const Listener& listener, const std::vector<std::string>& messages) {
    std::vector<Listener::Event> found;
    for (const Listener::Event& event : listener.events()) {
        if (std::find(messages.begin(), messages.end(), event.message) != messages.end()) {
            found.push_back(event);
        }
    }
    return found;
}

class LogCoordinatorTest : public ::testing::Test {
protected:
    std::string logFile() const {
        QDString path;
        EXPECT_EQ(LogFolder::getFilePath(QDString(sandbox_.logFolder().c_str()), path).getCode(), 2000u);
        return path.c_str();
    }

    // A fresh start: no log folder, an empty record buffer that keeps what comes, debug lines off.
    void startOver() const {
        std::filesystem::remove_all(sandbox_.logRoot() + "HarlowLogs");
        QDLogger::clearBuffer();
        QDLogger::setBufferEnabled(true);
        QDLogger::setDebugEnabled(false);
    }

    endpoint::sdk::api::testing::RuntimeSandbox sandbox_;
};

TEST_F(LogCoordinatorTest, LogsToTheFileAndTheListenerAsConfigured) {
    const std::vector<std::string> ours = {
        "buffered before the start", "debug record", "level four", "statistics", "critical", "no texts"};
    for (const bool enableLogging : {false, true}) {
        for (const bool verboseLogging : {false, true}) {
            for (const bool withListener : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "enableLogging " << enableLogging << ", verboseLogging "
                                                  << verboseLogging << ", listener " << withListener);
                startOver();
                Listener listener;
                QDLogger::log(1, nullptr, nullptr, "buffered before the start");
                LogCoordinator coordinator;
                ASSERT_EQ(coordinator
                              .initialize({enableLogging, verboseLogging, withListener ? &listener : nullptr})
                              .getCode(),
                          2000u);
                EXPECT_EQ(countThreadsNamedLike("LogCoordinator"), enableLogging ? 1 : 0);
                EXPECT_EQ(QDLogger::isDebugEnabled(), enableLogging && verboseLogging);
                QDLogger::log(0, "debugFunction", "debugTag", "debug record");
                QDLogger::log(4, nullptr, nullptr, "level four");
                QDLogger::log(5, nullptr, nullptr, "statistics");
                QDLogger::log(6, nullptr, nullptr, "critical");
                QDLogger::dispatch(1, nullptr, nullptr, nullptr, nullptr, "no texts");
                coordinator.terminate();
                EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));

                if (!enableLogging) {
                    EXPECT_FALSE(std::filesystem::exists(sandbox_.logRoot() + "HarlowLogs"));
                } else {
                    const std::string file = contents(logFile());
                    EXPECT_EQ(file.rfind(kBom, 0), 0u);
                    const size_t buffered = file.find("buffered before the start");
                    const size_t banner = file.find("Log file started at ");
                    EXPECT_LT(buffered, banner);
                    EXPECT_NE(banner, std::string::npos);
                    EXPECT_LT(banner, file.find("statistics"));
                    EXPECT_NE(file.find("critical"), std::string::npos) << file;
                    EXPECT_EQ(file.find("debug record") != std::string::npos, verboseLogging);
                    EXPECT_EQ(file.find("level four"), std::string::npos);
                    EXPECT_EQ(modeOf(logFile()), 0600u);
                }

                const std::vector<Listener::Event> heard = eventsAmong(listener, ours);
                if (!enableLogging || !withListener) {
                    EXPECT_TRUE(listener.events().empty());
                    continue;
                }
                ASSERT_EQ(heard.size(), 5u);
                const struct {
                    const char* message;
                    uint32_t severity;
                } expected[] = {{"buffered before the start", 1},
                                {"debug record", 0},
                                {"statistics", 4},
                                {"critical", 5},
                                {"no texts", 1}};
                for (size_t i = 0; i < heard.size(); ++i) {
                    EXPECT_EQ(heard[i].message, expected[i].message);
                    EXPECT_EQ(heard[i].severity, expected[i].severity) << heard[i].message;
                    EXPECT_EQ(heard[i].deliveredOn.rfind("LogCoordinator", 0), 0u) << heard[i].message;
                }
                EXPECT_EQ(heard[1].functionName, "debugFunction");
                EXPECT_EQ(heard[1].tag, "debugTag");
                EXPECT_FALSE(heard[4].timeStamp.empty());
                EXPECT_EQ(heard[4].moduleName, "");
                EXPECT_EQ(heard[4].threadName, "");
                EXPECT_EQ(heard[4].functionName, "");
                EXPECT_EQ(heard[4].tag, "");
            }
        }
    }
}

TEST_F(LogCoordinatorTest, EachStartBeginsTheFileAnew) {
    startOver();
    for (const char* run : {"first run", "second run"}) {
        LogCoordinator coordinator;
        ASSERT_EQ(coordinator.initialize({true, false, nullptr}).getCode(), 2000u);
        QDLogger::log(1, nullptr, nullptr, "%s", run);
    }
    const std::string file = contents(logFile());
    EXPECT_EQ(file.rfind(kBom, 0), 0u);
    EXPECT_EQ(file.find("first run"), std::string::npos);
    EXPECT_NE(file.find("second run"), std::string::npos) << file;
}

// A second process of the same program name: while the first one holds the shared file, the second
// neither empties it nor writes into it but logs to a file of its own; alone, a process begins the shared
// file anew.
TEST_F(LogCoordinatorTest, ASecondProcessLogsBesideTheFileInUse) {
    startOver();
    QDString folder;
    ASSERT_EQ(LogFolder::prepare(folder).getCode(), 2000u);
    const std::string shared = logFile();
    QDString own;
    ASSERT_EQ(LogFolder::getProcessFilePath(folder, own).getCode(), 2000u);

    int opened[2];
    int proceed[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(proceed), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The other process: it writes a record, lets this one start, and writes again once it has.
        QDLogFile file;
        char go = 0;
        const bool ok = file.create(shared.c_str()) == QDLogFile::Creation::eCreated &&
                        file.write("other's first record", true) && write(opened[1], "o", 1) == 1 &&
                        read(proceed[0], &go, 1) == 1 && file.write("other's last record", true);
        _exit(ok ? 0 : 1);
    }
    close(opened[1]);
    close(proceed[0]);
    char ready = 0;
    ASSERT_EQ(read(opened[0], &ready, 1), 1);
    {
        LogCoordinator coordinator;
        ASSERT_EQ(coordinator.initialize({true, false, nullptr}).getCode(), 2000u);
        QDLogger::log(1, nullptr, nullptr, "this process's record");
    }
    ASSERT_EQ(write(proceed[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    close(opened[0]);
    close(proceed[1]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(contents(shared), kBom + "other's first record\nother's last record\n");
    const std::string mine = contents(own.c_str());
    EXPECT_EQ(mine.rfind(kBom, 0), 0u);
    EXPECT_NE(mine.find("Log file \"" + shared + "\" is in use by another process: logging to \"" +
                        own.c_str() + "\""),
              std::string::npos)
        << mine;
    EXPECT_NE(mine.find("this process's record"), std::string::npos) << mine;

    {
        LogCoordinator coordinator;
        ASSERT_EQ(coordinator.initialize({true, false, nullptr}).getCode(), 2000u);
        QDLogger::log(1, nullptr, nullptr, "alone now");
    }
    const std::string alone = contents(shared);
    EXPECT_EQ(alone.rfind(kBom, 0), 0u);
    EXPECT_EQ(alone.find("other's"), std::string::npos);
    EXPECT_NE(alone.find("alone now"), std::string::npos) << alone;
}

// Whatever still holds the first start's file when the library stops, a start that follows at once in
// the same process begins the shared file anew, with only its own records, and logs nowhere beside it.
TEST_F(LogCoordinatorTest, ARestartFindsTheFileFreeWhateverStillHoldsTheOldOne) {
    const struct {
        const char* name;
        // Holds on to the running first start's file in its own way; answers how to let go of it.
        std::function<std::function<void()>()> hold;
    } cases[] = {
        {"nothing", [] { return [] {}; }},
        {"a thread still inside the logger",
         [] {
             auto formatter = std::make_shared<HoldingFormatter>();
             EXPECT_EQ(QDLogger::setFormatter(formatter), 2000u);
             auto thread = std::make_shared<std::thread>(
                 [] { QDLogger::log(1, nullptr, nullptr, "%s", HoldingFormatter::kHeldRecord); });
             EXPECT_TRUE(formatter->waitUntilInside());
             return [formatter, thread] {
                 formatter->release();
                 thread->join();
                 EXPECT_EQ(QDLogger::removeFormatter(formatter), 2000u);
             };
         }},
        {"a child forked while the file was open",
         [] {
             auto child = std::make_shared<HeldChild>([] { return true; });
             EXPECT_TRUE(child->ready());
             return [child] { EXPECT_TRUE(child->release()); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        std::function<void()> letGo;
        {
            LogCoordinator first;
            ASSERT_EQ(first.initialize({true, false, nullptr}).getCode(), 2000u);
            QDLogger::log(1, nullptr, nullptr, "first run");
            letGo = c.hold();
        }
        {
            LogCoordinator second;
            ASSERT_EQ(second.initialize({true, false, nullptr}).getCode(), 2000u);
            QDLogger::log(1, nullptr, nullptr, "second run");
        }
        letGo();

        const std::string file = contents(logFile());
        EXPECT_EQ(file.rfind(kBom, 0), 0u);
        EXPECT_EQ(file.find("first run"), std::string::npos) << file;
        EXPECT_EQ(file.find(HoldingFormatter::kHeldRecord), std::string::npos) << file;
        EXPECT_NE(file.find("second run"), std::string::npos) << file;
        QDString own;
        ASSERT_EQ(LogFolder::getProcessFilePath(QDString(sandbox_.logFolder().c_str()), own).getCode(),
                  2000u);
        EXPECT_FALSE(std::filesystem::exists(own.c_str()));
    }
}

// A file system that keeps no locks: the library logs to the shared file all the same, and says that it
// is not locked.
TEST_F(LogCoordinatorTest, LogsWithoutTheLockThatTheFileSystemRefuses) {
    startOver();
    {
        const QDLogFileTestPeer refusing(&refuseEveryLock);
        LogCoordinator coordinator;
        ASSERT_EQ(coordinator.initialize({true, false, nullptr}).getCode(), 2000u);
        QDLogger::log(1, nullptr, nullptr, "unlocked record");
    }
    const std::string file = contents(logFile());
    EXPECT_EQ(file.rfind(kBom, 0), 0u);
    EXPECT_NE(file.find("Log file \"" + logFile() +
                        "\" could not be locked: another process may empty it or write into it"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("unlocked record"), std::string::npos) << file;
    QDString own;
    ASSERT_EQ(LogFolder::getProcessFilePath(QDString(sandbox_.logFolder().c_str()), own).getCode(), 2000u);
    EXPECT_FALSE(std::filesystem::exists(own.c_str()));
}

// A process that logs beside the shared file removes what the processes that did so before it left
// behind: the files whose lock nobody holds. A live process's file stays, and so do a file whose lock
// cannot be tried and a link named like a process file, each with a warning; the link's target is not
// touched.
TEST_F(LogCoordinatorTest, LoggingBesideRemovesTheFilesOfEndedProcesses) {
    startOver();
    QDString folderText;
    ASSERT_EQ(LogFolder::prepare(folderText).getCode(), 2000u);
    const std::string shared = logFile();
    const std::string stem = shared.substr(0, shared.size() - 4);
    const std::string outside = sandbox_.tree().path("outside");
    sandbox_.tree().writeFile("outside", "precious");

    // Opened only in the children's copies of memory: the shared file, held so that this process logs
    // beside it, and the own files of two processes that logged beside it too.
    QDLogFile sharedFile;
    QDLogFile endedFile;
    QDLogFile liveFile;
    const auto createOwn = [&](QDLogFile& file) {
        QDString path;
        return LogFolder::getProcessFilePath(folderText, path).getCode() == 2000u &&
               file.create(path.c_str()) == QDLogFile::Creation::eCreated;
    };
    HeldChild sharing([&] { return sharedFile.create(shared.c_str()) == QDLogFile::Creation::eCreated; });
    ASSERT_TRUE(sharing.ready());
    HeldChild ended([&] { return createOwn(endedFile); });
    ASSERT_TRUE(ended.ready());
    const std::string endedPath = stem + "-" + std::to_string(ended.pid()) + ".log";
    ASSERT_TRUE(ended.release());
    HeldChild live([&] { return createOwn(liveFile); });
    ASSERT_TRUE(live.ready());
    const std::string livePath = stem + "-" + std::to_string(live.pid()) + ".log";
    const std::string refusedPath = stem + "-1.log";
    std::ofstream(refusedPath) << "refused";
    struct stat refused {};
    ASSERT_EQ(stat(refusedPath.c_str(), &refused), 0);
    gRefusedInode = refused.st_ino;
    const std::string linkPath = stem + "-2.log";
    ASSERT_EQ(symlink(outside.c_str(), linkPath.c_str()), 0);

    {
        const QDLogFileTestPeer refusing(&refuseOneLock);
        LogCoordinator coordinator;
        ASSERT_EQ(coordinator.initialize({true, false, nullptr}).getCode(), 2000u);
        QDLogger::log(1, nullptr, nullptr, "beside");
    }
    ASSERT_TRUE(live.release());
    ASSERT_TRUE(sharing.release());

    QDString own;
    ASSERT_EQ(LogFolder::getProcessFilePath(folderText, own).getCode(), 2000u);
    const std::string mine = contents(own.c_str());
    EXPECT_NE(mine.find("beside"), std::string::npos) << mine;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(endedPath)));
    EXPECT_EQ(contents(livePath), kBom);
    EXPECT_EQ(contents(refusedPath), "refused");
    EXPECT_TRUE(std::filesystem::is_symlink(linkPath));
    EXPECT_EQ(contents(outside), "precious");
    const auto warned = [&](const std::string& path) {
        return mine.find("Log file \"" + path + "\" of another process could not be removed") !=
               std::string::npos;
    };
    EXPECT_TRUE(warned(refusedPath)) << mine;
    EXPECT_TRUE(warned(linkPath)) << mine;
    EXPECT_FALSE(warned(livePath)) << mine;
    EXPECT_FALSE(warned(endedPath)) << mine;
}

// The log folder lies in a folder every user may write: a level or the file that another user could
// have placed or could change is not used, the records still reach the listener, and whatever the
// link pointed at stays as it was.
TEST_F(LogCoordinatorTest, WritesOnlyIntoAPrivateFolderOfThisUser) {
    const platform::testing::FakeTree& tree = sandbox_.tree();
    const std::string first = sandbox_.logRoot() + "HarlowLogs";
    const std::string second = sandbox_.logFolder();
    const auto makeLevels = [&] {
        ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool used;
        bool needsRoot;
    } cases[] = {
        {"a fresh folder", [] {}, true, false},
        {"the first level a link",
         [&] {
             tree.makeFolder("elsewhere");
             tree.makeLink("logs/HarlowLogs", tree.path("elsewhere"));
         },
         false, false},
        {"the second level open to others",
         [&] {
             makeLevels();
             ASSERT_EQ(chmod(second.c_str(), 0777), 0);
         },
         false, false},
        {"the first level another user's",
         [&] {
             makeLevels();
             ASSERT_EQ(chown(first.c_str(), 65534, 65534), 0);
         },
         false, true},
        {"the file a link to an outside file",
         [&] {
             makeLevels();
             ASSERT_EQ(symlink(tree.path("outside.log").c_str(), logFile().c_str()), 0);
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            continue;
        }
        startOver();
        std::filesystem::remove_all(tree.path("elsewhere"));
        tree.writeFile("outside.log", "precious");
        c.prepare();

        Listener listener;
        {
            LogCoordinator coordinator;
            ASSERT_EQ(coordinator.initialize({true, false, &listener}).getCode(), 2000u);
            QDLogger::log(1, nullptr, nullptr, "after the start");
        }
        EXPECT_TRUE(listener.waitFor("after the start"));
        size_t refusals = 0;
        for (const Listener::Event& event : listener.events()) {
            refusals += event.severity == 3 && event.message.rfind("No log file", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(refusals, c.used ? 0u : 1u);
        EXPECT_EQ(contents(tree.path("outside.log")), "precious");
        EXPECT_FALSE(std::filesystem::exists(tree.path("elsewhere/HarlowSDK")));
        if (c.used) {
            EXPECT_NE(contents(logFile()).find("after the start"), std::string::npos);
            EXPECT_EQ(modeOf(first), 0700u);
            EXPECT_EQ(modeOf(second), 0700u);
        } else {
            EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(logFile())));
        }
    }
}

}  // namespace
}  // namespace endpoint::sdk::api::log
