#include "endpoint/sdk/api/log/LogCoordinator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/log/LogFolder.h"
#include "endpoint/sdk/api/testing/RecordingLogListener.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"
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
using sockets::jinet::testing::threadsAtMostWithin;
using Listener = endpoint::sdk::api::testing::RecordingLogListener;

const std::string kBom = "\xEF\xBB\xBF";
// What another program that runs the library logs (runAnotherProgram).
constexpr char kOtherProgramsRecord[] = "another program's record";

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

// The inode whose lock refuseOrSpoilOneLock refuses as a file system without locks would, and the one
// that it makes unreadable as it takes its lock; others get flock's.
ino_t gRefusedInode = 0;
ino_t gUnreadableInode = 0;

int refuseOrSpoilOneLock(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return QDLogFileTestPeer::lock(descriptor);
    }
    if (status.st_ino == gRefusedInode) {
        errno = ENOLCK;
        return -1;
    }
    if (status.st_ino == gUnreadableInode) {
        return QDLogFileTestPeer::lockUnreadable(descriptor);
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
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ino_t inodeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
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

// Fills the record buffer with records of nearly the longest line, each its own so that none collapses,
// which a start then replays into its file before the banner and its first records.
void logLongRecords() {
    const std::string text(60000, 'x');
    for (int i = 0; i < 100; ++i) {
        QDLogger::log(1, nullptr, nullptr, "%d %s", i, text.c_str());
    }
}

class LogCoordinatorTest : public ::testing::Test {
protected:
    // Outside a run: a stop of an earlier test closed the host's door, which the listener passes.
    void SetUp() override { HostCalls::open(); }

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

    // Runs the library as a program named program would, in a child process that logs
    // kOtherProgramsRecord and ends, leaving that program's shared log file.
    void runAnotherProgram(const std::string& program) const {
        const platform::testing::FakeTree& tree = sandbox_.tree();
        std::filesystem::remove_all(tree.path("proc-other"));
        tree.makeLink("proc-other/self/exe", "/opt/" + program);
        // Forked while this process runs no other thread, so that the child inherits no lock that a
        // thread of this process held.
        ASSERT_TRUE(threadsAtMostWithin(1));
        HeldChild other([&] {
            const platform::sysinfo::ScopedFileSystemRoots roots(tree.path("sys"), tree.path("proc-other"));
            LogCoordinator coordinator;
            const bool started = coordinator.initialize({true, false, nullptr}).getCode() == 2000u;
            QDLogger::log(1, nullptr, nullptr, "%s", kOtherProgramsRecord);
            return started;
        });
        ASSERT_TRUE(other.ready());
        ASSERT_TRUE(other.release());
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

// The files named as a process that logs beside the shared file names its own, a row each, and what a
// start removes of them, whether it logs beside the file another process holds or to the shared file:
// only the file of a process that logged beside it and ended, one whose lock nobody holds and whose first
// lines carry the note that names it, also when its process id names a running process by now. Another
// program's shared file of that name (a program named as this one with "-<digits>" added), with or
// without records, a file whose process ended before its note, a copy of a file under another name and a
// live process's file stay, without a word; a file whose lock cannot be tried, one that cannot be read and
// a link stay with a warning, the link's target untouched. A start on a file system that keeps no locks
// cannot tell a live process's file from an ended one's and removes none.
TEST_F(LogCoordinatorTest, AStartRemovesOnlyTheFilesOfEndedProcessesThatLoggedBeside) {
    enum class Start { eBeside, eShared, eSharedUnlocked };
    const struct {
        const char* name;
        Start start;
    } starts[] = {
        {"logging beside", Start::eBeside},
        {"logging to the shared file", Start::eShared},
        {"logging to the shared file without its lock", Start::eSharedUnlocked},
    };
    const platform::testing::FakeTree& tree = sandbox_.tree();
    const std::string outside = tree.path("outside");
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        startOver();
        tree.writeFile("outside", "precious");
        QDString folder;
        ASSERT_EQ(LogFolder::prepare(folder).getCode(), 2000u);
        const std::string shared = logFile();
        const std::string stem = shared.substr(0, shared.size() - 4);
        const auto fileOf = [&](const std::string& id) { return stem + "-" + id + ".log"; };
        const std::string executable = stem.substr(stem.rfind("/ovosdk-") + 8);
        // Children that run the library are forked while this process runs no other thread, so that they
        // inherit no lock that a thread of this process held.
        ASSERT_TRUE(threadsAtMostWithin(1));

        // Opened only in the children's copies of memory: the shared file, held so that the children log
        // beside it, and the library of a child that logs beside it while this process starts.
        QDLogFile sharedFile;
        QDLogFile ownFile;
        std::optional<LogCoordinator> running;
        HeldChild sharing([&] { return sharedFile.create(shared.c_str()) == QDLogFile::Creation::eCreated; });
        ASSERT_TRUE(sharing.ready());
        HeldChild live([&] {
            running.emplace();
            return running->initialize({true, false, nullptr}).getCode() == 2000u;
        });
        ASSERT_TRUE(live.ready());
        // Two processes that logged beside and ended; the later one's start removes the earlier one's
        // file, which is put back as it was.
        HeldChild endedLate([&] {
            logLongRecords();
            LogCoordinator coordinator;
            return coordinator.initialize({true, false, nullptr}).getCode() == 2000u;
        });
        ASSERT_TRUE(endedLate.ready());
        const std::string endedLatePath = fileOf(std::to_string(endedLate.pid()));
        ASSERT_TRUE(endedLate.release());
        const std::string endedLateText = contents(endedLatePath);
        HeldChild ended([&] {
            LogCoordinator coordinator;
            return coordinator.initialize({true, false, nullptr}).getCode() == 2000u;
        });
        ASSERT_TRUE(ended.ready());
        const std::string endedPath = fileOf(std::to_string(ended.pid()));
        ASSERT_TRUE(ended.release());
        ASSERT_FALSE(std::filesystem::exists(endedLatePath));
        std::ofstream(endedLatePath, std::ios::binary) << endedLateText;
        ASSERT_GT(endedLateText.find("logging to \"" + endedLatePath + "\""), 6000000u);
        const std::string endedText = contents(endedPath);
        ASSERT_NE(endedText.find("is in use by another process: logging to \"" + endedPath + "\""),
                  std::string::npos)
            << endedText;
        // The ended process's file as it would read had it been written at path.
        const auto namingItself = [&](const std::string& path) {
            std::string text = endedText;
            text.replace(text.find(endedPath), endedPath.size(), path);
            return text;
        };
        HeldChild unwritten([&] {
            QDString path;
            return LogFolder::getProcessFilePath(folder, path).getCode() == 2000u &&
                   ownFile.create(path.c_str()) == QDLogFile::Creation::eCreated;
        });
        ASSERT_TRUE(unwritten.ready());
        const std::string unwrittenPath = fileOf(std::to_string(unwritten.pid()));
        ASSERT_TRUE(unwritten.release());
        // Another program, named as this one with "-7" added, ran the library and left its shared file.
        runAnotherProgram(executable + "-7");
        ASSERT_NE(contents(fileOf("7")).find(kOtherProgramsRecord), std::string::npos);
        // A running process that never logged, whose process id an ended process's file carries.
        HeldChild bystander([] { return true; });
        ASSERT_TRUE(bystander.ready());
        const std::string reusedPath = fileOf(std::to_string(bystander.pid()));
        std::ofstream(reusedPath, std::ios::binary) << namingItself(reusedPath);
        std::ofstream(fileOf("8"), std::ios::binary) << kBom;
        std::ofstream(fileOf("3"), std::ios::binary) << "";
        std::ofstream(fileOf("9"), std::ios::binary) << endedText;
        std::ofstream(fileOf("1"), std::ios::binary) << namingItself(fileOf("1"));
        std::ofstream(fileOf("4"), std::ios::binary) << namingItself(fileOf("4"));
        gRefusedInode = inodeOf(fileOf("1"));
        gUnreadableInode = inodeOf(fileOf("4"));
        ASSERT_EQ(symlink(outside.c_str(), fileOf("2").c_str()), 0);

        const struct {
            const char* name;
            std::string path;
            bool removed;  // by a start that holds its own file's lock
            bool warned;   // the same
        } files[] = {
            {"of a process that logged beside and ended", endedPath, true, false},
            {"of a process that logged beside and ended, its note after long records", endedLatePath, true,
             false},
            {"of an ended process whose id a running one has now", reusedPath, true, false},
            {"of a live process that logs beside", fileOf(std::to_string(live.pid())), false, false},
            {"of a process that ended before its note", unwrittenPath, false, false},
            {"another program's shared file with records", fileOf("7"), false, false},
            {"another program's shared file without records", fileOf("8"), false, false},
            {"an empty file", fileOf("3"), false, false},
            {"a copy of an ended process's file", fileOf("9"), false, false},
            {"a file whose lock cannot be tried", fileOf("1"), false, true},
            {"a file that cannot be read", fileOf("4"), false, true},
            {"a link", fileOf("2"), false, true},
        };
        std::vector<std::string> before;
        for (const auto& file : files) {
            before.push_back(contents(file.path));
        }

        if (start.start != Start::eBeside) {
            ASSERT_TRUE(sharing.release());
        }
        {
            const QDLogFileTestPeer peer(start.start == Start::eSharedUnlocked ? &refuseEveryLock
                                                                               : &refuseOrSpoilOneLock);
            LogCoordinator coordinator;
            ASSERT_EQ(coordinator.initialize({true, false, nullptr}).getCode(), 2000u);
            QDLogger::log(1, nullptr, nullptr, "this start");
        }
        ASSERT_TRUE(live.release());
        ASSERT_TRUE(bystander.release());
        if (start.start == Start::eBeside) {
            ASSERT_TRUE(sharing.release());
        }

        QDString own;
        ASSERT_EQ(LogFolder::getProcessFilePath(folder, own).getCode(), 2000u);
        const std::string mine = contents(start.start == Start::eBeside ? own.c_str() : shared);
        EXPECT_NE(mine.find("this start"), std::string::npos) << mine;
        const bool locked = start.start != Start::eSharedUnlocked;
        for (size_t i = 0; i < std::size(files); ++i) {
            SCOPED_TRACE(files[i].name);
            const bool removed = files[i].removed && locked;
            EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(files[i].path)), !removed);
            if (!removed && !std::filesystem::is_symlink(files[i].path) &&
                files[i].path != fileOf(std::to_string(live.pid()))) {
                EXPECT_EQ(contents(files[i].path), before[i]);
            }
            EXPECT_EQ(mine.find("Log file \"" + files[i].path +
                                "\" of another process could not be removed") != std::string::npos,
                      files[i].warned && locked)
                << mine;
        }
        EXPECT_EQ(contents(outside), "precious");
    }
}

