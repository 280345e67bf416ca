/*
 * Keeps one group of channels, one for each ISP label in isps_, each to the matching address of
 * the active server, and measures how fast the channels echo pings. Activating a server builds the
 * channel map and gathers connect requests. The connector's callbacks either install the socket
 * and register it with the main object, or give up the server, or schedule a back-off reconnect
 * task. Each ping interval, onTick folds the previous round's echoes into decayed per-channel and
 * per-pair sums for the monitors, then sends a numbered unit on every open channel; onData reads
 * the echoes back. All state is guarded by lock_, while calls into the main object are gathered in
 * a Deferred and made by run after the lock is released.
 */
#include "comm/io/ffo/CFFOGroup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "comm/io/ffo/CFFOMain.h"
#include "comm/io/ffo/CFFOMonitorBase.h"
#include "comm/io/ffo/CFFOServer.h"
#include "comm/io/ffo/FFOCriticalValues.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

namespace {

// The longest ping interval, in seconds.
constexpr uint32_t kMaxPingIntervalSeconds = 30;
// The first back-off delay, the longest one, and the delay after a dropped channel, in seconds.
constexpr uint32_t kFirstDelaySeconds = 2;
constexpr uint32_t kMaxDelaySeconds = 60;
// Pings a channel may leave unanswered before it counts as dead.
constexpr uint16_t kMaxUnanswered = 4;
// Seconds of measuring before the monitors evaluate.
constexpr double kSettleSeconds = 30;
// 2^(-1/30), the decay of one second at a half-life of 30 seconds.
constexpr double kDecayPerSecond = 0.9771599684342459;
// The channel unit's size and its two marker bytes.
constexpr size_t kUnitSize = 4;
// Ping and echo units both start with these two bytes; the last two carry the sequence number, low
// byte first.
constexpr uint8_t kMarker0 = 0x41;
constexpr uint8_t kMarker1 = 0x42;
// The read buffer of a channel's data.
constexpr size_t kReadBufferSize = 1024;
constexpr int64_t kMicrosPerSecond = 1000000;

// All times in the estimates are seconds held as doubles, converted from the main object's
// microsecond clock.
double secondsOf(int64_t us) {
    return static_cast<double>(us) / static_cast<double>(kMicrosPerSecond);
}

}  // namespace

// The task copies the key, address and provider, so it still names the channel it was made for
// after the map is rebuilt. The connect callbacks then reject a stale one by its address.
CFFOGroup::CFFOGroupConnectTask::CFFOGroupConnectTask(CFFOGroup* group, const QDString& key,
                                                      const AddrStat& channel)
    : group_(group), key_(key), address_(channel.address), provider_(channel.provider) {}

// Once the main object is gone, nothing is reconnected. A failed connect is only logged, and the
// task always returns success.
QDResult CFFOGroup::CFFOGroupConnectTask::execute() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Reconnecting to FFO server address: %s [%s]",
                  address_.c_str(), key_.c_str());
    const std::shared_ptr<CFFOMain> main = group_->lockMain();
    if (main == nullptr) {
        return QDError::eNoError;
    }
    const QDResult connected = main->connect(group_, key_, address_, provider_);
    qdReportResultIfError(QDLogLevel::eDebug, connected, QD_LOCATION);
    return QDError::eNoError;
}

CFFOGroup::CFFOGroup(std::weak_ptr<CFFOMain> main, const TStringList& isps, uint16_t firstSequence)
    : main_(std::move(main)), isps_(isps), sequence_(firstSequence) {}

// Open sockets are unregistered from the main object, if it still exists, and closed.
CFFOGroup::~CFFOGroup() {
    for (auto& entry : channels_) {
        closeSocket(*entry.second);
    }
}

