// A JSON object: members with unique, non-empty keys, kept, walked and written in byte-wise key
// order (not insertion order), in one list sorted by key. Each member is value data (JsonValueData): setting
// a member keeps a reference to the given shared data, and reading one hands out that same reference, moving
// a member that held its content in place (as read from text) to a shared node first. A copy shares every
// member with its source the same way.
//
// Value data refers to an object through a counted reference (JsonRef); an object read from text
// lives in its pass's slab, its members on the heap.
//
// No locks: an object and everything sharing its members is used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/json/JsonCounted.h"
#include "qdrt/json/JsonRef.h"
#include "qdrt/json/JsonValueData.h"

namespace foundation::json {

class IJsonContentHandler;

class JsonObject : public JsonCounted {
public:
    // Keys compare as std::less<std::string> does: bytes as unsigned; a key that is a prefix of
    // another comes first.
    using Member = std::pair<std::string, JsonValueData>;
    using Members = std::vector<Member>;

    // A new empty object on the heap.
    static JsonRef<JsonObject> create();
    // A new object in a block of slab that takes over members in ascending key order, no key
    // repeated or empty; slab must have room for a block of JsonSlab::kMaxBlockBytes.
    static JsonRef<JsonObject> create(JsonSlab& slab, Members&& initial);
    // A new object on the heap whose members share their data with this one's.
    JsonRef<JsonObject> copy() const;

    // 2005 (eBadParameter) for an empty key; 2008 (eNotFound) when absent; else out shares the
    // member's data, 2000. out is untouched on failure.
    QDResultCode getMember(const std::string& key, std::shared_ptr<JsonValueData>& out) const;
    // Replaces the whole content of out with the keys.
    void getMemberNames(std::set<std::string>& out) const;
    // 2005 for an empty key; else inserts the member, or replaces the data of the one with that
    // key, 2000.
    QDResultCode setMember(const std::string& key, const std::shared_ptr<JsonValueData>& value);
    // 2005 for an empty key; 1001 (QDStatus::eYes) when the member was removed, 1000 (eNo) when
    // there was none.
    QDResultCode removeMember(const std::string& key);

    size_t getSize() const { return members.size(); }
    bool isEmpty() const { return members.empty(); }
    void clear() { members.clear(); }

    void traverse(IJsonContentHandler& handler) const;
    // Wipes the strings of every member's data (JsonValueData::wipeStrings); keys stay.
    void wipeStrings();

    // Same size and, in key order, equal keys with equal data; the order is lexicographic over the
    // members, a member being below another when its key is, or the keys match and its data is.
    friend bool operator==(const JsonObject& a, const JsonObject& b);
    friend bool operator<(const JsonObject& a, const JsonObject& b);

private:
    friend class JsonCounted;

    JsonObject(JsonSlab* slab, Members&& initial) noexcept : JsonCounted(slab), members(std::move(initial)) {}
    ~JsonObject() = default;

    // The member with key, or the place where it would go.
    Members::iterator find(const std::string& key) const;

    // In ascending key order, never an empty key. Mutable as sharing a member moves its content
    // without changing it.
    mutable Members members;
};

}  // namespace foundation::json
