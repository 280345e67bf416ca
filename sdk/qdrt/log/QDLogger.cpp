#include "qdrt/log/QDLogger.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "qdrt/core/CWriteableBuffer.h"
#include "qdrt/log/QDLogBuffer.h"
#include "qdrt/log/QDLogCollapser.h"
#include "qdrt/log/QDLogFormatter.h"
#include "qdrt/log/QDLogTargetStdOut.h"
#include "qdrt/threads/QDThread.h"
#include "qdrt/threads/QDThreadLocal.h"

namespace {

// A message is formatted into a buffer tried first at 256 bytes and grown to at most 65534 bytes, so it
// holds at most 65533 characters.
constexpr size_t kMessageInitialSize = 256;
constexpr size_t kMessageMaxSize = 65534;

// A thread name with its id appended is cut to fit one 65534-byte buffer.
constexpr size_t kMaxThreadNameLength = 65533;

// setListener and setTarget: 1 replays the buffered records, 2 replays them and stops the buffering.
constexpr int32_t kReplay = 1;
constexpr int32_t kReplayAndClear = 2;

constexpr char kSessionKeySwitch[] = "/SESSIONKEY";

// Process-wide settings that outlive the instance.
std::atomic<bool> gDebugEnabled{false};
std::atomic<bool> gThreadNamesShown{true};

// The replaceable parts of the logger, published as a whole under the registry lock and never changed
// afterwards, so that a call can use what it took without holding any lock.
struct Attachments {
    std::shared_ptr<const QDShortString> processName = std::make_shared<const QDShortString>();
    std::shared_ptr<ILogListener> listener;
    std::shared_ptr<ILogTarget> target;
    std::shared_ptr<ILogCollapser> collapser;
    std::shared_ptr<ILogFormatter> formatter;
    bool stdoutEcho = false;
};

// A thread's log name is freed when the thread ends, so that threads which never clear their name leave
// nothing behind.
void freeThreadName(void* name) {
    delete static_cast<QDShortString*>(name);
}

// The single logger instance: the parts made with it, its two thread-local slots and its attachments.
class LoggerInstance {
public:
    LoggerInstance()
        : buffer(std::make_shared<QDLogBuffer>()),
          defaultFormatter(std::make_shared<QDLogFormatter>()),
          stdoutTarget(std::make_shared<QDLogTargetStdOut>()) {
        nameSlotCreated = QDThreadLocal::createKey(&nameSlot, &freeThreadName) == QDError::eNoError;
        idSlotCreated = QDThreadLocal::createKey(&idSlot) == QDError::eNoError;
        auto initial = std::make_shared<Attachments>();
        initial->formatter = defaultFormatter;
        initial->collapser = std::make_shared<QDLogCollapser>();
        attachments = std::move(initial);
    }

    ~LoggerInstance() {
        if (nameSlotCreated) {
            (void)QDThreadLocal::deleteKey(nameSlot);
        }
        if (idSlotCreated) {
            (void)QDThreadLocal::deleteKey(idSlot);
        }
    }

    LoggerInstance(const LoggerInstance&) = delete;
    LoggerInstance& operator=(const LoggerInstance&) = delete;