QDResult CFFOGroup::addListener(const IFFOPingerListenerPtr& listener) {
    QDMutexLock guard(lock_);
    // Listeners form a set; adding one twice is rejected and leaves the set unchanged.
    if (!listeners_.insert(listener).second) {
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    return QDError::eNoError;
}

QDResult CFFOGroup::removeListener(const IFFOPingerListenerPtr& listener) {
    QDMutexLock guard(lock_);
    if (listeners_.erase(listener) == 0) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    return QDError::eNoError;
}

QDResult CFFOGroup::notImplemented() {
    return QDError::eNotImplemented;
}

// Returns 1 without an active server, 3 while pings are measured, and 2 otherwise.
uint32_t CFFOGroup::getState() {
    QDMutexLock guard(lock_);
    if (activeServer_ == nullptr) {
        return 1;
    }
    return measuring_ ? 3 : 2;
}

// Only a group the main object still holds restarts. All channels are closed and connects are
// gathered for each channel not refused; run calls cancelGroup before it makes them.
QDResult CFFOGroup::restart() {
    const std::shared_ptr<CFFOMain> main = lockMain();
    if (main == nullptr || main->hasGroup(this) != QDStatus::eYes) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    Deferred work;
    {
        QDMutexLock guard(lock_);
        closeAllChannels(work);
        connectAllChannels(work);
    }
    run(work);
    return QDError::eNoError;
}

// Zero is rejected and larger values are capped, so 45 becomes 30.
QDResult CFFOGroup::setPingInterval(uint32_t seconds) {
    QD_CHECK_PARAMETER(seconds != 0);
    pingIntervalSeconds_ = std::min(seconds, kMaxPingIntervalSeconds);
    return QDError::eNoError;
}

uint32_t CFFOGroup::getPingInterval() {
    return pingIntervalSeconds_;
}

// Counts the key's labels, including repeated ones, rather than the channels built.
uint64_t CFFOGroup::getChannelCount() {
    return isps_.size();
}

// The socket is kept only if main still holds the group, a server is active, the label is known,
// the address matches the current channel and the server accepts the cookie. A request made for an
// earlier server can carry another address. Every other case closes the socket here.
QDResult CFFOGroup::onConnected(const CFFOConnector::ConnectRequest& request, const QDString& address,
                                int32_t cookie, const sockets::jscheduler::JSocketPtr& socket) {
    const std::shared_ptr<CFFOMain> main = lockMain();
    if (main == nullptr || main->hasGroup(this) != QDStatus::eYes) {
        socket->close();
        return QDError::eNoError;
    }
    const QDString& key = request.key;
    Deferred work;
    {
        QDMutexLock guard(lock_);
        const auto found = channels_.find(key);
        if (activeServer_ == nullptr) {
            QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                          "FFO connection established without active server: %s [%s] - dropping",
                          address.c_str(), key.c_str());
            socket->close();
        } else if (found == channels_.end()) {
            QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                          "Connected to unknown FFO server address: %s [%s]", address.c_str(), key.c_str());
            socket->close();
        } else if (!(found->second->address == address)) {
            QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                          "FFO connection established, but not for active server: %s [%s] - dropping",
                          address.c_str(), key.c_str());
            socket->close();
        } else if (!activeServer_->checkCookie(cookie)) {
            QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                          "FFO connection established, but cookie differs: %s [%s] - dropping",
                          address.c_str(), key.c_str());
            socket->close();
            // A cookie mismatch gives up the whole server, not only this channel.
            giveUpServer(true, work);
        } else {
            QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                          "Connection established to FFO server address: %s [%s]", address.c_str(),
                          key.c_str());
            AddrStat& channel = *found->second;
            // A socket already on the channel is unregistered and closed before the new one
            // replaces it.
            closeSocket(channel);
            channel.socket = socket;
            channel.partialCount = 0;
            channel.fresh = false;
            // The echo is set one behind sequence_. The next ping increments sequence_ and sees an
            // unanswered difference of 2 rather than a stale one, and until the channel echoes,
            // updateEstimates counts it as unanswered.
            channel.lastEcho = static_cast<uint16_t>(sequence_ - 1);
            allDown_ = false;
            work.markConnected = true;
            work.registrations.push_back({key, address, socket});
        }
    }
    run(work);
    return QDError::eNoError;
}

