/*
 * Runs the fast-failover module's shared state: the clock, one random source, the connector and
 * scheduler, the group list and the all-down listeners. Groups are made and found by their label
 * list. Every request a group sends to the connector or scheduler first looks the group up in the
 * list by pointer, so a group that has been removed is turned away with eNotFound. Channel
 * connects set allDownFlag_, and notifyAllDown clears it when every listed group is down, so
 * listeners hear one report per recovery. The group-list lock is released before listener calls
 * and before cancelling connects.
 */
#include "comm/io/ffo/CFFOMain.h"

#include <sys/random.h>

#include <algorithm>
#include <random>
#include <utility>

#include "comm/io/ffo/CFFOGroup.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

namespace {

// A generator of its own seeded from the kernel, so that the module never reseeds the process's C
// library generator, which other code may rely on.
std::function<uint32_t()> kernelSeededSource() {
    // If getrandom returns fewer than 4 bytes or fails, std::random_device seeds the generator
    // instead.
    uint32_t seed = 0;
    if (getrandom(&seed, sizeof(seed), 0) != static_cast<ssize_t>(sizeof(seed))) {
        seed = static_cast<uint32_t>(std::random_device()());
    }
    // The generator is shared through a pointer so that the std::function stays copyable while
    // keeping one running state.
    auto generator = std::make_shared<std::mt19937>(seed);
    return [generator] { return static_cast<uint32_t>((*generator)()); };
}

}  // namespace

CFFOMain::CFFOMain() : CFFOMain(Settings()) {}

// clock_ is declared before scheduler_, so it is already set when the scheduler is built from it.
CFFOMain::CFFOMain(const Settings& settings)
    : clock_(settings.clock != nullptr ? settings.clock : sockets::jscheduler::ISchedulerClock::uptime()),
      random_(settings.random ? settings.random : kernelSeededSource()),
      connector_(settings.connector),
      scheduler_(clock_, settings.schedulerThread) {}

CFFOMain::~CFFOMain() {
    stop();
}

void CFFOMain::stop() {
    connector_.stop();
    scheduler_.stop();
}

int64_t CFFOMain::nowUs() const {
    return static_cast<int64_t>(clock_->getMicroseconds());
}

uint32_t CFFOMain::random() {
    // The generator keeps mutable state, so concurrent callers must not run it at the same time.
    std::lock_guard<std::mutex> guard(randomLock_);
    return random_();
}