    const std::shared_ptr<ILogBuffer> buffer;
    const std::shared_ptr<ILogFormatter> defaultFormatter;
    const std::shared_ptr<ILogTarget> stdoutTarget;
    pthread_key_t nameSlot{};  // the thread's log name, a QDShortString owned through the slot
    bool nameSlotCreated = false;
    pthread_key_t idSlot{};  // the thread's id itself, cached on first use; never 0
    bool idSlotCreated = false;
    std::shared_ptr<const Attachments> attachments;  // guarded by the registry lock
};

struct Registry {
    std::mutex lock;  // guards instance and instance->attachments
    std::shared_ptr<LoggerInstance> instance;
};

// Never destroyed: objects that log from their own static destructors at exit still find the logger.
Registry& registry() {
    static Registry* const theRegistry = new Registry();
    return *theRegistry;
}

// The instance, made when there is none; the caller holds the registry lock.
LoggerInstance& instanceLocked(Registry& reg) {
    if (!reg.instance) {
        reg.instance = std::make_shared<LoggerInstance>();
    }
    return *reg.instance;
}

// What one call uses, kept alive until the call returns.
struct Snapshot {
    std::shared_ptr<LoggerInstance> logger;
    std::shared_ptr<const Attachments> attached;
};

Snapshot takeSnapshot() {
    Registry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    instanceLocked(reg);
    return {reg.instance, reg.instance->attachments};
}

// Publishes a changed copy of the attachments. change(instance, attachments) edits the copy and answers
// whether to publish it. The replaced attachments are released after the lock, so that a component whose
// destructor logs does not find the lock taken.
template <typename Change>
void updateAttachments(Change change) {
    std::shared_ptr<const Attachments> replaced;
    Registry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    LoggerInstance& logger = instanceLocked(reg);
    auto next = std::make_shared<Attachments>(*logger.attachments);
    if (change(logger, *next)) {
        replaced = std::exchange(logger.attachments, std::move(next));
    }
}

uint64_t threadIdOf(const LoggerInstance& logger) {
    if (!logger.idSlotCreated) {
        return 0;
    }
    void* cached = nullptr;
    if (QDThreadLocal::getValue(logger.idSlot, &cached) == QDError::eNoError) {
        return reinterpret_cast<uintptr_t>(cached);
    }
    uint64_t id = QDThread::getThreadId(pthread_self());
    // Without the cache the id is only looked up again next time.
    (void)QDThreadLocal::setValue(logger.idSlot, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    return id;
}

const QDShortString* threadNameOf(const LoggerInstance& logger) {
    void* name = nullptr;
    if (!logger.nameSlotCreated || QDThreadLocal::getValue(logger.nameSlot, &name) != QDError::eNoError) {
        return nullptr;
    }
    return static_cast<const QDShortString*>(name);
}

// The calling thread's log name; without one, its id in lower-case hexadecimal, written into idText.
const char* threadLabelOf(const LoggerInstance& logger, char (&idText)[32]) {
    if (const QDShortString* name = threadNameOf(logger)) {
        return name->c_str();
    }
    snprintf(idText, sizeof(idText), "%" PRIx64, threadIdOf(logger));
    return idText;
}

// Takes the calling thread's log name out of its slot, handing it to the caller (null when it had
// none), and ends the thread's run of repeated records, so that a pending repeat report is written now.
void* forgetThreadName(const Snapshot& snapshot) {
    void* name = nullptr;
    if (snapshot.logger->nameSlotCreated &&
        QDThreadLocal::takeValue(snapshot.logger->nameSlot, &name) != QDError::eNoError) {
        name = nullptr;
    }
    if (snapshot.attached->collapser) {
        (void)snapshot.attached->collapser->flush();  // 2007: the thread had no run to end
    }
    return name;
}

void writeLine(const Snapshot& snapshot, const char* line) {
    if (snapshot.attached->target) {
        snapshot.attached->target->write(line);
    }
    if (snapshot.attached->stdoutEcho) {
        snapshot.logger->stdoutTarget->write(line);
    }
}

void dispatchTo(const Snapshot& snapshot, int32_t level, const char* processName, const char* threadName,
                const char* function, const char* component, const char* message) {
    const Attachments& attached = *snapshot.attached;
    QDShortString stamp;
    if (attached.formatter) {
        (void)attached.formatter->timeStamp(stamp);  // a record without a stamp is still worth having
    }
    snapshot.logger->buffer->onLogEvent(level, stamp.c_str(), processName, threadName, function, component,
                                        message);
    if (attached.listener) {
        attached.listener->onLogEvent(level, stamp.c_str(), processName, threadName, function, component,
                                      message);
    }
    // A line is only made for someone to take it.
    if (attached.formatter && (attached.target || attached.stdoutEcho)) {
        QDShortString line;
        if (attached.formatter->format(level, stamp.c_str(), processName, threadName, function, component,
                                       message, line) <= QDError::eNoError) {
            writeLine(snapshot, line.c_str());
        }
    }
}

// Detaches the current collapser when it is expected (any when expected is null) and ends the calling
// thread's run on it.
void detachCollapser(const std::shared_ptr<ILogCollapser>& expected) {
    std::shared_ptr<ILogCollapser> detached;
    updateAttachments([&](LoggerInstance&, Attachments& next) {
        if (!next.collapser || (expected && next.collapser != expected)) {
            return false;
        }
        detached = std::move(next.collapser);
        return true;
    });
    if (detached) {
        (void)detached->flush();  // 2007: the thread had no run to end
    }
}

// How an argument holds the session key: as the switch alone, the key following as the next argument,
// or as the switch, "=" and the key in one argument. The switch is compared without regard to case, and
// only as a whole ("/SessionKeyX" is no switch).
enum class SessionKeyForm { kNone, kSwitch, kInline };

SessionKeyForm sessionKeyForm(const char* argument) {
    size_t index = 0;
    for (; argument[index] != '\0' && kSessionKeySwitch[index] != '\0'; ++index) {
        char upper = argument[index];
        if (upper >= 'a' && upper <= 'z') {
            upper = static_cast<char>(upper - 'a' + 'A');
        }
        if (upper != kSessionKeySwitch[index]) {
            return SessionKeyForm::kNone;
        }
    }
    if (kSessionKeySwitch[index] != '\0') {
        return SessionKeyForm::kNone;
    }
    if (argument[index] == '\0') {
        return SessionKeyForm::kSwitch;
    }
    return argument[index] == '=' ? SessionKeyForm::kInline : SessionKeyForm::kNone;
}

}  // namespace

void QDLogger::log(int32_t level, const char* function, const char* component, const char* format, ...) {
    if (format == nullptr || format[0] == '\0') {
        return;
    }
    qdrt::str::internal::CWriteableBuffer message;
    va_list arguments;
    va_start(arguments, format);
    QDResultCode formatted = qdrt::str::internal::formatToBuffer(&message, kMessageInitialSize,
                                                                 kMessageMaxSize, format, arguments);
    va_end(arguments);
    if (formatted > QDError::eNoError) {
        return;  // no memory for the message
    }
    Snapshot snapshot = takeSnapshot();
    char idText[32];
    const char* threadName = threadLabelOf(*snapshot.logger, idText);
    const char* processName = snapshot.attached->processName->c_str();
    const std::shared_ptr<ILogCollapser>& collapser = snapshot.attached->collapser;
    if (collapser && collapser->process(level, processName, threadName, function, component,
                                        message.data()) == QDError::eNoError) {
        return;
    }
    dispatchTo(snapshot, level, processName, threadName, function, component, message.data());
}

void QDLogger::setProcessName(const char* name) {
    size_t length = name == nullptr ? 0 : strlen(name);
    if (length > QDShortString::kMaxLength) {
        return;
    }
    auto processName = std::make_shared<const QDShortString>(name);
    updateAttachments([&](LoggerInstance&, Attachments& next) {
        next.processName = std::move(processName);
        return true;
    });
}

const char* QDLogger::getProcessName() {
    return takeSnapshot().attached->processName->c_str();
}

void QDLogger::setDebugEnabled(bool enabled) {
    gDebugEnabled.store(enabled, std::memory_order_relaxed);
}

bool QDLogger::isDebugEnabled() {
    return gDebugEnabled.load(std::memory_order_relaxed);
}

void QDLogger::setThreadNamesShown(bool shown) {
    gThreadNamesShown.store(shown, std::memory_order_relaxed);
}

bool QDLogger::isThreadNamesShown() {
    return gThreadNamesShown.load(std::memory_order_relaxed);
}

void QDLogger::setStdoutEcho(bool echo) {
    updateAttachments([&](LoggerInstance&, Attachments& next) {
        next.stdoutEcho = echo;
        return true;
    });
}

void QDLogger::setThreadName(const char* name, bool appendThreadId) {
    if (name == nullptr) {
        return;
    }
    Snapshot snapshot = takeSnapshot();
    if (!snapshot.logger->nameSlotCreated) {
        return;
    }
    // The name it replaces gives its buffer to the new one: a pool worker is renamed around every
    // task, and a fresh name would cost an allocation and a release each time.
    std::unique_ptr<QDShortString> stored(static_cast<QDShortString*>(forgetThreadName(snapshot)));
    if (stored == nullptr) {
        stored = std::make_unique<QDShortString>();
    }
    bool whole = stored->assign(name, static_cast<uint16_t>(strnlen(name, kMaxThreadNameLength)));
    if (whole && appendThreadId) {
        char suffix[32];
        const int length = snprintf(suffix, sizeof(suffix), "_%04" PRIX64, threadIdOf(*snapshot.logger));
        const size_t room = kMaxThreadNameLength - stored->length();
        whole = stored->append(suffix, static_cast<uint16_t>(std::min(static_cast<size_t>(length), room)));
    }
    if (whole && QDThreadLocal::setValue(snapshot.logger->nameSlot, stored.get()) == QDError::eNoError) {
        stored.release();
    }
}

void QDLogger::clearThreadName() {
    freeThreadName(forgetThreadName(takeSnapshot()));
}

bool QDLogger::getThreadName(QDShortString& out) {
    Snapshot snapshot = takeSnapshot();
    char idText[32];
    const char* label = threadLabelOf(*snapshot.logger, idText);
    // A refused allocation leaves out empty: the thread then shows no name.
    (void)out.assign(label, static_cast<uint16_t>(strlen(label)));
    return label != idText;
}

bool QDLogger::hasThreadName() {
    return threadNameOf(*takeSnapshot().logger) != nullptr;
}

uint64_t QDLogger::getThreadId() {
    return threadIdOf(*takeSnapshot().logger);
}

QDResultCode QDLogger::setListener(const std::shared_ptr<ILogListener>& listener, int32_t replayMode) {
    if (!listener) {
        return QDError::eBadParameter;
    }
    QDResultCode code = QDError::eNoError;
    std::shared_ptr<ILogBuffer> buffer;
    updateAttachments([&](LoggerInstance& logger, Attachments& next) {
        if (next.listener) {
            code = QDError::eExists;
            return false;
        }
        next.listener = listener;
        buffer = logger.buffer;
        return true;
    });
    if (code == QDError::eNoError && (replayMode == kReplay || replayMode == kReplayAndClear)) {
        buffer->replayTo(listener, replayMode == kReplayAndClear);
    }
    return code;
}

QDResultCode QDLogger::removeListener(const std::shared_ptr<ILogListener>&) {
    updateAttachments([](LoggerInstance&, Attachments& next) {
        next.listener.reset();
        return true;
    });
    return QDError::eNoError;
}

QDResultCode QDLogger::setTarget(const std::shared_ptr<ILogTarget>& target, int32_t replayMode) {
    if (!target) {
        return QDError::eBadParameter;
    }
    QDResultCode code = QDError::eNoError;
    std::shared_ptr<ILogBuffer> buffer;
    std::shared_ptr<ILogFormatter> formatter;
    updateAttachments([&](LoggerInstance& logger, Attachments& next) {
        if (next.target) {
            code = QDError::eExists;
            return false;
        }
        next.target = target;
        buffer = logger.buffer;
        formatter = next.formatter;
        return true;
    });
    if (code == QDError::eNoError && (replayMode == kReplay || replayMode == kReplayAndClear)) {
        buffer->replayTo(target, formatter, replayMode == kReplayAndClear);
    }
    return code;
}

QDResultCode QDLogger::removeTarget(const std::shared_ptr<ILogTarget>&) {
    updateAttachments([](LoggerInstance&, Attachments& next) {
        next.target.reset();
        return true;
    });
    return QDError::eNoError;
}

QDResultCode QDLogger::getFormatter(std::shared_ptr<ILogFormatter>& formatter) {
    Snapshot snapshot = takeSnapshot();
    if (!snapshot.attached->formatter) {
        return QDError::eNotInitialized;
    }
    formatter = snapshot.attached->formatter;
    return QDError::eNoError;
}

QDResultCode QDLogger::setFormatter(const std::shared_ptr<ILogFormatter>& formatter) {
    if (!formatter) {
        return QDError::eBadParameter;
    }
    QDResultCode code = QDError::eNoError;
    updateAttachments([&](LoggerInstance& logger, Attachments& next) {
        if (next.formatter != logger.defaultFormatter) {
            code = QDError::eExists;
            return false;
        }
        next.formatter = formatter;
        return true;
    });
    return code;
}

QDResultCode QDLogger::removeFormatter(const std::shared_ptr<ILogFormatter>& formatter) {
    updateAttachments([&](LoggerInstance& logger, Attachments& next) {
        if (next.formatter != formatter) {
            return false;
        }
        next.formatter = logger.defaultFormatter;
        return true;
    });
    return QDError::eNoError;
}

QDResultCode QDLogger::setCollapser(const std::shared_ptr<ILogCollapser>& collapser) {
    if (!collapser) {
        return QDError::eBadParameter;
    }
    std::shared_ptr<ILogCollapser> replaced;
    updateAttachments([&](LoggerInstance&, Attachments& next) {
        if (next.collapser == collapser) {
            return false;
        }
        replaced = std::exchange(next.collapser, collapser);
        return true;
    });
    if (replaced) {
        (void)replaced->flush();  // 2007: the thread had no run to end
    }
    return QDError::eNoError;
}

QDResultCode QDLogger::removeCollapser(const std::shared_ptr<ILogCollapser>& collapser) {
    if (collapser) {
        detachCollapser(collapser);
    }
    return QDError::eNoError;
}

void QDLogger::setCollapsingEnabled(bool enabled) {
    if (!enabled) {
        detachCollapser(nullptr);
        return;
    }
    updateAttachments([](LoggerInstance&, Attachments& next) {
        if (next.collapser) {
            return false;
        }
        next.collapser = std::make_shared<QDLogCollapser>();
        return true;
    });
}

void QDLogger::setBufferEnabled(bool enabled) {
    takeSnapshot().logger->buffer->setEnabled(enabled);
}

void QDLogger::clearBuffer() {
    takeSnapshot().logger->buffer->clear();
}

void QDLogger::writeFileBanner(const std::shared_ptr<ILogTarget>& target) {
    if (!target) {
        return;
    }
    std::string banner = "Log file started at ";
    Snapshot snapshot = takeSnapshot();
    QDShortString stamp;
    if (snapshot.attached->formatter && snapshot.attached->formatter->timeStamp(stamp) == QDError::eNoError) {
        banner += stamp.c_str();
    } else {
        banner += "<unknown>";
    }
    target->write(banner.c_str());
}

void QDLogger::logCommandLine(int32_t argc, char** argv) {
    log(QDLogLevel::eInfo, nullptr, nullptr, "Commandline args: <%d>", argc);
    if (argv == nullptr) {
        return;
    }
    for (int32_t index = 0; index < argc; ++index) {
        const char* argument = argv[index];
        if (argument == nullptr) {
            continue;
        }
        const SessionKeyForm form = sessionKeyForm(argument);
        if (form == SessionKeyForm::kSwitch) {
            ++index;  // the key itself follows the switch
        }
        if (form != SessionKeyForm::kNone) {
            continue;
        }
        log(QDLogLevel::eInfo, nullptr, nullptr, "\t%s", argument);
    }
}

void QDLogger::destroy() {
    std::shared_ptr<LoggerInstance> destroyed;
    Registry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    destroyed = std::move(reg.instance);
}

void QDLogger::dispatch(int32_t level, const char* processName, const char* threadName, const char* function,
                        const char* component, const char* message) {
    dispatchTo(takeSnapshot(), level, processName, threadName, function, component, message);
}