QDResult CFFOGroup::onConnectFailed(const CFFOConnector::ConnectRequest& request, const QDString& address,
                                    const QDResult& failure, int32_t wait) {
    // An outcome for a group that main no longer holds is dropped without touching any state.
    const std::shared_ptr<CFFOMain> main = lockMain();
    if (main == nullptr || main->hasGroup(this) != QDStatus::eYes) {
        return QDError::eNoError;
    }
    qdReportResult(QDLogLevel::eDebug, failure, QD_LOCATION);
    const QDString& key = request.key;
    Deferred work;
    {
        QDMutexLock guard(lock_);
        const auto found = channels_.find(key);
        if (activeServer_ == nullptr) {
            QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                          "FFO connection failed without active server: %s [%s] - ignoring", address.c_str(),
                          key.c_str());
            return QDError::eNoError;
        }
        if (found == channels_.end()) {
            QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                          "Connection failure received for unknown FFO server address: %s [%s]",
                          address.c_str(), key.c_str());
            return QDError::eNoError;
        }
        AddrStat& channel = *found->second;
        if (!(channel.address == address)) {
            QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                          "FFO connection failed, but not for active server: %s [%s] - ignoring",
                          address.c_str(), key.c_str());
            return QDError::eNoError;
        }
        // While all channels are down, fresh stays set through failures. That keeps
        // allChannelsDownLocked false, so the all-down notice is not repeated until a connect
        // clears allDown_.
        if (channel.fresh && !allDown_) {
            channel.fresh = false;
        }
        const QDResultCode code = failure.getCode();
        // A protocol error or an end of stream in the handshake marks the channel refused. It is
        // not reconnected, and the server is given up.
        if (code == QDError::eBadProtocol || code == QDError::eEnd) {
            QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "FFO connection refused at: %s [%s]",
                          address.c_str(), key.c_str());
            channel.refused = true;
            giveUpServer(false, work);
        } else {
            QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr,
                          "Connection failed for FFO server address=%s [isp=%s]", address.c_str(),
                          key.c_str());
            uint32_t delay = 0;
            // A positive wait from the server is used as it is and not stored. Otherwise the
            // channel's own delay doubles up to the cap: 2, 4, 8, 16, 32, 60 seconds.
            if (wait > 0) {
                delay = static_cast<uint32_t>(wait);
            } else {
                delay = channel.reconnectDelay == 0 ? kFirstDelaySeconds
                                                    : std::min(channel.reconnectDelay * 2, kMaxDelaySeconds);
                channel.reconnectDelay = delay;
            }
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                          "Preparing to reconnect to %s [%s] after %d seconds", channel.address.c_str(),
                          key.c_str(), static_cast<int>(delay));
            // The reconnect is a task due at now plus the delay; run schedules it and then checks
            // whether all channels are down.
            work.tasks.emplace_back(nowUs() + static_cast<int64_t>(delay) * kMicrosPerSecond,
                                    std::make_shared<CFFOGroupConnectTask>(this, key, channel));
            work.allDownCheck = true;
        }
    }
    run(work);
    return QDError::eNoError;
}

QDResultCode CFFOGroup::keyEquals(const TStringList& isps) const {
    return isps == isps_ ? QDStatus::eYes : QDStatus::eNo;
}

QDResultCode CFFOGroup::isInUse() {
    QDMutexLock guard(lock_);
    return unused() ? QDStatus::eNo : QDStatus::eYes;
}

QDResultCode CFFOGroup::allChannelsDown() {
    QDMutexLock guard(lock_);
    return allChannelsDownLocked() ? QDStatus::eYes : QDStatus::eNo;
}

// Only every pingIntervalSeconds_-th call does work: with an interval of 5, calls 1 to 4 return
// and the 5th resets the count. The estimates go before the pings because they evaluate the echoes
// of the previous round's ping.
QDResult CFFOGroup::onTick(int64_t nowUs) {
    Deferred work;
    {
        QDMutexLock guard(lock_);
        ++tickCount_;
        if (tickCount_ < pingIntervalSeconds_) {
            return QDError::eNoError;
        }
        tickCount_ = 0;
        updateEstimates(nowUs);
        sendPings(nowUs, work);
    }
    run(work);
    return QDError::eNoError;
}