// This process's own file beside the shared one may stand at its name already: an earlier file of its own,
// begun anew, or a file that holds no line, taken over; but another program's shared file of that name (a
// program named as this one with "-<this process id>" added) is left as it is, and this process logs to
// no file, saying why to the listener.
TEST_F(LogCoordinatorTest, LoggingBesideTakesOverOnlyAFileOfItsOwn) {
    // An earlier start of this process that logged beside the shared file too, after records long
    // enough to put its note far into the file when asked.
    const auto earlierStart = [](bool afterLongRecords) {
        return [afterLongRecords](const std::string& path) {
            if (afterLongRecords) {
                logLongRecords();
            }
            {
                LogCoordinator earlier;
                ASSERT_EQ(earlier.initialize({true, false, nullptr}).getCode(), 2000u);
                QDLogger::log(1, nullptr, nullptr, "earlier start");
            }
            ASSERT_NE(contents(path).find("earlier start"), std::string::npos);
        };
    };
    const struct {
        const char* name;
        // Puts the file at path, this process's own beside the shared one, which another process holds.
        std::function<void(const std::string& path)> prepare;
        bool used;
    } cases[] = {
        {"an earlier file of this process", earlierStart(false), true},
        {"an earlier file of this process, its note after long records", earlierStart(true), true},
        {"a file of only the byte-order mark",
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << kBom; }, true},
        {"an empty file", [](const std::string& path) { std::ofstream(path, std::ios::binary) << ""; }, true},
        {"another program's shared file",
         [&](const std::string& path) {
             runAnotherProgram(std::filesystem::path(path).stem().string().substr(std::strlen("ovosdk-")));
             ASSERT_NE(contents(path).find(kOtherProgramsRecord), std::string::npos);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        QDString folder;
        ASSERT_EQ(LogFolder::prepare(folder).getCode(), 2000u);
        const std::string shared = logFile();
        QDString ownText;
        ASSERT_EQ(LogFolder::getProcessFilePath(folder, ownText).getCode(), 2000u);
        const std::string own = ownText.c_str();
        QDLogFile sharedFile;  // opened only in the child's copy of memory
        HeldChild sharing([&] { return sharedFile.create(shared.c_str()) == QDLogFile::Creation::eCreated; });
        ASSERT_TRUE(sharing.ready());
        c.prepare(own);
        const std::string before = contents(own);

        Listener listener;
        {
            LogCoordinator coordinator;
            ASSERT_EQ(coordinator.initialize({true, false, &listener}).getCode(), 2000u);
            QDLogger::log(1, nullptr, nullptr, "this start");
        }
        ASSERT_TRUE(sharing.release());
        EXPECT_TRUE(listener.waitFor("this start"));
        std::vector<std::string> refusals;
        for (const Listener::Event& event : listener.events()) {
            if (event.severity == 3 && event.message.rfind("No log file", 0) == 0) {
                refusals.push_back(event.message);
            }
        }
        const std::string file = contents(own);
        if (c.used) {
            EXPECT_TRUE(refusals.empty());
            EXPECT_EQ(file.rfind(kBom, 0), 0u);
            EXPECT_EQ(file.find("earlier start"), std::string::npos) << file;
            EXPECT_NE(file.find("this start"), std::string::npos) << file;
        } else {
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_NE(refusals[0].find("\"" + own + "\" holds the records of another program"),
                      std::string::npos)
                << refusals[0];
            EXPECT_EQ(file, before);
        }
    }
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
