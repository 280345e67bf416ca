#include "sockets/jinet/interface/JConnectionSpecStore.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/registry/QDSettingsReadGroup.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jhttp/JProxyUserInfo.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JPersistSpecEntry.h"

namespace sockets::jinet {

namespace {

// The legacy last-good items below "LastGood" that are copied once into the per-protocol entries.
constexpr uint32_t kLegacyItems = 2;

using JPersistSpecEntry::keepFirstFailure;

QDString itemName(uint32_t index) {
    QDString name;
    (void)name.format("%04u", index);
    return name;
}

// Writes what the settings have queued, on the store's writer thread.
class WriteQueuedTask : public QDTask {
public:
    WriteQueuedTask() : QDTask("JWriteLastGoodTask", 0) {}

    QDResult run(QDThread* /*thread*/) override {
        QDClearEntry::writeQueued();
        return QDError::eNoError;
    }
};

void logUnsaved(const QDResult& failure, uint32_t protocol) {
    failure.logError("The last good connection of protocol %u was not saved", protocol);
}

// A new copy of connection spec; empty when it cannot be allocated.
JConnectionSpecPtr copyOf(const JConnectionSpec& spec) {
    return JConnectionSpecPtr(new (std::nothrow) JConnectionSpec(spec));
}

}  // namespace

void JConnectionSpecStore::HandOverHeld::operator()(const std::weak_ptr<JConnectionSpecStore>& held) const {
    if (const std::shared_ptr<JConnectionSpecStore> store = held.lock()) {
        store->handOverWrite();
    }
}

JConnectionSpecStore::~JConnectionSpecStore() {
    if (writer_ != nullptr) {
        (void)writer_->stopAndWait();
    } else if (config_ == nullptr) {
        return;  // nothing can have been queued
    }
    // Whatever the thread did not take yet, or, when it would not start, what a write-after scope
    // that ends after the store held back for it.
    QDClearEntry::writeQueued();
}

uint32_t JConnectionSpecStore::getServiceId() const {
    return eServiceConnSpecStore;
}

void JConnectionSpecStore::setConfig(JInetConfig* config) {
    config_ = config;
    if (config_ != nullptr) {
        QDMutexLock lock(mutex_);
        // Started now rather than by the first last-good entry, which then only hands its write over
        // on the way to the clients waiting for it. A thread that does not start is tried again, and
        // reported, by the first write.
        static_cast<void>(startWriterLocked());
    }
    migrateLegacyLastGood();
}

void JConnectionSpecStore::setListener(ISpecStoreListener* listener) {
    QDMutexLock lock(mutex_);
    listener_ = listener;
}

void JConnectionSpecStore::acquireSpec(jscheduler::IScheduler* scheduler,
                                       const IJInetProtocolAttributesPtr& protocol,
                                       const ISpecStoreListenerPtr& client) {
    // A waiting task finds the store through this; without a shared owner it would be lost.
    const std::weak_ptr<JConnectionSpecStore> self = weak_from_this();
    QD_REQUIRE(!self.expired());
    const uint32_t id = protocol->getProtocolId();
    QDMutexLock lock(mutex_);
    const auto cached = cache_.find(id);
    if (cached != cache_.end()) {
        const JConnectionSpecPtr spec = copyOf(*cached->second);
        lock.unlock();
        if (spec != nullptr) {
            client->specStored(spec);
        }
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                  "No cached conn spec, register to receive for protocol %d(%s)", static_cast<int32_t>(id),
                  protocol->getProtocolName());
    const auto task = std::make_shared<JConnSpecAcqTask>(self, protocol, client);
    waiting_.emplace(task.get(), Waiting{task, scheduler});
    scheduler->addTriggeredTask(task, task->getEvent());
}

void JConnectionSpecStore::cancelAcquisition(const IJInetProtocolAttributesPtr& protocol,
                                             const ISpecStoreListener* client) {
    const uint32_t id = protocol->getProtocolId();
    std::vector<Waiting> withdrawn;
    QDMutexLock lock(mutex_);
    for (auto entry = waiting_.begin(); entry != waiting_.end();) {
        const JConnSpecAcqTaskPtr& task = entry->second.task;
        if (task->getProtocol()->getProtocolId() == id && task->getClient() == client) {
            withdrawn.push_back(std::move(entry->second));
            entry = waiting_.erase(entry);
        } else {
            ++entry;
        }
    }
    lock.unlock();
    // On the client's thread, the one thread that may touch its scheduler.
    for (const Waiting& entry : withdrawn) {
        entry.scheduler->removeTask(entry.task);
    }
}

void JConnectionSpecStore::storeSpec(const JConnectionSpecPtr& spec) {
    {
        QDMutexLock lock(mutex_);
        uint32_t waiting = 0;
        for (const auto& entry : waiting_) {
            waiting += entry.second.task->hasSpec() ? 0 : 1;
        }
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Store spec for protocol %d, %d clients waiting",
                      static_cast<int32_t>(spec->protocol), static_cast<int32_t>(waiting));
    }
    writeLastGoodSpec(JPersistSpec(*spec));