QDResult CFFOGroup::onData(int64_t nowUs, const QDString& isp, const QDString& address,
                           const sockets::jscheduler::JSocketPtr& /*socket*/) {
    Deferred work;
    {
        QDMutexLock guard(lock_);
        const auto found = channels_.find(isp);
        if (found == channels_.end()) {
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                          "Address not found for an FFO receive socket");
            return QDError::eNoError;
        }
        AddrStat& channel = *found->second;
        // Data for a channel now at another address, or whose socket was already closed, is
        // ignored.
        if (!(channel.address == address) || channel.socket == nullptr) {
            return QDError::eNoError;
        }
        std::array<uint8_t, kReadBufferSize> buffer{};
        // Bytes of an incomplete unit left from the last read go in front, so a unit split across
        // reads is rejoined.
        std::copy(channel.partial, channel.partial + channel.partialCount, buffer.begin());
        uint64_t got = 0;
        const QDResult read = channel.socket->read(buffer.data() + channel.partialCount,
                                                   buffer.size() - channel.partialCount, &got);
        const QDResultCode code = read.getCode();
        // A read that finds nothing is not a failure, and the channel stays.
        if (code == QDError::eTimeout || (code == QDError::eNoError && got == 0)) {
            return QDError::eNoError;
        }
        bool drop = true;
        if (code == QDError::eNoError) {
            // Example: 3 bytes carried and 10 read give a total of 13 and a complete part of 12,
            // and 1 byte is carried again.
            const size_t total = channel.partialCount + static_cast<size_t>(got);
            const size_t complete = total / kUnitSize * kUnitSize;
            channel.partialCount = static_cast<uint32_t>(total - complete);
            std::copy(buffer.begin() + complete, buffer.begin() + total, channel.partial);
            drop = false;
            if (complete != 0) {
                // Only the last complete unit of this read is examined, since it holds the newest
                // echo; earlier units in the same read are not checked.
                const uint8_t* unit = buffer.data() + complete - kUnitSize;
                if (unit[0] == kMarker0 && unit[1] == kMarker1) {
                    channel.lastEcho = static_cast<uint16_t>(unit[2] | (unit[3] << 8));
                    channel.lastEchoTime = secondsOf(nowUs);
                } else {
                    QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "FFO data corruption");
                    drop = true;
                }
            }
        } else if (code == QDError::eEnd) {
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                          "FFO connection closed gracefully by the server");
        } else {
            qdReportResult(QDLogLevel::eDebug, read, QD_LOCATION);
        }
        // Corrupt data, end of stream and any read error all close the channel and schedule its
        // reconnect.
        if (drop) {
            dropChannel(isp, channel, nowUs, work);
            work.allDownCheck = true;
        }
    }
    run(work);
    return QDError::eNoError;
}

QDResult CFFOGroup::onMinute() {
    QDMutexLock guard(lock_);
    for (CFFOMonitorBase* monitor : monitors_) {
        monitor->onMinute();
    }
    return QDError::eNoError;
}

QDResult CFFOGroup::addServer(CFFOServer* server) {
    Deferred work;
    {
        QDMutexLock guard(lock_);
        servers_.push_back(server);
        // The first enabled server added while none is active becomes active at once, and its
        // channels are connected.
        if (activeServer_ == nullptr && server->isEnabled()) {
            activateServer(server);
            connectAllChannels(work);
        }
    }
    run(work);
    return QDError::eNoError;
}

QDResult CFFOGroup::removeServer(CFFOServer* server) {
    Deferred work;
    {
        QDMutexLock guard(lock_);
        const auto found = std::find(servers_.begin(), servers_.end(), server);
        if (found == servers_.end()) {
            return QD_ERROR_OCCURRED(QDError::eNotFound);
        }
        const bool wasActive = activeServer_ == server;
        // The active server is deactivated before it leaves the list. If the group is still in
        // use, the next enabled server other than it is activated.
        if (wasActive) {
            deactivateServer(work);
        }
        servers_.erase(found);
        if (unused()) {
            work.groupEmpty = true;
        } else if (wasActive) {
            activateNextServer(server);
            connectAllChannels(work);
        }
    }
    run(work);
    return QDError::eNoError;
}

