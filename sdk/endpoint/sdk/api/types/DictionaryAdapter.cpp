/*
 * A dictionary store backed by a map, where each call returns a result instead of throwing on a
 * missing name.
 */
#include "endpoint/sdk/api/types/DictionaryAdapter.h"

#include "qdrt/core/QDResultMacros.h"

namespace endpoint::sdk::api::types {

namespace {

constexpr const char* kNoEntry = "No entry found for name";

}  // namespace

QDResult DictionaryAdapter::set(const std::string& name, const std::string& value) {
    // A name already present has its value replaced; setting never fails.
    entries_.insert_or_assign(name, value);
    return QDError::eNoError;
}

QDResult DictionaryAdapter::remove(const std::string& name) {
    // erase returns how many entries were removed, so 0 means the name was absent.
    if (entries_.erase(name) == 0) {
        return QDResult(QDError::eNotFound, kNoEntry, QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult DictionaryAdapter::get(const std::string& name, std::string& value) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        // On a miss, value is left as it was.
        return QDResult(QDError::eNotFound, kNoEntry, QD_LOCATION);
    }
    value = found->second;
    return QDError::eNoError;
}

QDResult DictionaryAdapter::getAll(Entries& entries) const {
    // The caller gets a full copy that replaces whatever entries held, so later changes to the
    // store do not reach it.
    entries = entries_;
    return QDError::eNoError;
}

}  // namespace endpoint::sdk::api::types
