// The process-wide logger. One instance, made on first use and reached only through these static
// operations. A record goes through the repeat collapser, then to the record buffer, the record listener
// and, formatted as one line, the line target (and standard output when echoing). The logger holds its
// components by shared pointer; each call keeps the ones it uses alive until it returns, so components may
// be attached and detached while other threads log. Consumers are called on the logging thread and must
// not log from their callbacks.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDShortString.h"
#include "qdrt/log/ILogCollapser.h"
#include "qdrt/log/ILogFormatter.h"
#include "qdrt/log/ILogListener.h"
#include "qdrt/log/ILogTarget.h"
#include "qdrt/log/QDLogLevel.h"

class QDLogger {
public:
    QDLogger() = delete;

    // Logs one record: the printf-style message (at most 65533 characters; longer ones are cut) with the
    // process name and the calling thread's log name. A null or empty format logs nothing at all. Level-0
    // records make a line only while debug lines are on; level-4 records and levels outside -1..6 never
    // make one, but still reach the buffer and the listener.
    static void log(int32_t level, const char* function, const char* component, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    // The name shown on every later line; null gives an empty name, a name over 65534 characters leaves
    // the old one.
    static void setProcessName(const char* name);
    // The process name; the text stays valid until the next setProcessName or destroy.
    static const char* getProcessName();

    // Lets level-0 records become lines. Off at start; not reset by destroy.
    static void setDebugEnabled(bool enabled);
    static bool isDebugEnabled();
    // Shows or hides the thread name in lines. Shown at start; not reset by destroy.
    static void setThreadNamesShown(bool shown);
    static bool isThreadNamesShown();
    // Also writes every line to standard output.
    static void setStdoutEcho(bool echo);

    // Gives the calling thread its log name, with appendThreadId as "name_XXXX" (the thread id in at least
    // four upper-case hexadecimal digits). Replaces an earlier name (as clearThreadName); null does nothing.
    static void setThreadName(const char* name, bool appendThreadId);
    // Forgets the calling thread's log name and ends its run of repeated records, so that a pending repeat
    // report is written now.
    static void clearThreadName();
    // The calling thread's log name into out and true; without one, its id in lower-case hexadecimal and
    // false.
    static bool getThreadName(QDShortString& out);
    static bool hasThreadName();
    // The calling thread's operating-system id (gettid); 0 when the logger could not make its slot.
    static uint64_t getThreadId();

    // Attaches the one record listener. 2005 for an empty pointer, 2009 when one is attached, else 2000.
    // replayMode 1 then replays the buffered records to it; 2 replays them and stops the buffering.
    static QDResultCode setListener(const std::shared_ptr<ILogListener>& listener, int32_t replayMode);
    // Detaches the attached listener, whichever it is. 2000.
    static QDResultCode removeListener(const std::shared_ptr<ILogListener>& listener);
    // Attaches the one line target, as setListener; the replay writes the buffered records as lines made
    // by the current formatter.
    static QDResultCode setTarget(const std::shared_ptr<ILogTarget>& target, int32_t replayMode);
    // Detaches the attached target, whichever it is. 2000.
    static QDResultCode removeTarget(const std::shared_ptr<ILogTarget>& target);

    // The current formatter. 2000, or 2007 when there is none.
    static QDResultCode getFormatter(std::shared_ptr<ILogFormatter>& formatter);
    // Installs formatter in place of the default one. 2005 for an empty pointer, 2009 when another
    // formatter than the default is installed, else 2000.
    static QDResultCode setFormatter(const std::shared_ptr<ILogFormatter>& formatter);
    // When formatter is the current one, the default formatter becomes current again. 2000.
    static QDResultCode removeFormatter(const std::shared_ptr<ILogFormatter>& formatter);

    // Replaces the repeat collapser; the replaced one ends the calling thread's run first. 2005 for an
    // empty pointer, else 2000 (also when collapser is already the current one).
    static QDResultCode setCollapser(const std::shared_ptr<ILogCollapser>& collapser);
    // When collapser is the current one, it ends the calling thread's run and is detached. 2000.
    static QDResultCode removeCollapser(const std::shared_ptr<ILogCollapser>& collapser);
    // false detaches the current collapser (ending the calling thread's run); true attaches a new default
    // collapser when none is attached.
    static void setCollapsingEnabled(bool enabled);

    // Turns the keeping of records for later replay on or off.
    static void setBufferEnabled(bool enabled);
    // Discards the kept records and stops keeping new ones.
    static void clearBuffer();

    // Writes "Log file started at " and the current time stamp ("<unknown>" without a formatter) straight
    // to target, not through the attached one.
    static void writeFileBanner(const std::shared_ptr<ILogTarget>& target);
    // Logs "Commandline args: <argc>" and then each argument on its own line, at level 1. An argument
    // "/SessionKey" (any case) and the one after it are left out, and so is an argument "/SessionKey=..."
    // (the switch in any case): they carry a secret.
    static void logCommandLine(int32_t argc, char** argv);

    // Destroys the instance; the next operation makes a new one with nothing attached.
    static void destroy();

    // Delivers one record to the buffer, the listener and, as a line, the target, bypassing the collapser.
    // Collapsers call it for the records they let through.
    static void dispatch(int32_t level, const char* processName, const char* threadName, const char* function,
                         const char* component, const char* message);
};