void CFFOGroup::setServerEnabled(CFFOServer* server, bool enabled) {
    Deferred work;
    {
        QDMutexLock guard(lock_);
        // Enabling acts only when no server is active and the server belongs to the group;
        // disabling acts only on the active server.
        if (enabled && activeServer_ == nullptr &&
            std::count(servers_.begin(), servers_.end(), server) != 0) {
            activateServer(server);
            connectAllChannels(work);
        } else if (!enabled && activeServer_ == server) {
            deactivateServer(work);
            activateNextServer(server);
            connectAllChannels(work);
        }
    }
    run(work);
}

bool CFFOGroup::hasServer(const CFFOServer* server) {
    QDMutexLock guard(lock_);
    return std::find(servers_.begin(), servers_.end(), server) != servers_.end();
}

bool CFFOGroup::isActiveServer(const CFFOServer* server) {
    QDMutexLock guard(lock_);
    return activeServer_ != nullptr && activeServer_ == server;
}

QDResult CFFOGroup::addMonitor(CFFOMonitorBase* monitor) {
    QDMutexLock guard(lock_);
    monitors_.push_back(monitor);
    return QDError::eNoError;
}

QDResult CFFOGroup::removeMonitor(CFFOMonitorBase* monitor) {
    Deferred work;
    {
        QDMutexLock guard(lock_);
        const auto found = std::find(monitors_.begin(), monitors_.end(), monitor);
        if (found == monitors_.end()) {
            return QD_ERROR_OCCURRED(QDError::eNotFound);
        }
        monitors_.erase(found);
        work.groupEmpty = unused();
    }
    run(work);
    return QDError::eNoError;
}

void CFFOGroup::notifyPerfCheck(CFFOMonitorBase* monitor, int64_t timeUs, uint32_t oldChannel,
                                uint32_t newChannel, const std::vector<uint32_t>& before) {
    Deferred work;
    {
        QDMutexLock guard(lock_);
        // A monitor no longer in the list is ignored. A follow-up task it asks for is scheduled by
        // run, outside the lock.
        if (std::find(monitors_.begin(), monitors_.end(), monitor) == monitors_.end()) {
            return;
        }
        CFFOMonitorBase::FollowUp followUp;
        monitor->onSwitchCheck(timeUs, oldChannel, newChannel, before, followUp);
        if (followUp.task != nullptr) {
            work.tasks.emplace_back(followUp.dueUs, followUp.task);
        }
    }
    run(work);
}

void CFFOGroup::notifyPerfSend(CFFOMonitorBase* monitor, int64_t timeUs, uint32_t oldChannel,
                               uint32_t newChannel, const std::vector<uint32_t>& before,
                               const std::vector<uint32_t>& after) {
    QDMutexLock guard(lock_);
    if (std::find(monitors_.begin(), monitors_.end(), monitor) != monitors_.end()) {
        monitor->onSwitchReport(timeUs, oldChannel, newChannel, before, after);
    }
}

// Called with lock_ released. The order is fixed: cancelGroup runs before the gathered connects so
// that a restart's new requests come after it, then come tasks, markConnected, socket
// registrations and groupEmpty. If the main object is gone, all of it is dropped.
void CFFOGroup::run(Deferred& work) {
    const std::shared_ptr<CFFOMain> main = lockMain();
    if (main == nullptr) {
        return;
    }
    if (work.cancel) {
        (void)main->cancelGroup(this);
    }
    for (const Deferred::Connect& connect : work.connects) {
        const QDResult connected = main->connect(this, connect.key, connect.address, connect.provider);
        qdReportResultIfError(QDLogLevel::eDebug, connected, QD_LOCATION);
    }
    for (const auto& task : work.tasks) {
        const QDResult scheduled = main->scheduleTask(this, task.first, task.second);
        qdReportResultIfError(QDLogLevel::eWarning, scheduled, QD_LOCATION);
    }
    if (work.markConnected) {
        main->markConnected(this);
    }
    for (const Deferred::Register& registration : work.registrations) {
        const QDResult registered =
            main->registerSocket(this, registration.key, registration.address, registration.socket);
        qdReportResultIfError(QDLogLevel::eWarning, registered, QD_LOCATION);
    }
    if (work.groupEmpty) {
        main->groupEmpty(this);
    }
    // allChannelsDown takes the lock itself. onAllChannelsDown then runs under a new lock and sets
    // allDownCheck only when some channel is not refused, and only then is main notified.
    if (work.allDownCheck && allChannelsDown() == QDStatus::eYes) {
        Deferred reset;
        {
            QDMutexLock guard(lock_);
            onAllChannelsDown(reset);
        }
        if (reset.allDownCheck) {
            main->notifyAllDown(this);
        }
    }
}

