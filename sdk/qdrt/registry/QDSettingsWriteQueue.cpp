/*
 * Keeps queued values per file under one mutex and numbers each push. A batch copied by batchOf
 * can then be removed without dropping values pushed after the copy. Batch::applyTo plays a batch
 * onto a table read from the file.
 */
#include "qdrt/registry/QDSettingsWriteQueue.h"

#include <iterator>
#include <utility>

using platform::prefs::PrefTable;
using platform::prefs::PrefValue;

void QDSettingsWriteQueue::Batch::applyTo(PrefTable& table) const {
    for (const auto& [key, value] : values) {
        // An empty optional means removal, so the key is erased from the table.
        if (value) {
            table.insert_or_assign(key, *value);
        } else {
            table.erase(key);
        }
    }
}

QDSettingsWriteQueue& QDSettingsWriteQueue::instance() {
    // A function-local static is built once, on first use, even when threads reach it together.
    static QDSettingsWriteQueue queue;
    return queue;
}

void QDSettingsWriteQueue::push(const File& file, const std::string& key, std::optional<PrefValue> value,
                                const FailureHandlerPtr& onFailure) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Replacing a key's queued value also gives it a new number and this push's handler. The
    // earlier handler is dropped unless another key still holds it.
    queued_[file].insert_or_assign(key, Queued{std::move(value), onFailure, next_++});
}

std::vector<QDSettingsWriteQueue::File> QDSettingsWriteQueue::files() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<File> files;
    for (const auto& entry : queued_) {
        files.push_back(entry.first);
    }
    return files;
}

QDSettingsWriteQueue::Batch QDSettingsWriteQueue::batchOf(const File& file) const {
    Batch batch;
    // The batch is a copy, so the caller can write the file without holding this lock.
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = queued_.find(file);
    if (found == queued_.end()) {
        return batch;
    }
    for (const auto& [key, queued] : found->second) {
        batch.values.emplace(key, queued.value);
        if (queued.number > batch.upTo) {
            batch.upTo = queued.number;
        }
        bool known = false;
        // Handlers are compared by pointer, so one handler shared by several keys is told once;
        // null handlers are left out.
        for (const FailureHandlerPtr& handler : batch.handlers) {
            known = known || handler == queued.onFailure;
        }
        if (!known && queued.onFailure != nullptr) {
            batch.handlers.push_back(queued.onFailure);
        }
    }
    return batch;
}

void QDSettingsWriteQueue::remove(const File& file, uint64_t upTo) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = queued_.find(file);
    if (found == queued_.end()) {
        return;
    }
    for (auto entry = found->second.begin(); entry != found->second.end();) {
        // Example: a is pushed as 1, and batchOf reports upTo 1. a is pushed again as 2 before the
        // write ends. remove(file, 1) then keeps value 2 for the next write.
        entry = entry->second.number <= upTo ? found->second.erase(entry) : std::next(entry);
    }
    // Dropping the emptied map keeps files() from listing a file with nothing queued.
    if (found->second.empty()) {
        queued_.erase(found);
    }
}
