// The settings values written behind their callers: process-wide, per preferences file (domain, user
// scope, host scope), the newest value (or removal) per key. Until a value is written, every read of its
// file in this process sees it, and every write-through change of the file carries the queued values
// before its own, so the order of changes stays the order they were made in. A later value of a key
// replaces the queued one, which is how writes coalesce.
//
// QDClearEntry is its one user: it queues from any thread (taking only this queue's lock, never the
// registry mutex, so queuing never waits for the disk), and reads, writes and removes written values
// under its registry mutex. Each value carries the handler that its writer wants told of a failed write.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/prefs/PrefStore.h"
#include "platform/prefs/PrefValue.h"
#include "qdrt/core/QDResult.h"

class QDSettingsWriteQueue {
public:
    // Told of a failed write of the values queued with it; on the writing thread, with no lock held.
    using FailureHandler = std::function<void(const QDResult& failure)>;
    using FailureHandlerPtr = std::shared_ptr<const FailureHandler>;

    // One preferences file.
    struct File {
        std::string domain;
        platform::prefs::UserScope user;
        platform::prefs::HostScope host;

        bool operator<(const File& other) const {
            return std::tie(domain, user, host) < std::tie(other.domain, other.user, other.host);
        }
        platform::prefs::PrefStore store() const { return platform::prefs::PrefStore(domain, user, host); }
    };

    // What one write of a file takes: its queued values and their failure handlers.
    struct Batch {
        std::map<std::string, std::optional<platform::prefs::PrefValue>> values;  // none: remove the key
        std::vector<FailureHandlerPtr> handlers;  // each once, in no particular order
        uint64_t upTo = 0;                        // the newest value's number, for remove

        // Sets and removes the values in table.
        void applyTo(platform::prefs::PrefTable& table) const;
    };

    // The one queue of the process.
    static QDSettingsWriteQueue& instance();

    // Queues value (none removes the key) for key of file, replacing a queued one.
    void push(const File& file, const std::string& key, std::optional<platform::prefs::PrefValue> value,
              const FailureHandlerPtr& onFailure);
    // The files with queued values.
    std::vector<File> files() const;
    // A copy of what file has queued; empty when nothing.
    Batch batchOf(const File& file) const;
    // Forgets the values of file that batch.upTo covers, once they are written; a value queued again
    // since stays.
    void remove(const File& file, uint64_t upTo);

private:
    struct Queued {
        std::optional<platform::prefs::PrefValue> value;  // none: remove the key
        FailureHandlerPtr onFailure;
        uint64_t number;  // from next_, rising with every push
    };

    mutable std::mutex mutex_;                              // guards both members below
    std::map<File, std::map<std::string, Queued>> queued_;  // no file with an empty map
    uint64_t next_ = 1;                                     // the number of the next push
};