void CFFOGroup::activateServer(CFFOServer* server) {
    activeServer_ = server;
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Activating new FFO server: ips=%s, isps=%s",
                  server->getIpText().c_str(), server->getIspText().c_str());
    // The old channel objects are dropped here; deactivateServer has already closed their sockets
    // when it ran first.
    channels_.clear();
    const TStringList& ips = server->getIps();
    const TStringList& names = server->getNames();
    // Labels pair with addresses by position, up to the shorter list: three labels and two
    // addresses give channels for the first two labels only.
    for (size_t i = 0; i < isps_.size() && i < ips.size(); ++i) {
        if (channels_.count(isps_[i]) != 0) {
            continue;  // a repeated label keeps its first address
        }
        auto channel = std::make_shared<AddrStat>();
        channel->group = this;
        channel->address = ips[i];
        const QDString name = i < names.size() ? names[i] : QDString();
        (void)JediProviderAdapter::create(ips[i], name, server->getPorts(), channel->provider);
        channels_.emplace(isps_[i], std::move(channel));
    }
    (void)server->getCallback()->onActiveChanged(true);
}

void CFFOGroup::deactivateServer(Deferred& work) {
    (void)activeServer_->getCallback()->onActiveChanged(false);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Deactivating the active FFO server: ips=%s, isps=%s",
                  activeServer_->getIpText().c_str(), activeServer_->getIspText().c_str());
    // closeAllChannels also sets work.cancel, so run calls cancelGroup before anything else it
    // gathered.
    closeAllChannels(work);
    channels_.clear();
    activeServer_ = nullptr;
}

void CFFOGroup::activateNextServer(const CFFOServer* leaving) {
    for (CFFOServer* server : servers_) {
        if (server != leaving && server->isEnabled()) {
            activateServer(server);
            return;
        }
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Couldn't find new FFO server to activate");
}

void CFFOGroup::closeAllChannels(Deferred& work) {
    for (auto& entry : channels_) {
        AddrStat& channel = *entry.second;
        closeSocket(channel);
        channel.reconnectDelay = 0;
        // Refused channels stay not fresh, so they never hold back the pinger or the all-down
        // check.
        if (!channel.refused) {
            channel.fresh = true;
        }
    }
    // Before any connect gathered after it, so that the new requests survive.
    work.cancel = true;
    // Connects and tasks gathered earlier in the same Deferred belong to the channels just closed,
    // so they are dropped.
    work.connects.clear();
    work.tasks.clear();
}

void CFFOGroup::connectAllChannels(Deferred& work) {
    for (const auto& entry : channels_) {
        // A refused channel is not connected again until a new channel map is built.
        if (!entry.second->refused) {
            work.connects.push_back({entry.first, entry.second->address, entry.second->provider});
        }
    }
}

void CFFOGroup::revokeActiveServer(Deferred& work) {
    if (activeServer_ == nullptr) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "Attempting to revoke NULL active FFO server");
        return;
    }
    CFFOServer* server = activeServer_;
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Revoke active FFO server: ips=%s, isps=%s",
                  server->getIpText().c_str(), server->getIspText().c_str());
    // The server is both deactivated and removed from servers_, so activateNextServer cannot pick
    // it again.
    deactivateServer(work);
    const auto found = std::find(servers_.begin(), servers_.end(), server);
    if (found != servers_.end()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Remove server [%s] for group [%s]",
                      server->getIpText().c_str(), server->getIspText().c_str());
        servers_.erase(found);
    }
}

void CFFOGroup::giveUpServer(bool cookieMismatch, Deferred& work) {
    // The server is read first because revokeActiveServer clears activeServer_; it hears of the
    // revocation only after it has left the group.
    CFFOServer* server = activeServer_;
    revokeActiveServer(work);
    if (server != nullptr) {
        server->revoked(cookieMismatch);
    }
    if (unused()) {
        work.groupEmpty = true;
        return;
    }
    // nullptr is passed as the leaving server because the revoked one is already out of the list.
    activateNextServer(nullptr);
    connectAllChannels(work);
}