    QDMutexLock lock(mutex_);
    const JConnectionSpecPtr cached = copyOf(*spec);
    if (cached == nullptr) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "No memory to keep the connection spec of protocol %d",
                      static_cast<int32_t>(spec->protocol));
        return;
    }
    cache_[spec->protocol] = cached;
    for (const auto& entry : waiting_) {
        const JConnSpecAcqTaskPtr& task = entry.second.task;
        // A task handed a connection spec delivers that one; a later connection spec does not replace it.
        if (task->hasSpec() || task->getProtocol()->getProtocolId() != spec->protocol) {
            continue;
        }
        // Each client its own copy: clients on other threads never share one with the cache.
        const JConnectionSpecPtr copy = copyOf(*spec);
        if (copy != nullptr) {
            task->setSpec(copy);
        }
    }
    if (listener_ != nullptr) {
        const JConnectionSpecPtr copy = copyOf(*spec);
        if (copy != nullptr) {
            listener_->specStored(copy);
        }
    }
}

bool JConnectionSpecStore::takeForDelivery(const JConnSpecAcqTask* task) {
    QDMutexLock lock(mutex_);
    const auto entry = waiting_.find(task);
    if (entry == waiting_.end() || !task->hasSpec()) {
        return false;
    }
    waiting_.erase(entry);
    return true;
}

bool JConnectionSpecStore::readLastGoodSpec(uint32_t protocol, JPersistSpec& out) {
    if (config_ == nullptr) {
        return false;
    }
    const std::shared_ptr<QDClearEntry> entry =
        config_->getPersistentContext().openLastGoodProtoEntry(protocol);
    // The entry's values from one reading of the settings.
    const QDSettingsReadGroup oneReading;
    return entry != nullptr && JPersistSpecEntry::readLastGood(*entry, protocol, out);
}

bool JConnectionSpecStore::readManualSpec(uint32_t protocol, JPersistSpec& out) {
    return scanManualSpecs(protocol, nullptr, &out);
}

bool JConnectionSpecStore::enumManualSpecs(uint32_t protocol, IPersistSpecProcessor& processor) {
    return scanManualSpecs(protocol, &processor, nullptr);
}

bool JConnectionSpecStore::scanManualSpecs(uint32_t protocol, IPersistSpecProcessor* processor,
                                           JPersistSpec* first) {
    if (config_ == nullptr) {
        return false;
    }
    bool matched = false;
    // The items from one reading of the settings.
    const QDSettingsReadGroup oneReading;
    for (uint32_t index = 0; index < kManualItems; ++index) {
        const std::shared_ptr<QDClearEntry> item =
            config_->getPersistentContext().openManualItemEntry(itemName(index));
        if (item == nullptr) {
            break;
        }
        JPersistSpec spec;
        if (!JPersistSpecEntry::readItem(*item, spec) || spec.protocol != protocol) {
            continue;
        }
        spec.source = eSourceManual;
        matched = true;
        if (processor == nullptr) {
            *first = spec;
            break;
        }
        processor->processSpec(spec);
    }
    return matched;
}