QDResult CFFOMain::addAllDownListener(const IFFOAllDownListenerPtr& listener) {
    QDMutexLock guard(listenerLock_);
    // The set rejects a listener that is already present, so a second add fails and the listener
    // is still called only once.
    if (!listeners_.insert(listener).second) {
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    return QDError::eNoError;
}

QDResult CFFOMain::removeAllDownListener(const IFFOAllDownListenerPtr& listener) {
    QDMutexLock guard(listenerLock_);
    if (listeners_.erase(listener) == 0) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    return QDError::eNoError;
}

QDResult CFFOMain::getGroup(const TStringList& isps, CFFOGroupPtr& out) {
    QDMutexLock guard(groupListLock_);
    for (const CFFOGroupPtr& group : groups_) {
        // Keys compare by label order, so (a, b) and (b, a) get different groups.
        if (group->keyEquals(isps) == QDStatus::eYes) {
            out = group;
            return QDError::eNoError;
        }
    }
    // The group holds the main object weakly, and its first ping number is the low 16 bits of a
    // random draw.
    const auto group = std::make_shared<CFFOGroup>(weak_from_this(), isps, static_cast<uint16_t>(random()));
    groups_.push_back(group);
    (void)scheduler_.addGroup(group);
    out = group;
    return QDError::eNoError;
}

QDResult CFFOMain::findGroup(const TStringList& isps, CFFOGroupPtr& out) {
    QDMutexLock guard(groupListLock_);
    for (const CFFOGroupPtr& group : groups_) {
        if (group->keyEquals(isps) == QDStatus::eYes) {
            out = group;
            return QDError::eNoError;
        }
    }
    return QDResult(QDError::eNotFound, "Object not found", QD_LOCATION);
}

QDResultCode CFFOMain::hasGroup(CFFOGroup* group) {
    return listed(group) != nullptr ? QDStatus::eYes : QDStatus::eNo;
}

QDResult CFFOMain::connect(CFFOGroup* group, const QDString& isp, const QDString& address,
                           const JediProviderAdapterPtr& provider) {
    const CFFOGroupPtr found = listed(group);
    if (found == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    QD_RETURN_IF_ERROR(connector_.connect(isp, address, provider, found));
    return QDError::eNoError;
}

QDResult CFFOMain::cancelGroup(CFFOGroup* group) {
    const CFFOGroupPtr found = listed(group);
    if (found == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    scheduler_.removeGroupTasks(found);
    connector_.cancel(found);
    return QDError::eNoError;
}

void CFFOMain::groupEmpty(CFFOGroup* group) {
    CFFOGroupPtr removed;
    {
        QDMutexLock guard(groupListLock_);
        // The in-use check runs under the list lock, so a group handed out again by getGroup in
        // the meantime stays listed.
        if (group->isInUse() == QDStatus::eYes) {
            return;
        }
        const auto found =
            std::find_if(groups_.begin(), groups_.end(),
                         [group](const CFFOGroupPtr& listedGroup) { return listedGroup.get() == group; });
        if (found != groups_.end()) {
            (void)scheduler_.removeGroup(*found);
            removed = std::move(*found);
            groups_.erase(found);
        }
    }
    // This is reached for a group that was already removed, for example on a second report.
    if (removed == nullptr) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "CFFOMain::groupEmpty: FFO group not found");
        return;
    }
    // Tasks and connects are cancelled after the list lock is released, per the lock order, since
    // that work may call back into groups.
    scheduler_.removeGroupTasks(removed);
    connector_.cancel(removed);
}

QDResult CFFOMain::registerSocket(CFFOGroup* group, const QDString& isp, const QDString& address,
                                  const sockets::jscheduler::JSocketPtr& socket) {
    // The list lock stays held across addSocket, so the group cannot leave the list between lookup
    // and registration; this follows the list-before-scheduler lock order.
    QDMutexLock guard(groupListLock_);
    const CFFOGroupPtr found = findListed(group);
    if (found == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    QD_RETURN_IF_ERROR(scheduler_.addSocket(found, isp, address, socket));
    return QDError::eNoError;
}

QDResult CFFOMain::unregisterSocket(const sockets::jscheduler::JSocketPtr& socket) {
    return scheduler_.removeSocket(socket);
}

QDResult CFFOMain::scheduleTask(CFFOGroup* group, int64_t dueUs, const IFFOSchedulerTaskPtr& task) {
    const CFFOGroupPtr found = listed(group);
    if (found == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    QD_RETURN_IF_ERROR(scheduler_.scheduleTask(dueUs, found, task));
    return QDError::eNoError;
}

void CFFOMain::removeGroupTasks(CFFOGroup* group) {
    const CFFOGroupPtr found = listed(group);
    if (found != nullptr) {
        scheduler_.removeGroupTasks(found);
    }
}

void CFFOMain::markConnected(CFFOGroup* group) {
    QDMutexLock guard(groupListLock_);
    if (findListed(group) != nullptr) {
        // Only a listed group can arm the next all-down report.
        allDownFlag_ = true;
    }
}

void CFFOMain::notifyAllDown(CFFOGroup* group) {
    {
        QDMutexLock guard(groupListLock_);
        // With no connect since the last report, a repeated all-down says nothing.
        if (!allDownFlag_) {
            return;
        }
        for (const CFFOGroupPtr& other : groups_) {
            // The calling group is skipped because it reports itself down; any other group with a
            // live channel stops the report.
            if (other.get() != group && other->allChannelsDown() != QDStatus::eYes) {
                return;
            }
        }
        // The flag is cleared under the list lock, so two groups going down at the same time tell
        // the listeners once.
        allDownFlag_ = false;
    }
    std::set<IFFOAllDownListenerPtr> listeners;
    {
        QDMutexLock guard(listenerLock_);
        // The set is copied so that the calls below run on a snapshot without listenerLock_.
        listeners = listeners_;
    }
    // Called without the lock, so that a listener may register or remove listeners.
    for (const IFFOAllDownListenerPtr& listener : listeners) {
        (void)listener->onAllGroupsDown();
    }
}

CFFOGroupPtr CFFOMain::findListed(CFFOGroup* group) const {
    // Groups are matched by address only; the caller must hold groupListLock_.
    const auto found = std::find_if(groups_.begin(), groups_.end(), [group](const CFFOGroupPtr& listedGroup) {
        return listedGroup.get() == group;
    });
    return found != groups_.end() ? *found : nullptr;
}

CFFOGroupPtr CFFOMain::listed(CFFOGroup* group) {
    QDMutexLock guard(groupListLock_);
    return findListed(group);
}

}  // namespace comm::io::ffo