void CFFOGroup::dropChannel(const QDString& key, AddrStat& channel, int64_t nowUs, Deferred& work) {
    closeSocket(channel);
    // Setting the delay to the first step makes a later failure double from 2 seconds to 4.
    channel.reconnectDelay = kFirstDelaySeconds;
    work.tasks.emplace_back(nowUs + kFirstDelaySeconds * kMicrosPerSecond,
                            std::make_shared<CFFOGroupConnectTask>(this, key, channel));
}

// The socket is unregistered before it is closed; without a main object it is only closed.
void CFFOGroup::closeSocket(AddrStat& channel) {
    if (channel.socket == nullptr) {
        return;
    }
    const std::shared_ptr<CFFOMain> main = lockMain();
    if (main != nullptr) {
        (void)main->unregisterSocket(channel.socket);
    }
    channel.socket->close();
    channel.socket.reset();
}

bool CFFOGroup::allChannelsDownLocked() const {
    // A fresh channel counts as up. A group with no channels counts as all down.
    return std::none_of(channels_.begin(), channels_.end(), [](const Channels::value_type& entry) {
        return entry.second->fresh || entry.second->socket != nullptr;
    });
}

void CFFOGroup::onAllChannelsDown(Deferred& work) {
    // When every channel is refused, nothing is reset and main is not told. Otherwise the other
    // channels become fresh with cleared measurements, so pinging waits until a channel connects.
    if (std::all_of(channels_.begin(), channels_.end(),
                    [](const Channels::value_type& entry) { return entry.second->refused; })) {
        return;
    }
    for (auto& entry : channels_) {
        AddrStat& channel = *entry.second;
        if (channel.refused) {
            continue;
        }
        channel.fresh = true;
        channel.lastEcho = 0;
        channel.lastEchoTime = 0;
        channel.sample = 0;
        channel.sampleSum = 0;
        channel.pairSums.clear();
    }
    allDown_ = true;
    work.allDownCheck = true;  // the main object is to hear of it
}

void CFFOGroup::updateEstimates(int64_t nowUs) {
    // After measuring has run at least once, the monitors hear onMeasurementIdle on every update
    // that is not measuring.
    if (!measuring_) {
        if (wasMeasuring_) {
            for (CFFOMonitorBase* monitor : monitors_) {
                monitor->onMeasurementIdle(nowUs);
            }
        }
        return;
    }
    if (channels_.empty()) {
        return;
    }
    const double t = secondsOf(nowUs);
    // Sums decay by the elapsed time, so two estimates 30 seconds apart halve them.
    const double decay = std::pow(kDecayPerSecond, t - lastEstimate_);
    lastEstimate_ = t;
    // sampleCount_ is the decayed number of rounds. The degrees are that count minus 0.5, rounded
    // down and clamped to the table: a count of 2.9 gives 2.
    sampleCount_ = sampleCount_ * decay + 1;
    const double degrees = std::floor(sampleCount_ - 0.5);
    threshold_ = FFOCriticalValues::at(static_cast<size_t>(
        std::min(std::max(degrees, 0.0), static_cast<double>(FFOCriticalValues::kMaxDegrees))));
    for (auto& entry : channels_) {
        AddrStat& channel = *entry.second;
        // An echo of the current sequence gives its arrival time; a missing echo counts as
        // answered one interval after now. Example: with a ping at 100 s, an interval of 5 and an
        // estimate at 105, an echo at 100.02 gives 0.02 and no echo gives 10.
        const double answered = channel.lastEcho == sequence_ ? channel.lastEchoTime
                                                              : static_cast<double>(pingIntervalSeconds_) + t;
        channel.sample = answered - pingSent_;
    }
    for (auto a = channels_.begin(); a != channels_.end(); ++a) {
        AddrStat& first = *a->second;
        first.sampleSum = first.sampleSum * decay + first.sample;
        // Each unordered pair is computed once and stored in both channels' maps, each under the
        // other's label.
        for (auto b = channels_.begin(); b != a; ++b) {
            AddrStat& second = *b->second;
            const double difference = first.sample - second.sample;
            const double sum = first.pairSums[b->first] * decay + difference * difference;
            first.pairSums[b->first] = sum;
            second.pairSums[a->first] = sum;
        }
    }
    // Monitors evaluate only after 30 seconds of continuous measuring, and all of them evaluate
    // before any runs afterEvaluate.
    if (t > measureStart_ + kSettleSeconds) {
        for (CFFOMonitorBase* monitor : monitors_) {
            monitor->evaluate();
        }
        for (CFFOMonitorBase* monitor : monitors_) {
            monitor->afterEvaluate();
        }
    }
}