QDResult JConnectionSpecStore::writeManualSpec(const ConnectionSpec& spec) {
    // The protocol is the item's index: readers only look at the items of protocols 0-3.
    QD_CHECK_PARAMETER(spec.protocol <= eProtocolHttps);
    // Every reader passes over an item whose proxy holds user information: written, it would be a
    // setting saved for nothing.
    QD_RETURN_IF_ERROR(jhttp::JProxyUserInfo::check(spec.proxyHost));
    const JInetPersistentContext* const context =
        config_ != nullptr ? &config_->getPersistentContext() : nullptr;
    const std::shared_ptr<QDClearEntry> manual = context != nullptr ? context->openManualEntry() : nullptr;
    const std::shared_ptr<QDClearEntry> item =
        manual != nullptr ? context->openManualItemEntry(itemName(spec.protocol)) : nullptr;
    if (item == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    QDResult first = manual->setUInt32("Enabled", 1);
    keepFirstFailure(first, JPersistSpecEntry::writeItem(*item, spec));
    // The items from 0000 up to the protocol's exist, those below it at least as placeholders.
    for (uint32_t index = 0; index < spec.protocol; ++index) {
        if (manual->subKeyExists(itemName(index)).getCode() == QDStatus::eYes) {
            continue;
        }
        const std::shared_ptr<QDClearEntry> placeholder = context->openManualItemEntry(itemName(index));
        keepFirstFailure(first, placeholder != nullptr ? JPersistSpecEntry::writePlaceholder(*placeholder)
                                                       : QD_ERROR_OCCURRED(QDError::eNotFound));
    }
    if (first._isQDResultError()) {
        return QD_ERROR_RETURNED(first);
    }
    return QDError::eNoError;
}

void JConnectionSpecStore::writeLastGoodSpec(const JPersistSpec& spec) {
    const uint32_t protocol = spec.protocol;
    const std::shared_ptr<QDClearEntry> entry =
        config_ != nullptr ? config_->getPersistentContext().openLastGoodProtoEntry(protocol) : nullptr;
    if (entry == nullptr) {
        logUnsaved(QD_ERROR_OCCURRED(QDError::eNotFound), protocol);
        return;
    }
    entry->setWriteBehind([protocol](const QDResult& failure) { logUnsaved(failure, protocol); });
    const QDResult queued = JPersistSpecEntry::writeLastGood(*entry, spec);
    if (queued._isQDResultError()) {
        logUnsaved(queued, protocol);
    }
    scheduleWrite();
}

bool JConnectionSpecStore::getCachedProxy(uint32_t protocol, uint32_t& type, uint32_t& proxyIpv4,
                                          uint16_t& proxyPort) {
    QDMutexLock lock(mutex_);
    const auto cached = cache_.find(protocol);
    if (cached == cache_.end()) {
        return false;
    }
    type = cached->second->type;
    proxyIpv4 = cached->second->proxy.ipv4;
    proxyPort = cached->second->proxy.port;
    return true;
}

bool JConnectionSpecStore::getCachedSpec(uint32_t protocol, JConnectionSpecPtr& out) {
    QDMutexLock lock(mutex_);
    const auto cached = cache_.find(protocol);
    if (cached == cache_.end()) {
        return false;
    }
    out = copyOf(*cached->second);
    return out != nullptr;
}

void JConnectionSpecStore::migrateLegacyLastGood() {
    const std::shared_ptr<QDClearEntry> lastGood =
        config_ != nullptr ? config_->getPersistentContext().openLastGoodEntry() : nullptr;
    if (lastGood == nullptr) {
        return;
    }
    // The legacy items from one reading of the settings; a copy written meanwhile is read again.
    const QDSettingsReadGroup oneReading;
    for (uint32_t index = 0; index < kLegacyItems; ++index) {
        const std::unique_ptr<QDClearEntry> item(lastGood->openSubKey(itemName(index)));
        JPersistSpec spec;
        if (item == nullptr || !JPersistSpecEntry::readItem(*item, spec)) {
            continue;
        }
        QDString protoKey;
        (void)protoKey.format("Proto%u", spec.protocol);
        if (lastGood->subKeyExists(protoKey).getCode() != QDStatus::eYes) {
            writeLastGoodSpec(spec);
        }
    }
}

QDResult JConnectionSpecStore::startWriterLocked() {
    if (writer_ != nullptr) {
        return QDError::eNoError;
    }
    auto writer = std::make_unique<QDWorkerThread>("JConnSpecStoreWriter", 3);
    QD_RETURN_IF_ERROR(writer->start());
    writer_ = std::move(writer);
    return QDError::eNoError;
}

void JConnectionSpecStore::scheduleWrite() {
    std::weak_ptr<JConnectionSpecStore> self = weak_from_this();
    // A store without a shared owner could not be found again at the scope's end.
    if (!WriteDeferral::isOpen() || self.expired()) {
        handOverWrite();
        return;
    }
    const auto sameStore = [&self](const std::weak_ptr<JConnectionSpecStore>& held) {
        return !held.owner_before(self) && !self.owner_before(held);
    };
    if (!WriteDeferral::holds(sameStore)) {
        WriteDeferral::hold(std::move(self));
    }
}

void JConnectionSpecStore::handOverWrite() {
    QDMutexLock lock(mutex_);
    QDResult posted = startWriterLocked();
    if (writer_ != nullptr) {
        posted = writer_->post(std::make_shared<WriteQueuedTask>());
    }
    lock.unlock();
    if (posted._isQDResultError()) {
        posted.logWarning("The last good connections are written without a writer thread");
        QDClearEntry::writeQueued();
    }
}

}  // namespace sockets::jinet
