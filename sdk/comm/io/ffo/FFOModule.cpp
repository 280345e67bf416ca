/*
 * Module entry points for fast failover. initialize makes one process-wide CFFOMain and shutdown
 * takes it away. The makers and finders refuse while no main object exists. Each entry point
 * copies gMain under gModuleMutex and works on that copy without the mutex, so a call racing with
 * shutdown completes on the copy. The socket helpers forward to the JSocket methods of the same
 * role.
 */
#include "comm/io/ffo/FFOModule.h"

#include <mutex>
#include <utility>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/CFFOLatencyMonitor.h"
#include "comm/io/ffo/CFFOMain.h"
#include "comm/io/ffo/CFFOMonitor.h"
#include "comm/io/ffo/CFFOServer.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/JInetInterface.h"

namespace comm::io::ffo {

namespace {

std::mutex gModuleMutex;          // guards gMain
std::shared_ptr<CFFOMain> gMain;  // set while the module is started

// The running main object, or the failure every maker answers while the module is stopped.
QDResult requireMain(std::shared_ptr<CFFOMain>& main) {
    // Hands the caller its own reference, which keeps the main object alive for the rest of the
    // call.
    main = currentMain();
    if (main == nullptr) {
        // Unlike the listener functions, which answer the bare code, this failure carries the text
        // "FFO not initialized".
        return QDResult(QDError::eNotInitialized, "FFO not initialized", QD_LOCATION);
    }
    return QDError::eNoError;
}

}  // namespace

QDResult initialize() {
    std::lock_guard<std::mutex> guard(gModuleMutex);
    // A second initialize answers eUnexpected and keeps the running main object.
    if (gMain != nullptr) {
        return QDError::eUnexpected;
    }
    gMain = std::make_shared<CFFOMain>();
    return QDError::eNoError;
}

void shutdown() {
    std::shared_ptr<CFFOMain> main;
    {
        std::lock_guard<std::mutex> guard(gModuleMutex);
        // gMain is emptied before stop runs, so makers called meanwhile already answer not
        // initialized. stop runs without gModuleMutex held.
        main = std::move(gMain);
    }
    // A shutdown without a running module, or a repeated one, does nothing.
    if (main != nullptr) {
        main->stop();
    }
}

std::shared_ptr<CFFOMain> currentMain() {
    std::lock_guard<std::mutex> guard(gModuleMutex);
    return gMain;
}

QDResult addAllDownListener(const IFFOAllDownListenerPtr& listener) {
    const std::shared_ptr<CFFOMain> main = currentMain();
    if (main == nullptr) {
        return QDError::eNotInitialized;
    }
    return main->addAllDownListener(listener);
}

QDResult removeAllDownListener(const IFFOAllDownListenerPtr& listener) {
    const std::shared_ptr<CFFOMain> main = currentMain();
    if (main == nullptr) {
        return QDError::eNotInitialized;
    }
    return main->removeAllDownListener(listener);
}

QDResult createMonitor(const TStringList& isps, const IFFOMonitorCallbackPtr& callback, IFFOMonitorPtr& out) {
    std::shared_ptr<CFFOMain> main;
    // The main object held here is used only as the started-module check. It stays referenced
    // while the monitor is made.
    QD_RETURN_IF_ERROR(requireMain(main));
    QD_RETURN_IF_ERROR(CFFOMonitor::create(isps, callback, out));
    return QDError::eNoError;
}

QDResult createLatencyMonitor(const TStringList& isps, const IFFOLatencyCallbackPtr& callback,
                              IFFOLatencyMonitorPtr& out) {
    std::shared_ptr<CFFOMain> main;
    QD_RETURN_IF_ERROR(requireMain(main));
    QD_RETURN_IF_ERROR(CFFOLatencyMonitor::create(isps, callback, out));
    return QDError::eNoError;
}

QDResult createServer(const TStringList& isps, const TStringList& ips, const TStringList& names,
                      const TPortList& ports, bool enabled, const IFFOServerCallbackPtr& callback,
                      IFFOServerPtr& out) {
    std::shared_ptr<CFFOMain> main;
    QD_RETURN_IF_ERROR(requireMain(main));
    // CFFOServer::create fetches the main object again and answers eNotInitialized if shutdown
    // emptied it in between.
    return CFFOServer::create(isps, ips, names, ports, enabled, callback, out);
}

QDResult findPinger(const TStringList& isps, IFFOPingerPtr& out) {
    std::shared_ptr<CFFOMain> main;
    QD_RETURN_IF_ERROR(requireMain(main));
    CFFOGroupPtr group;
    // findGroup answers 2008 when no group exists for these ISPs. out is left untouched on any
    // failure.
    QD_RETURN_IF_ERROR(main->findGroup(isps, group));
    out = group;
    return QDError::eNoError;
}

QDString joinStrings(const TStringList& items) {
    return sockets::jinet::JInetInterface::joinStrings(items);
}

QDResult socketRead(const sockets::jscheduler::JSocketPtr& socket, uint8_t* buffer, uint64_t size,
                    uint64_t* got) {
    return socket->read(buffer, size, got);
}

QDResult socketWrite(const sockets::jscheduler::JSocketPtr& socket, const uint8_t* data, uint64_t length,
                     uint64_t* written) {
    return socket->write(data, length, written);
}

QDResult socketReadLine(const sockets::jscheduler::JSocketPtr& socket, uint8_t* buffer, uint64_t size,
                        uint64_t* length) {
    uint64_t consumed = 0;
    // The count of consumed bytes is dropped. Only the line length reaches the caller.
    return socket->readLine(buffer, size, &consumed, nullptr, length);
}

QDResult socketWaitReadable(const sockets::jscheduler::JSocketPtr& socket, uint32_t timeoutMs) {
    return socket->waitReadable(timeoutMs);
}

QDResult socketFlush(const sockets::jscheduler::JSocketPtr& socket) {
    return socket->flush();
}

QDResultCode socketHasPendingOutput(const sockets::jscheduler::JSocketPtr& socket) {
    return socket->hasPendingOutput();
}

// A null holder is accepted. The holder is always emptied and the answer is always 2000.
QDResult socketClose(sockets::jscheduler::JSocketPtr& holder) {
    if (holder != nullptr) {
        holder->close();
    }
    holder.reset();
    return QDError::eNoError;
}

}  // namespace comm::io::ffo