void CFFOGroup::sendPings(int64_t nowUs, Deferred& work) {
    const bool anyFresh = std::any_of(channels_.begin(), channels_.end(),
                                      [](const Channels::value_type& entry) { return entry.second->fresh; });
    // No ping goes out while a channel is fresh or all are down, and a running measurement stops.
    // With no channels the all-down check holds, so the rotation below never takes a modulo by
    // zero.
    if (anyFresh || allChannelsDownLocked()) {
        if (measuring_) {
            stopMeasuring(activeServer_ != nullptr);
        }
        return;
    }
    const double t = secondsOf(nowUs);
    // Listeners hear onMeasuringStarted only on the round that starts a measurement, which also
    // restarts the settle time.
    if (!measuring_) {
        measureStart_ = t;
        for (const IFFOPingerListenerPtr& listener : listeners_) {
            (void)listener->onMeasuringStarted();
        }
    }
    wasMeasuring_ = measuring_ = true;
    ++sequence_;
    pingSent_ = t;
    const uint8_t unit[kUnitSize] = {kMarker0, kMarker1, static_cast<uint8_t>(sequence_ & 0xFF),
                                     static_cast<uint8_t>(sequence_ >> 8)};
    std::vector<std::pair<QDString, AddrStat*>> ordered;
    for (auto& entry : channels_) {
        ordered.emplace_back(entry.first, entry.second.get());
    }
    // The round starts at a different channel each time, so no channel is always written last.
    std::rotate(ordered.begin(), ordered.begin() + sequence_ % ordered.size(), ordered.end());
    for (auto& entry : ordered) {
        AddrStat& channel = *entry.second;
        if (channel.socket == nullptr) {
            continue;
        }
        // The 16-bit difference survives wrap-around: sequence 1 and last echo 65535 give 2. More
        // than 4 unanswered pings mark the channel timed out without a write.
        if (static_cast<uint16_t>(sequence_ - channel.lastEcho) > kMaxUnanswered) {
            channel.sendResult = QDError::eTimeout;
            continue;
        }
        uint64_t written = 0;
        channel.sendResult = channel.socket->write(unit, kUnitSize, &written);
        // Part of a unit would misalign every later one on this channel.
        if (channel.sendResult.getCode() == QDError::eNoError && written != kUnitSize) {
            channel.sendResult = QDResult(QDError::eIOError, "FFO ping only partly written", QD_LOCATION);
        }
    }
    // Drops come after all writes, so every open channel gets this round's ping close to pingSent_
    // before any channel is closed.
    for (auto& entry : ordered) {
        AddrStat& channel = *entry.second;
        if (channel.socket != nullptr && channel.sendResult.getCode() != QDError::eNoError) {
            dropChannel(entry.first, channel, nowUs, work);
        }
    }
    // If the drops left no channel up, measuring stops and run performs the all-down check.
    if (allChannelsDownLocked()) {
        stopMeasuring(true);
        work.allDownCheck = true;
    }
}

void CFFOGroup::stopMeasuring(bool hasActiveServer) {
    measuring_ = false;
    for (const IFFOPingerListenerPtr& listener : listeners_) {
        (void)listener->onMeasuringStopped(hasActiveServer);
    }
}

// Returns 0 when the main object is gone.
int64_t CFFOGroup::nowUs() const {
    const std::shared_ptr<CFFOMain> main = lockMain();
    return main != nullptr ? main->nowUs() : 0;
}

}  // namespace comm::io::ffo
